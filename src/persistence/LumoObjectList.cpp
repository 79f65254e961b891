#include "persistence/LumoObjectList.h"

#include <QJsonObject>

#include <typeinfo>

TLumoObjectList::TLumoObjectList(const TLumoClass &itemClass, const QString &tableName)
    : m_itemClass(&itemClass), m_tableName(tableName)
{
}

void TLumoObjectList::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw ELumoError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TLumoObject *TLumoObjectList::Item(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].get();
}

TLumoObject *TLumoObjectList::Append(std::unique_ptr<TLumoObject> item)
{
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TLumoObject *TLumoObjectList::Insert(int index, std::unique_ptr<TLumoObject> item)
{
    if (index < 0 || index > Count())
        throw ELumoError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items.insert(m_items.begin() + index, std::move(item))->get();
}

void TLumoObjectList::Delete(int index)
{
    checkIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TLumoObjectList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

void TLumoObjectList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    std::unique_ptr<TLumoObject> item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

void TLumoObjectList::LoadFromJSONArray(const QJsonArray &array)
{
    Clear();
    for (const QJsonValue &element : array) {
        std::unique_ptr<TLumoObject> item = NewItem();
        item->LoadFromJSONObject(element.toObject());
        Append(std::move(item));
    }
}

QJsonArray TLumoObjectList::SaveToJSONArray() const
{
    QJsonArray array;
    for (const auto &item : m_items)
        array.append(item->SaveToJSONObject());
    return array;
}

void TLumoObjectList::Assign(const TLumoObjectList &source)
{
    if (typeid(*this) != typeid(source))
        throw ELumoError(QStringLiteral("Objects must be instances of the same class: %1 and %2")
                             .arg(ClassName(), source.ClassName()));
    if (&source == this)
        return;
    // Built aside, so a failing copy leaves the list as it was.
    std::vector<std::unique_ptr<TLumoObject>> copies;
    for (const auto &sourceItem : source.m_items) {
        std::unique_ptr<TLumoObject> item = NewItem();
        item->AssignCopied(*sourceItem);
        copies.push_back(std::move(item));
    }
    m_items = std::move(copies);
}
