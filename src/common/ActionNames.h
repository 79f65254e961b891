/*
 * Holds one string constant per action, its text spelt exactly like its identifier. A constant
 * converts to the QString that FindAction takes, and the hash compares that letter for letter with
 * its keys. Renaming an action therefore means changing the identifier, this text and the key it
 * is stored under in the TActionMap together.
 */
#pragma once

#include <QLatin1String>

// The names of the main window's actions. Code looks actions up only through these and the
// window's checked accessor, so a misspelt name does not compile.
namespace Actions {
// CommandIcon repeats this text, FileOpen, FileSave, FileProperties, StudentCreate, StudentEdit,
// StudentDelete and Help as literals of its own. A text that no longer matches there gets the
// plain sheet icon.
inline constexpr QLatin1String FileNew("FileNew");
inline constexpr QLatin1String FileOpen("FileOpen");
inline constexpr QLatin1String FileSave("FileSave");
inline constexpr QLatin1String FileSaveAs("FileSaveAs");
inline constexpr QLatin1String FileClose("FileClose");
inline constexpr QLatin1String FileProperties("FileProperties");
inline constexpr QLatin1String FileExit("FileExit");
inline constexpr QLatin1String CsvExport("CsvExport");
inline constexpr QLatin1String ExportCSVFio("ExportCSVFio");
inline constexpr QLatin1String ImportCSVDF("ImportCSVDF");
inline constexpr QLatin1String ImportCSV("ImportCSV");
inline constexpr QLatin1String Action27("Action27");
// The lower case is part of the key: "Attestat" would miss the entry, and FindAction would stop a
// debug build.
inline constexpr QLatin1String attestat("attestat");
inline constexpr QLatin1String attestat_obr("attestat_obr");
inline constexpr QLatin1String attestat_pril("attestat_pril");
inline constexpr QLatin1String Action1("Action1");
inline constexpr QLatin1String students_list("students_list");
inline constexpr QLatin1String Action22("Action22");
inline constexpr QLatin1String KorrectorAction("KorrectorAction");
inline constexpr QLatin1String StudentCreate("StudentCreate");
inline constexpr QLatin1String StudentEdit("StudentEdit");
inline constexpr QLatin1String StudentDelete("StudentDelete");
inline constexpr QLatin1String Action29("Action29");
inline constexpr QLatin1String FillDative("FillDative");
inline constexpr QLatin1String CheckAll("CheckAll");
inline constexpr QLatin1String UncheckAll("UncheckAll");
inline constexpr QLatin1String Settings("Settings");
inline constexpr QLatin1String SpecEdit("SpecEdit");
inline constexpr QLatin1String ExportFrdo("ExportFrdo");
inline constexpr QLatin1String BlankLedger("BlankLedger");
inline constexpr QLatin1String FileBackups("FileBackups");
inline constexpr QLatin1String Help("Help");
inline constexpr QLatin1String AboutAction("AboutAction");
} // namespace Actions
