#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Declension of Russian names by the rule tables of the petrovich package (rules.json): for
// surnames, first names and patronymics, whole-word exceptions, then endings; the first rule
// that fits the word and the sex decides how the ending changes. A word no rule fits stays.
class TNameRules
{
public:
    enum Part { LastName, FirstName, MiddleName };
    // The order of the changes in every rule.
    enum Case { GenitiveCase, DativeCase, AccusativeCase, InstrumentalCase, PrepositionalCase };

    // Both throw ELumoError and keep the old rules when the text is not a rule table.
    void Load(const QString &path);
    void LoadJson(const QByteArray &json);
    bool IsEmpty() const;

    // One word; a hyphenated word part by part. sex as GetSex gives it: 1 male, 0 female,
    // -1 unknown (then only the rules for both sexes apply).
    QString Inflect(const QString &word, Part part, int sex, Case nameCase) const;

    // "Фамилия Имя Отчество" in the dative. Initials, the patronymic forms with "оглы" or
    // "кызы" and surname particles ("ван", "де") stay as written. The sex comes from GetSex
    // unless given.
    QString Dative(const QString &fullName) const;
    QString Dative(const QString &fullName, int sex) const;

private:
    struct Rule
    {
        int sex = -1;
        QStringList tests;
        QStringList mods;
        bool firstWordOnly = false;
    };
    struct Table
    {
        QVector<Rule> exceptions;
        QVector<Rule> suffixes;
    };

    QString inflectWord(const QString &word, Part part, int sex, Case nameCase, bool firstOfSeveral) const;

    Table m_tables[3];
};

// The rules beside the application, "petrovich/rules.json" in the application folder; read on
// first use and again when that folder changes. Throws ELumoError when they cannot be read.
const TNameRules &ApplicationNameRules();
QString ApplicationRulesFile();

// The dative of a full name with the application's rules, for a sex written as the journal
// keeps it ("М", "Ж"); any other sex is told by the name. Throws as ApplicationNameRules.
QString DativeName(const QString &fullName, const QString &sex = QString());
