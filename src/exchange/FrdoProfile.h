#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What a school's register export puts in each column. The operator changes its template now
// and then, so the columns and their sources live in a profile file the school can edit
// ("Templates/ФРДО.json" of the user data folder), not in the program.
struct TFrdoColumn
{
    QString title;
    // A text with fields in square brackets: "[Фамилия]", "Нет", "[Серия_документа][Номер_документа]".
    QString value;
};

// The document a class's graduates receive.
struct TFrdoDocument
{
    QString name;
    QString kind;
    QString kindWithHonours;
    QString level;
};

class TFrdoProfile
{
public:
    static const QString FileName; // "ФРДО.json"

    QString sheet;
    // How many leading characters of the blank's 14-character number are its series.
    int seriesLength = 0;
    // By the class that was finished: 9 or 11.
    QMap<int, TFrdoDocument> documents;
    QList<TFrdoColumn> columns;

    // Empty on success, else why the text is no profile (in Russian). Fields are checked by
    // name, so a mistyped one is found when the file is read, not in the sheet.
    QString Parse(const QByteArray &json);
    QString Load(const QString &path);
    // The user data folder's profile, else the shipped one; empty when neither exists.
    static QString FindFile();
    // The names a column's value may hold in square brackets.
    static const QStringList &FieldNames();
};
