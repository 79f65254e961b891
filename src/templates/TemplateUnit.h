#pragma once

#include "common/SharedTypes.h"
#include "persistence/Student.h"

#include <QString>

// Discipline templates: files "<name>.dtmpl" in the template folder, JSON of one TStudent, or
// the older ini form (section "student") that is converted while it is read.

// The template folder with a trailing '/': the setting templatepath, relative to the
// application folder when it is relative.
QString TemplateFolder(const TSettings &appSettings);

// The name as it may become a file name: every '\' and '/' removed, so a name never leads out
// of the folder. Throws "Недопустимое имя шаблона" when nothing but dots (or nothing) is left.
QString TemplateBaseName(const QString &name);
// Folder + TemplateBaseName(name) + ".dtmpl".
QString TemplateFileName(const QString &folder, const QString &name);

// The first free name of a new template: "Новый шаблон", then "Новый шаблон 1", 2, ...
QString NewTemplateName(const QString &folder);
// The first free name of a copy: "Копия <name>", then "Копия (1) <name>", (2), ...
QString CopyTemplateName(const QString &folder, const QString &name);

// Writes the record as its JSON text, in lines with CR LF and a final line break, replacing
// the file as a whole. Throws ELumoError when the file cannot be written.
void WriteTemplateFile(const QString &fileName, const TStudent &record);

// What emptying the card's graduate fields does to its record: the texts FIO, diplom_sn,
// klass and prikaz_num_text become empty, the three dates today, both flags false.
void ClearGraduateFields(TStudent &record);
// Marks 2 to 9 from the older keys "m2".."m9": the wording is the text after the first blank.
void LoadLegacyMarks(TStudent &record, const TSettings &settings);
// Properties, disciplines ("DiscCount", "Disc_n_1", "Disc_n_4") and lines of additional
// information ("PrimCount", "Prim_n_1") from older values keyed by property names.
void LoadLegacySettings(TStudent &record, const TSettings &settings);

// Older field name -> property name, from section "main" of sql.ini (type letter dropped).
TSettings LegacyKeyMap(const QString &sqlIniFile);

// Reads one template file into a record.
class TTemplateLoader
{
public:
    // An older-format file is converted in the work record (the card's current graduate, which
    // then holds the converted template too); without one in a record of the loader's own.
    explicit TTemplateLoader(TStudent *workRecord = nullptr) : m_work(workRecord) {}

    // Makes the target an exact copy of the template. On any error the target is unchanged.
    void Load(const QString &fileName, TStudent &target) const;

    // More rows than this in an older file is a broken file, not a template.
    static constexpr int MaxLegacyRows = 1000;

private:
    void loadLegacy(const QString &fileName, TStudent &target) const;

    TStudent *m_work;
};
