#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

class QAction;

// A window's actions by their names.
using TActionMap = QHash<QString, QAction *>;

// The action of that name. The names are the code's own, so a missing one is a programming
// error: debug builds stop on it, release builds get null.
inline QAction *FindAction(const TActionMap &actions, const QString &name)
{
    QAction *action = actions.value(name);
    Q_ASSERT_X(action, "FindAction", qPrintable(QStringLiteral("no action named \"%1\"").arg(name)));
    return action;
}
