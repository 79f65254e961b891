/*
 * Gives the CSV tests real journals on disk and the means to compare them. JournalSession builds a
 * file from the schema, opens it and reads it back through its connection, while the free
 * functions move raw bytes and turn disciplines into one comparable line.
 */
#pragma once

#include "../common/FakePrompt.h"
#include "../common/JournalFiles.h"

#include "journal/Journal.h"
#include "persistence/GraduateStore.h"
#include "persistence/Student.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// One open journal made from the shipped schema and the extra statements, in the given folder.
struct JournalSession
{
    // Settings and prompt are handed to the journal's constructor, so they must stay declared
    // before it: members are built in this order.
    TSettings props;
    FakePrompt prompt;
    TJournal journal;
    QString path;

    JournalSession(const QString &folder, const QString &name, const QStringList &extra = {})
        : journal(props, prompt, nullptr, name)
    {
        path = folder + QLatin1Char('/') + name + QStringLiteral(".db3");
        MakeJournalFile(path, extra);
        // The temporary folder is set before the journal is opened.
        journal.SetTempFolder(folder);
        journal.OpenDatabase(path);
    }

    int count(const QString &sql) const
    {
        // Goes through the journal's current connection, so after another OpenDatabase it counts
        // in that file.
        TLumoZQuery q(journal.ConnectionName());
        q.SetSQL(sql);
        q.Open();
        return q.ValueAt(0).toInt();
    }

    int graduates() const { return count(QStringLiteral("select count(*) from students")); }

    // Every graduate with its disciplines, in the order of their keys.
    std::vector<std::unique_ptr<TStudent>> load()
    {
        std::vector<std::unique_ptr<TStudent>> all;
        TLumoZQuery q(journal.ConnectionName());
        q.SetSQL(QStringLiteral("select * from students order by id"));
        q.Open();
        const TGraduateStore store(journal.ConnectionName());
        for (q.First(); !q.Eof(); q.Next()) {
            auto s = std::make_unique<TStudent>();
            store.LoadGraduate(q, *s);
            all.push_back(std::move(s));
        }
        return all;
    }
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check returns from this helper only; the calling test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray cp1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder(text);
}

// "name=mark,name=mark" of a graduate's disciplines.
inline QString disciplineText(const TStudent &s)
{
    QStringList parts;
    for (int i = 0; i < s.disciplines().Count(); ++i) {
        const auto *d = s.disciplines().ItemAs<TDiscipline>(i);
        parts << d->name() + QLatin1Char('=') + QString::number(d->ball());
    }
    return parts.join(QLatin1Char(','));
}
