#pragma once

#include "persistence/LumoObjectList.h"

#include <QObject>
#include <QPointer>

#include <QPlainTextEdit>

// Shows one property of every item of a list as the lines of a memo, and keeps the list at
// one item per line: item k always carries line k.
class TLumoMemoAdapter : public QObject
{
    Q_OBJECT

public:
    // The list is not owned. Throws "Field %s not found in object %s" when the item class has
    // no property of that exact name.
    TLumoMemoAdapter(TLumoObjectList *items, const QString &propertyName, QObject *parent = nullptr);

    // Handlers others connected to the memo keep running beside this one.
    void AttachMemo(QPlainTextEdit *memo);
    QPlainTextEdit *Memo() const { return m_memo; }
    int PropertyIndex() const { return m_propIndex; }
    // Writing the lines is not a change of the memo: the list stays as it is.
    void Refresh();
    void MemoChanged(QPlainTextEdit *memo);

    // The memo's lines; a final line break does not start another line.
    static QStringList MemoLines(const QString &text);

private:
    TLumoObjectList *m_items;
    int m_propIndex = -1;
    QPointer<QPlainTextEdit> m_memo;
    QMetaObject::Connection m_connection;
    bool m_showing = false;
};
