/*
 * Carries text both ways between a memo and one property of a list's items. An edit reaches
 * MemoChanged through textChanged; it first brings the list to the number of lines, then writes
 * each line into the item at the same position. Refresh goes the other way and raises m_showing,
 * so that its own setPlainText is not taken for an edit.
 */
#include "widgets/LumoMemoAdapter.h"

#include "common/ShownText.h"

#include <QPlainTextEdit>

TLumoMemoAdapter::TLumoMemoAdapter(TLumoObjectList *items, const QString &propertyName, QObject *parent)
    : QObject(parent), m_items(items)
{
    m_propIndex = items->ItemClass().IndexOf(propertyName, Qt::CaseSensitive);
    if (m_propIndex < 0)
        throw ELumoError(QStringLiteral("Field %1 not found in object %2").arg(propertyName, items->ItemClass().Name()));
}

void TLumoMemoAdapter::AttachMemo(QPlainTextEdit *memo)
{
    // An earlier memo must stop reporting here before another takes its place.
    disconnect(m_connection);
    m_memo = memo;
    if (memo)
        m_connection = connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { MemoChanged(memo); });
}

QStringList TLumoMemoAdapter::MemoLines(const QString &text)
{
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped. Empty text gives no lines at
    // all, which empties the list.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TLumoMemoAdapter::MemoChanged(QPlainTextEdit *memo)
{
    if (m_showing || !memo || memo != m_memo)
        return;
    const QStringList lines = MemoLines(memo->toPlainText());
    while (m_items->Count() < lines.size())
        m_items->AppendNew();
    while (m_items->Count() > lines.size())
        m_items->Delete(0);
    for (int k = 0; k < lines.size(); ++k) {
        TLumoObject *item = m_items->Item(k);
        const QString stored = LumoValueText(item->GetProperty(m_propIndex).Value);
        // A line still showing a long value cut keeps the whole value.
        if (lines.at(k) != stored && lines.at(k) == ShownText(stored))
            continue;
        try {
            item->SetPropertyValue(m_propIndex, lines.at(k));
        } catch (const std::exception &) {
            // A line the property refuses leaves that item as it was.
        }
    }
}

void TLumoMemoAdapter::Refresh()
{
    if (!m_memo)
        return;
    QStringList lines;
    for (int k = 0; k < m_items->Count(); ++k)
        lines << ShownText(LumoValueText(m_items->Item(k)->GetProperty(m_propIndex).Value));
    m_showing = true;
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
    m_showing = false;
}
