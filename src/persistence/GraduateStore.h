#pragma once

#include "journal/LumoQueryUnit.h"
#include "persistence/Student.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class TSettings;
class TGraduateStatements;

// Reads and writes the graduates of the open journal: a graduate's row in students and its
// rows in disciplines and notes. It is the only code that writes them. Every statement text
// comes from the records' property lists (a new column is a new property of TStudent, its
// Discipline or Note), and every value goes to the database bound, never inside the text.
// Every operation takes queries of its own on the journal's connection and destroys them when
// done, also after an error; errors are not caught here.
class TGraduateStore
{
public:
    explicit TGraduateStore(const QString &connectionName = QStringLiteral("MainConnection"));

    QString ConnectionName() const { return m_connectionName; }
    std::unique_ptr<TLumoZQuery> NewQuery() const;

    // The graduate's row from the query's current record, then its disciplines and notes.
    void LoadGraduate(const TLumoZQuery &row, TStudent &graduate) const;
    // Moves the graduate list query to its record n (from 1) and loads that graduate.
    void LoadCurrentGraduate(TLumoZQuery &listQuery, int n, TStudent &graduate) const;
    // The graduate with that key, with its lists; false (graduate untouched) when there is none.
    bool LoadGraduateById(int id, TStudent &graduate) const;
    // Moves the graduate list query to its record n (from 1) and reads the graduate of that
    // record's "id" from the journal, as stored now. Throws ELumoError when it is gone.
    void LoadGraduateOfRecord(TLumoZQuery &listQuery, int n, TStudent &graduate) const;
    // The stored rows of one list of one graduate, in the order of their keys.
    void LoadRows(TLumoObjectList &list, const TStudent &graduate) const;
    // Replaces the stored rows of one list in one transaction: a failure rolls back, so the
    // stored rows stay as they were, and the error goes on unchanged. The rows get new keys.
    void SaveRows(TLumoObjectList &list, const TStudent &graduate) const;

    // Writes a new graduate's row, takes its new key into id, then saves both lists.
    void InsertGraduate(TStudent &graduate) const;
    // Writes the graduate's row over the one with its id, then saves both lists.
    void UpdateGraduate(TStudent &graduate) const;
    // Removes a graduate's rows from disciplines, notes and students in one transaction.
    void DeleteGraduate(int id) const;
    // Loads the graduate of list record n, applies the template and writes it back.
    void ApplyTemplateToGraduate(TLumoZQuery &listQuery, int n, const TStudent &templ,
                                 TTemplateParts parts) const;
    // Each graduate's dative name or registration number, by key, in one transaction.
    void SetDativeNames(const QList<QPair<int, QString>> &names) const;
    void SetRegistrationNumbers(const QList<QPair<int, int>> &numbers) const;

    // tpGraduate, tpDisciplines, tpNotes when "AutoLoadStudent", "AutoDisc", "AutoPrim" are "1".
    static TTemplateParts TemplatePartsFromSettings(const TSettings &settings);

private:
    // One column of the graduates' own row, by key, in one transaction.
    void setColumn(const char *column, const QList<QPair<int, QVariant>> &values) const;

    QString m_connectionName;
};

// Many graduates written in one transaction, each statement prepared once and reused: an
// import of a whole file. Each Insert goes in whole or not at all; what went in
// before a failure stays for Commit. Destroyed without Commit, it rolls everything back.
class TGraduateBatch
{
public:
    explicit TGraduateBatch(const TGraduateStore &store);
    ~TGraduateBatch();
    TGraduateBatch(const TGraduateBatch &) = delete;
    TGraduateBatch &operator=(const TGraduateBatch &) = delete;

    // A new graduate with both lists, in place of the graduates of the keys replaced (taken
    // out with their rows); its new key goes into id.
    void Insert(TStudent &graduate, const QList<int> &replaced = {});
    void Commit();
    // A failed Insert could not be undone: a Commit would keep half a graduate.
    bool Broken() const { return m_broken; }

private:
    template <class Write> void whole(Write write);
    // The rows of the graduate's lists, after its own row.
    void insertLists(TStudent &graduate);

    std::unique_ptr<TGraduateStatements> m_statements;
    std::unique_ptr<TLumoZQuery> m_control;
    std::unique_ptr<TLumoTransaction> m_transaction;
    bool m_broken = false;
};
