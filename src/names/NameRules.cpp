/*
 * Declines Russian names by a JSON table of rules and puts full names into the dative. Load reads
 * the file and LoadJson checks all of it before the rules in force are replaced. Dative splits a
 * name into words, decides which is surname, first name or patronymic, and passes each to Inflect,
 * which declines hyphenated parts separately through inflectWord. ApplicationNameRules keeps one
 * loaded table for the process, and DativeName uses it with the sex it is given or one derived
 * from the name.
 */
#include "names/NameRules.h"

#include "common/AppPaths.h"
#include "common/LumoError.h"
#include "names/Padeg.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// The order must match the values of Part, because LoadJson fills the tables by this index and
// inflectWord picks one by the part of the name.
const char *const TableNames[] = {"lastname", "firstname", "middlename"};
const int CaseCount = 5;

// Gives 1 for male, 0 for female and -1 for a rule that fits either. A rule without a gender
// arrives as an empty string and is refused like an unknown one.
int sexOf(const QString &gender)
{
    if (gender == QLatin1String("male"))
        return 1;
    if (gender == QLatin1String("female"))
        return 0;
    if (gender == QLatin1String("androgynous"))
        return -1;
    throw ELumoError(QStringLiteral("неизвестный пол «%1»").arg(gender));
}

QStringList strings(const QJsonValue &value, const char *what)
{
    if (!value.isArray())
        throw ELumoError(QStringLiteral("нет списка %1").arg(QLatin1String(what)));
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        // Without this test toString() would turn a number or null into an empty string, and an
        // empty test is a suffix of every word.
        if (!item.isString())
            throw ELumoError(QStringLiteral("в списке %1 не строка").arg(QLatin1String(what)));
        list << item.toString();
    }
    return list;
}

// The marker after the father's name in Turkic patronymics: "Эльдар оглы", "Рафик кызы".
bool isPatronymicMarker(const QString &word)
{
    static const QSet<QString> markers{QStringLiteral("оглы"), QStringLiteral("оглу"), QStringLiteral("улы"),
                                       QStringLiteral("уулу"), QStringLiteral("угли"), QStringLiteral("кызы"),
                                       QStringLiteral("гызы"), QStringLiteral("кизи")};
    return markers.contains(word.toLower());
}

// A new ending takes the letter case of a word written in capitals.
QString withEnding(const QString &stem, const QString &ending, const QString &word)
{
    // "ИВАНОВ" with the ending "у" gives "ИВАНОВУ", while "Иванов" gives "Иванову". A single
    // capital letter does not count as a word in capitals, nor does a text without letter case.
    const bool capitals = word.size() > 1 && word == word.toUpper() && word != word.toLower();
    return stem + (capitals ? ending.toUpper() : ending);
}

} // namespace

