/*
 * Looks for data that would spoil a printed document and reports them as findings tied to a list
 * row. CheckGraduate judges one graduate alone, CheckPrintRows runs it for the chosen rows and
 * adds the comparison of document numbers across the list, and CheckBeforeBlanks adds the fit
 * checks and sorts the result by row. Reading the list moves its current record, so the functions
 * that do this save the position first and put it back. The counting functions at the end let
 * callers decide whether findings stop the print.
 */
#include "printing/PrintChecks.h"

#include "journal/LumoQueryUnit.h"
#include "persistence/Discipline.h"
#include "persistence/GraduateStore.h"
#include "persistence/LumoMarksList.h"
#include "persistence/Student.h"
#include "printing/DocumentCatalogue.h"
#include "printing/FitChecks.h"
#include "printing/SubjectChecks.h"
#include "printing/ReportCallbacks.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// A new graduate's dates: date zero, the default 01.01.1980, or anything up to 01.01.1900.
bool isUnsetDate(const QDate &date)
{
    // The first of January 1900 itself still counts as unset, and so does a real birth date of
    // 01.01.1980.
    return !date.isValid() || date <= QDate(1900, 1, 1) || date == QDate(1980, 1, 1);
}

QString dateText(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

bool isDocumentNumber(const QString &number)
{
    static const QRegularExpression fourteenDigits(QStringLiteral("^[0-9]{14}$"));
    return fourteenDigits.match(number).hasMatch();
}

} // namespace

// Takes the difference of the years, less one if the birthday has not come yet: born 15.06.2000, a
// person is 13 on 14.06.2014 and 14 a day later. Someone born on 29 February turns a year older on
// 1 March in a common year.
int FullYears(const QDate &birth, const QDate &at)
{
    int years = at.year() - birth.year();
    if (at.month() < birth.month() || (at.month() == birth.month() && at.day() < birth.day()))
        --years;
    return years;
}

bool NeedsPrintChecks(const TPrintDocument &document)
{
    return document.batchName == QLatin1String("title") || document.batchName == QLatin1String("attachment-front")
        || document.batchName == QLatin1String("attachment-back") || document.batchName == QLatin1String("register");
}

// Findings come back without a row, which the caller must fill in. Missing values are reported
// once: comparisons that need a date are skipped when that date is unset. The finishing year is
// compared by year alone, so for a birth in 2000 the year 2013 is reported and 2014 is not.
QList<TPrintFinding> CheckGraduate(const TStudent &s, const TLumoMarksList &marks)
{
    QList<TPrintFinding> found;
    auto add = [&](const QString &text, TPrintFinding::Severity severity = TPrintFinding::Error) {
        TPrintFinding f;
        f.graduate = s.FIO().simplified();
        f.severity = severity;
        f.text = text;
        found << f;
    };

    // The patronymic is looked for only in a name that is not blank, so an empty name gives one
    // error and no extra warning.
    if (s.FIO().trimmed().isEmpty())
        add(QStringLiteral("Не заполнены фамилия, имя и отчество"));
    else if (TReportCallbacks::SplitName(s.FIO().simplified()).patronymic.isEmpty())
        add(QStringLiteral("В ФИО нет отчества: если у выпускника его нет, так и должно быть"),
            TPrintFinding::Warning);
    if (s.dat_FIO().trimmed().isEmpty())
        add(QStringLiteral("Не заполнено ФИО в дательном падеже"));

    const QDate birth = s.birth_date().ToDate();
    const QDate issue = s.vid_date().ToDate();
    // Kept for the age test and the issue date test, so both agree on what counts as unset.
    const bool issueSet = !isUnsetDate(issue);
    if (isUnsetDate(birth)) {
        add(QStringLiteral("Не указана дата рождения"));
    } else if (issueSet) {
        // The limits themselves pass: 14 and 60 full years are accepted, 13 and 61 are reported.
        const int age = FullYears(birth, issue);
        if (age < 14)
            add(QStringLiteral("Дата рождения %1: на дату выдачи %2 выпускнику меньше 14 лет")
                    .arg(dateText(birth), dateText(issue)));
        else if (age > 60)
            add(QStringLiteral("Дата рождения %1: на дату выдачи %2 выпускнику больше 60 лет")
                    .arg(dateText(birth), dateText(issue)));
    }

    const QString number = s.diplom_sn().trimmed();
    if (number.isEmpty())
        add(QStringLiteral("Не указаны серия и номер документа"));
    else if (!isDocumentNumber(number))
        add(QStringLiteral("Номер документа «%1» должен состоять из 14 цифр").arg(number));

    if (!issueSet)
        add(QStringLiteral("Не указана дата выдачи"));
    else if (s.zakonchil_god() > 0 && issue.year() < s.zakonchil_god())
        add(QStringLiteral("Дата выдачи %1 раньше года окончания (%2)").arg(dateText(issue)).arg(s.zakonchil_god()));

    // The year prints on the title: none, or one before the graduate turned 14, spoils it.
    if (s.zakonchil_god() == 0)
        add(QStringLiteral("Не указан год окончания"));
    else if (!isUnsetDate(birth) && s.zakonchil_god() < birth.year() + 14)
        add(QStringLiteral("Год окончания %1: выпускнику, рождённому %2, тогда не было 14 лет")
                .arg(s.zakonchil_god())
                .arg(dateText(birth)));

    if (s.disciplines().Count() == 0)
        add(QStringLiteral("Нет ни одного предмета"));
    // The stored mark is a code and the document needs its word, so a code without a word in the
    // list is an error. The cast relies on the list holding TDiscipline objects only.
    for (int i = 0; i < s.disciplines().Count(); ++i) {
        const auto *d = static_cast<const TDiscipline *>(s.disciplines().Item(i));
        if (marks.MarkText(d->ball()).isEmpty())
            add(QStringLiteral("Предмет «%1»: для оценки с кодом %2 нет слова в списке оценок журнала")
                    .arg(d->name().trimmed())
                    .arg(d->ball()));
    }
    found += CheckSubjects(s, marks);
    // Runs over the whole list so that findings added by CheckSubjects carry the same tidied name
    // as the others.
    for (TPrintFinding &f : found)
        f.graduate = s.FIO().simplified();
    return found;
}

