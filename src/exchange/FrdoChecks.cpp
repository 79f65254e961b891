/*
 * Judges graduates before they are exported and returns the problems as findings. One function
 * tests a loaded graduate, going on after a problem so that a single pass can report several. The
 * other loads each requested list row, has it tested and stamps the row number on its findings.
 * Names and classes are worked out by the export's own functions, so what is judged here is what
 * the sheet will receive.
 */
#include "exchange/FrdoChecks.h"

#include "common/Countries.h"
#include "common/Snils.h"
#include "exchange/FrdoExport.h"
#include "journal/LumoQueryUnit.h"
#include "persistence/GraduateStore.h"
#include "persistence/Student.h"
#include "printing/PrintChecks.h"

#include <QRegularExpression>

namespace {

// Date zero and anything before it count as missing, as does an invalid date; the export leaves
// the cell empty in the same cases.
bool isUnset(const TDateTime &value)
{
    const QDate d = value.ToDate();
    return !d.isValid() || d <= TDateTime::ZeroDate();
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// 1 male, 0 female, -1 when the patronymic does not tell.
int sexOfPatronymic(const QString &patronymic)
{
    // Lower case first, because endsWith compares case and the endings below are in small letters.
    const QString p = patronymic.toLower();
    // «Иванович» ends in «вич» and gives 1, «Ильинична» ends in «чна» and gives 0. An empty
    // patronymic matches no ending and falls through to -1.
    for (const char *male : {"вич", "ич", "оглы", "улы", "уулу"})
        if (p.endsWith(QString::fromUtf8(male)))
            return 1;
    for (const char *female : {"вна", "чна", "шна", "кызы", "гызы"})
        if (p.endsWith(QString::fromUtf8(female)))
            return 0;
    return -1;
}

} // namespace

QList<TPrintFinding> CheckFrdoGraduate(const TStudent &s, int klass, const TFrdoProfile &profile)
{
    QList<TPrintFinding> found;
    // A finding is an error unless the caller says otherwise; the graduate's name is filled in for
    // all of them at the end.
    auto add = [&found](const QString &text, TPrintFinding::Severity severity = TPrintFinding::Error) {
        TPrintFinding f;
        f.severity = severity;
        f.text = text;
        found << f;
    };

    const TFrdoName name = FrdoNameParts(s.FIO());
    if (name.surname.isEmpty())
        add(QStringLiteral("Не заполнена фамилия"));
    if (name.name.isEmpty())
        add(QStringLiteral("Не заполнено имя"));
    // Cyrillic letters, blanks, hyphens and apostrophes: a Latin look-alike or a digit is a typo
    // the register will not match with other records.
    static const QRegularExpression wrong(QStringLiteral("[A-Za-z0-9]"));
    // Only the first wrong character of a part is reported, so «Ив4н0в» yields one finding, about
    // «4». An empty part cannot match.
    for (const QString &part : {name.surname, name.name, name.patronymic}) {
        const QRegularExpressionMatch m = wrong.match(part);
        if (m.hasMatch())
            add(QStringLiteral("В «%1» латинская буква или цифра «%2»").arg(part, m.captured()));
    }

    // Blanks and case do not matter: « м » is read as «М». FrdoValues normalises the field in the
    // same way.
    const QString sex = s.sex().trimmed().toUpper();
    const bool male = sex == QStringLiteral("М"), female = sex == QStringLiteral("Ж");
    // The patronymic is compared only when the sex itself is known, and -1 from sexOfPatronymic
    // means there is nothing to compare.
    if (!male && !female)
        add(QStringLiteral("Не указан пол"));
    else if (const int bySex = sexOfPatronymic(name.patronymic); bySex >= 0 && bySex != (male ? 1 : 0))
        add(QStringLiteral("Пол «%1» не совпадает с отчеством «%2»").arg(s.sex().trimmed(), name.patronymic));

    const QDate birth = s.birth_date().ToDate();
    const QDate issue = s.vid_date().ToDate();
    // The age needs both dates, so it is tested only when neither is missing. The limits
    // themselves pass: 14 and 100 are accepted, 13 and 101 are reported.
    if (isUnset(s.birth_date())) {
        add(QStringLiteral("Не указана дата рождения"));
    } else if (!isUnset(s.vid_date())) {
        const int age = FullYears(birth, issue);
        if (age < 14 || age > 100)
            add(QStringLiteral("Дата рождения %1: на дату выдачи %2 выпускнику %3 лет")
                    .arg(dateText(birth), dateText(issue))
                    .arg(age));
    }
    if (isUnset(s.vid_date()))
        add(QStringLiteral("Не указана дата выдачи"));

    static const QRegularExpression digits14(QStringLiteral("^\\d{14}$"));
    // simplified() turns tabs and line breaks into spaces, so removing the spaces then drops all
    // blanks: «01234 567890123» becomes 14 digits and passes.
    const QString number = s.diplom_sn().simplified().remove(QLatin1Char(' '));
    if (number.isEmpty())
        add(QStringLiteral("Не указаны серия и номер документа"));
    else if (!digits14.match(number).hasMatch())
        add(QStringLiteral("Номер документа «%1» должен состоять из 14 цифр").arg(s.diplom_sn().trimmed()));
    if (s.diplom_regnum() <= 0)
        add(QStringLiteral("Не присвоен регистрационный номер (он присваивается при печати титула или книги учёта)"));
    if (s.zakonchil_god() <= 0)
        add(QStringLiteral("Не указан год окончания"));

    // The two cases are told apart because they are mended in different places: an unclear class
    // in the card, a missing document in the profile.
    if (klass == 0)
        add(QStringLiteral("Не понять, какой класс окончен: в поле «Класс» должен быть 9 или 11 (например, «11 А»)"));
    else if (!profile.documents.contains(klass))
        add(QStringLiteral("В профиле выгрузки нет документа для %1 класса").arg(klass));

    // An absent number is the only finding here that is a mere warning; one that is filled in but
    // wrong is an error.
    if (s.snils().trimmed().isEmpty())
        add(QStringLiteral("Не указан СНИЛС"), TPrintFinding::Warning);
    else if (const QString problem = Snils::Problem(s.snils()); !problem.isEmpty())
        add(QStringLiteral("СНИЛС «%1»: %2").arg(s.snils().trimmed(), problem));

    const QString country = s.grazhdanstvo().trimmed();
    if (country.isEmpty())
        add(QStringLiteral("Не указано гражданство (код страны, для России 643)"));
    else if (CountryName(country).isEmpty())
        add(QStringLiteral("Гражданство: нет страны с кодом «%1»").arg(country));

    // The original's data is demanded only of a duplicate, the one case in which FrdoValues fills
    // those fields.
    if (s.diplom_dublikat()) {
        if (s.orig_diplom_sn().trimmed().isEmpty())
            add(QStringLiteral("Дубликат: не указаны серия и номер оригинала"));
        if (isUnset(s.orig_vid_date()))
            add(QStringLiteral("Дубликат: не указана дата выдачи оригинала"));
        if (s.orig_regnum().trimmed().isEmpty())
            add(QStringLiteral("Дубликат: не указан регистрационный номер оригинала"));
    }
    for (TPrintFinding &f : found)
        f.graduate = s.FIO().simplified();
    return found;
}

QList<TPrintFinding> CheckFrdoRows(TLumoZQuery &listQuery, const TGraduateStore &store, const QList<int> &rows,
                                   const TFrdoProfile &profile, const QString &journalTemplate)
{
    // Loading rows may move the query's current record, so its number is kept and put back after
    // the loop.
    const int saved = listQuery.RecNo();
    const int count = listQuery.RecordCount();
    QList<TPrintFinding> found;
    TStudent graduate;
    for (int row : rows) {
        // The list can be reloaded between two checks of the same row numbers, so a number outside
        // it is skipped: with 3 records, rows 0 and 4 give no findings.
        if (row < 1 || row > count)
            continue;
        store.LoadCurrentGraduate(listQuery, row, graduate);
        QList<TPrintFinding> own = CheckFrdoGraduate(graduate, FrdoClassOf(graduate, journalTemplate), profile);
        for (TPrintFinding &f : own)
            f.row = row;
        found += own;
    }
    if (saved > 0)
        listQuery.SetRecNo(saved);
    return found;
}
