#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// The first value of a query on a connection; null when it fails or finds no row.
inline QVariant scalar(const QString &connection, const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// The first column of every row a query finds, as text; empty when it fails.
inline QStringList column(const QString &connection, const QString &sql)
{
    QStringList values;
    QSqlQuery q(QSqlDatabase::database(connection));
    if (q.exec(sql))
        while (q.next())
            values << q.value(0).toString();
    return values;
}