QList<TPrintFinding> CheckPrintRows(TLumoZQuery &listQuery, const TGraduateStore &store, const QList<int> &rows,
                                    const TLumoMarksList &marks)
{
    // Both this function's loop and the loading of graduates work on the caller's query, so its
    // position is restored at the end.
    const int saved = listQuery.RecNo();
    const int count = listQuery.RecordCount();
    struct Listed { QString fio, number; };
    // One pass copies names and numbers of the whole list, so looking for duplicates needs no
    // further moves of the query. Record n is at index n - 1.
    QList<Listed> listed;
    for (int i = 1; i <= count; ++i) {
        listQuery.SetRecNo(i);
        listed.append({TLumoZQuery::ValueAsString(listQuery.FieldValue(QStringLiteral("FIO"))).simplified(),
                       TLumoZQuery::ValueAsString(listQuery.FieldValue(QStringLiteral("diplom_sn"))).trimmed()});
    }

    QList<TPrintFinding> found;
    TStudent graduate;
    for (int row : rows) {
        // Rows outside the list are skipped silently and give no finding.
        if (row < 1 || row > count)
            continue;
        store.LoadCurrentGraduate(listQuery, row, graduate);
        QList<TPrintFinding> own = CheckGraduate(graduate, marks);
        const QString number = graduate.diplom_sn().trimmed();
        // Compares with the whole list, not just the rows to be printed: if only row 2 is printed
        // and row 5 has the same number, row 2 still gets the error. If both are printed, each
        // reports the other. Blank numbers are not compared, as CheckGraduate already reports
        // them.
        for (int other = 1; other <= count && !number.isEmpty(); ++other) {
            if (other == row || listed.at(other - 1).number != number)
                continue;
            TPrintFinding f;
            f.graduate = graduate.FIO().simplified();
            f.text = QStringLiteral("Номер документа %1 совпадает с номером выпускника «%2» (строка %3)")
                         .arg(number, listed.at(other - 1).fio)
                         .arg(other);
            own << f;
        }
        // Stamps the row on the graduate's own findings and on the duplicates together.
        for (TPrintFinding &f : own)
            f.row = row;
        found += own;
    }
    listQuery.SetRecNo(saved);
    return found;
}

QList<TPrintFinding> CheckBeforeBlanks(const TPrintDocument &document, const TPrintSources &sources,
                                       const TGraduateStore &store, const QList<int> &rows)
{
    // The register is no blank of the graduate's own: only whether its lines hold their values.
    QList<TPrintFinding> found;
    if (document.batchName != QLatin1String("register"))
        found = CheckPrintRows(*sources.listQuery, store, rows, *sources.marks);
    const int saved = sources.listQuery->RecNo();
    found += CheckFitRows(document, sources, rows);
    // Restored only if there was a current record; a position of 0 or less is not set back.
    if (saved > 0)
        sources.listQuery->SetRecNo(saved);
    // The data findings and the fit findings arrive as two separate runs, and sorting brings each
    // row's together, as the findings window needs. A stable sort keeps the data findings of a row
    // ahead of its fit findings.
    std::stable_sort(found.begin(), found.end(), [](const TPrintFinding &a, const TPrintFinding &b) { return a.row < b.row; });
    return found;
}

QString FindingLine(const TPrintFinding &f)
{
    const QString who = f.graduate.isEmpty() ? QStringLiteral("(без ФИО)") : f.graduate;
    // The three texts are put in by a single arg call, so a percent sign followed by a digit in a
    // name or finding is not taken for a placeholder.
    return QStringLiteral("Строка %1, %2: %3: %4")
        .arg(f.row)
        .arg(who,
             f.severity == TPrintFinding::Warning ? QStringLiteral("предупреждение")
                 : f.severity == TPrintFinding::Note ? QStringLiteral("замечание")
                                                     : QStringLiteral("ошибка"),
             f.text);
}

// Counts errors and warnings; notes never stop a strict run.
int BlockingCount(const QList<TPrintFinding> &findings)
{
    int n = 0;
    for (const TPrintFinding &f : findings)
        n += f.severity != TPrintFinding::Note;
    return n;
}

// Unlike BlockingCount, leaves warnings out, so the findings window can word its advice by whether
// real errors exist.
int ErrorCount(const QList<TPrintFinding> &findings)
{
    int n = 0;
    for (const TPrintFinding &f : findings)
        n += f.severity == TPrintFinding::Error;
    return n;
}
