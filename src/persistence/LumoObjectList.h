#pragma once

#include "persistence/LumoObject.h"

#include <QJsonArray>
#include <QString>

#include <memory>
#include <vector>

// An ordered list that owns its items. ItemClass creates every new item; TableName names the
// table of the items' rows and the JSON member of the list (empty when stored in neither).
class TLumoObjectList
{
public:
    TLumoObjectList(const TLumoClass &itemClass, const QString &tableName);
    virtual ~TLumoObjectList() = default;
    TLumoObjectList(const TLumoObjectList &) = delete;
    TLumoObjectList &operator=(const TLumoObjectList &) = delete;

    virtual QString ClassName() const { return QStringLiteral("TLumoObjectList"); }
    const TLumoClass &ItemClass() const { return *m_itemClass; }
    QString TableName() const { return m_tableName; }

    int Count() const { return int(m_items.size()); }
    // Throws ELumoError for an index outside the list.
    TLumoObject *Item(int index) const;
    template <class T> T *ItemAs(int index) const { return dynamic_cast<T *>(Item(index)); }
    std::unique_ptr<TLumoObject> NewItem() const { return m_itemClass->Create(); }

    TLumoObject *Append(std::unique_ptr<TLumoObject> item);
    TLumoObject *AppendNew() { return Append(NewItem()); }
    TLumoObject *Insert(int index, std::unique_ptr<TLumoObject> item);
    void Delete(int index);
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Clear() { m_items.clear(); }

    void LoadFromJSONArray(const QJsonArray &array);
    QJsonArray SaveToJSONArray() const;
    // Replaces the items by copies of the source's (AssignCopied into new items of ItemClass).
    void Assign(const TLumoObjectList &source);

private:
    void checkIndex(int index) const;

    const TLumoClass *m_itemClass;
    QString m_tableName;
    std::vector<std::unique_ptr<TLumoObject>> m_items;
};
