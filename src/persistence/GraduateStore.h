#pragma once

#include "journal/LumoQueryUnit.h"
#include "persistence/Student.h"

#include <QString>

#include <memory>

class TSettings;

// Reads and writes the graduates of the open journal: a graduate's row in students and its
// rows in disciplines and notes. Every operation takes a query of its own on the journal's
// connection and destroys it when done, also after an error; errors are not caught here.
class TGraduateStore
{
public:
    explicit TGraduateStore(const QString &connectionName = QStringLiteral("MainConnection"));

    std::unique_ptr<TLumoZQuery> NewQuery() const;

    // The graduate's row from the query's current record, then its disciplines and notes.
    void LoadGraduate(const TLumoZQuery &row, TStudent &graduate) const;
    // Moves the graduate list query to its record n (from 1) and loads that graduate.
    void LoadCurrentGraduate(TLumoZQuery &listQuery, int n, TStudent &graduate) const;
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

    // tpGraduate, tpDisciplines, tpNotes when "AutoLoadStudent", "AutoDisc", "AutoPrim" are "1".
    static TTemplateParts TemplatePartsFromSettings(const TSettings &settings);

private:
    QString m_connectionName;
};