void TNameRules::Load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw ELumoError(QStringLiteral("Не найден файл правил склонения имён «%1». Переустановите приложение.")
                             .arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw ELumoError(QStringLiteral("Не удалось открыть файл правил склонения имён «%1»: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Errors from LoadJson say what is wrong but not where, so they are thrown again with the
    // file's path added.
    try {
        LoadJson(file.readAll());
    } catch (const ELumoError &e) {
        throw ELumoError(QStringLiteral("Файл правил склонения имён «%1» повреждён: %2")
                             .arg(QDir::toNativeSeparators(path), e.message()));
    }
}

void TNameRules::LoadJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ELumoError(error.errorString());
    if (!doc.isObject())
        throw ELumoError(QStringLiteral("это не таблица правил"));
    const QJsonObject root = doc.object();
    // Rules are gathered in local tables and copied to the members only at the end, so an error
    // halfway leaves the earlier rules whole.
    Table tables[3];
    for (int t = 0; t < 3; ++t) {
        const QJsonValue table = root.value(QLatin1String(TableNames[t]));
        if (!table.isObject())
            throw ELumoError(QStringLiteral("нет правил «%1»").arg(QLatin1String(TableNames[t])));
        for (const char *kind : {"exceptions", "suffixes"}) {
            // Either list may be absent, which means no rules of that kind, but one that is
            // present must be an array.
            const QJsonValue list = table.toObject().value(QLatin1String(kind));
            if (list.isUndefined())
                continue;
            if (!list.isArray())
                throw ELumoError(QStringLiteral("«%1» не список").arg(QLatin1String(kind)));
            QVector<Rule> &rules = kind[0] == 'e' ? tables[t].exceptions : tables[t].suffixes;
            const QJsonArray array = list.toArray();
            for (const QJsonValue &item : array) {
                const QJsonObject object = item.toObject();
                Rule rule;
                rule.sex = sexOf(object.value(QLatin1String("gender")).toString());
                rule.tests = strings(object.value(QLatin1String("test")), "test");
                rule.mods = strings(object.value(QLatin1String("mods")), "mods");
                // inflectWord takes the change by the case's index without a further check, so a
                // shorter list must be refused here.
                if (rule.mods.size() != CaseCount)
                    throw ELumoError(QStringLiteral("в правиле не %1 падежей").arg(CaseCount));
                // inflectWord compares the tests with a lower-case copy of the word.
                for (QString &test : rule.tests)
                    test = test.toLower();
                if (object.contains(QLatin1String("tags")))
                    rule.firstWordOnly = strings(object.value(QLatin1String("tags")), "tags")
                                             .contains(QLatin1String("first_word"));
                rules.append(rule);
            }
        }
    }
    for (int t = 0; t < 3; ++t)
        m_tables[t] = tables[t];
}

bool TNameRules::IsEmpty() const
{
    for (const Table &table : m_tables)
        if (!table.exceptions.isEmpty() || !table.suffixes.isEmpty())
            return false;
    return true;
}

// Splits at hyphens and declines each piece on its own; only the first of several pieces is marked
// for rules limited to the first word. Empty pieces are kept by the split and returned unchanged,
// so the hyphens stay where they were.
QString TNameRules::Inflect(const QString &word, Part part, int sex, Case nameCase) const
{
    const QStringList pieces = word.split(QLatin1Char('-'));
    QStringList result;
    for (int i = 0; i < pieces.size(); ++i)
        result << inflectWord(pieces.at(i), part, sex, nameCase, i == 0 && pieces.size() > 1);
    return result.join(QLatin1Char('-'));
}

QString TNameRules::inflectWord(const QString &word, Part part, int sex, Case nameCase, bool firstOfSeveral) const
{
    if (word.isEmpty())
        return word;
    const QString lower = word.toLower();
    const Table &table = m_tables[part];
    const auto fits = [sex, firstOfSeveral](const Rule &rule) {
        return (rule.sex == -1 || rule.sex == sex) && (!rule.firstWordOnly || firstOfSeveral);
    };
    const Rule *found = nullptr;
    // Exceptions match the whole word and are tried before the suffixes. In both lists the first
    // fitting rule wins, so their order in the file matters.
    for (const Rule &rule : table.exceptions)
        if (fits(rule) && rule.tests.contains(lower)) {
            found = &rule;
            break;
        }
    for (int i = 0; !found && i < table.suffixes.size(); ++i) {
        const Rule &rule = table.suffixes.at(i);
        if (!fits(rule))
            continue;
        for (const QString &test : rule.tests)
            if (lower.endsWith(test)) {
                found = &rule;
                break;
            }
    }
    if (!found)
        return word;
    // A change is "." for none, else one "-" per letter taken off, then the letters added.
    const QString &mod = found->mods.at(nameCase);
    if (mod == QLatin1String("."))
        return word;
    // For "Толстой" and the change "--ому", cut becomes 2, "Толст" remains and the result is
    // "Толстому". A change that would take off the whole word or more leaves the word as it is.
    int cut = 0;
    while (cut < mod.size() && mod.at(cut) == QLatin1Char('-'))
        ++cut;
    if (cut >= word.size())
        return word;
    return withEnding(word.left(word.size() - cut), mod.mid(cut), word);
}

QString TNameRules::Dative(const QString &fullName) const
{
    return Dative(fullName, GetSex(fullName));
}

QString TNameRules::Dative(const QString &fullName, int sex) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = fullName.split(blanks, Qt::SkipEmptyParts);
    // Marks the words that stay as written. In "Иванов И. П." both initials are kept, and only the
    // surname is declined.
    QVector<bool> kept(words.size(), false);
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i).contains(QLatin1Char('.')))
            kept[i] = true; // an initial
        if (isPatronymicMarker(words.at(i)) && i > 0) {
            kept[i] = true;
            kept[i - 1] = true; // the father's name stays: "Рашиду Эльдар оглы"
        }
    }
    // Roles are given by position among the remaining words only. "Алиев Рашид Эльдар оглы" leaves
    // two, which are read as surname and first name.
    QVector<int> declined;
    for (int i = 0; i < words.size(); ++i)
        if (!kept.at(i))
            declined << i;
    const int n = int(declined.size());
    // Surname, first name, patronymic; before the last two of four or more words stands a
    // surname with its particles ("ван Бетховен"), whose last word alone is declined.
    const int surnameEnd = n >= 3 ? n - 2 : 1;
    // With 3 words surnameEnd is 1, so they are surname, first name and patronymic. With 4 it is
    // 2: word 0 is skipped, word 1 is the surname, 2 the first name and 3 the patronymic. With 1
    // or 2 words there is no patronymic.
    for (int k = 0; k < n; ++k) {
        QString &word = words[declined.at(k)];
        if (k < surnameEnd - 1)
            continue;
        if (k == surnameEnd - 1)
            word = Inflect(word, LastName, sex, DativeCase);
        else if (k == surnameEnd)
            word = Inflect(word, FirstName, sex, DativeCase);
        else
            word = Inflect(word, MiddleName, sex, DativeCase);
    }
    // Runs of blanks in the input become single spaces, and a blank name gives an empty string.
    return words.join(QLatin1Char(' '));
}

QString ApplicationRulesFile()
{
    return AppPaths::ApplicationFolder() + QStringLiteral("petrovich/rules.json");
}

const TNameRules &ApplicationNameRules()
{
    static TNameRules rules;
    static QString loadedFrom;
    const QString file = ApplicationRulesFile();
    // The file is read on first use and again if its path changes. Loading into a fresh object
    // means that a failed load throws before the kept rules or their path are altered.
    if (file != loadedFrom || rules.IsEmpty()) {
        TNameRules fresh;
        fresh.Load(file);
        rules = fresh;
        loadedFrom = file;
    }
    return rules;
}

// Any sex other than the two letters tested here, an empty one included, is worked out from the
// full name.
QString DativeName(const QString &fullName, const QString &sex)
{
    const TNameRules &rules = ApplicationNameRules();
    if (sex == QStringLiteral("М"))
        return rules.Dative(fullName, 1);
    if (sex == QStringLiteral("Ж"))
        return rules.Dative(fullName, 0);
    return rules.Dative(fullName);
}
