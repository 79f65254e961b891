/*
 * Prepares a document's template offscreen for a graduate and turns whatever does not fit into
 * findings or into marked-up draft text. CheckFitRows does this row by row and words the engine's
 * fit problems as messages; BlankViewOfRow prepares one row the same way but returns the laid-out
 * lines with their limits, which DraftMarkup then turns into tagged text. Each of the two uses a
 * report of its own, yet loads graduates through the caller's sources, so the last row loaded
 * stays the current one afterwards.
 */
#include "printing/FitChecks.h"

#include "persistence/Discipline.h"
#include "persistence/Note.h"
#include "persistence/Student.h"
#include "printing/DocumentCatalogue.h"
#include "printing/ReportCallbacks.h"
#include "printing/SubjectChecks.h"
#include "report/engine/FrFitReport.h"
#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"
#include "report/render/FrTextLayout.h"

#include <QRegularExpression>

namespace {

// Where on the document, for the finding's text.
QString placeOf(const TPrintDocument &document)
{
    // The phrase is placed inside a sentence, so each one carries its own preposition and case.
    if (document.batchName == QLatin1String("title"))
        return QStringLiteral("на титуле");
    if (document.batchName == QLatin1String("attachment-front"))
        return QStringLiteral("на лицевой стороне приложения");
    if (document.batchName == QLatin1String("attachment-back"))
        return QStringLiteral("на обороте приложения");
    if (document.batchName == QLatin1String("register"))
        return QStringLiteral("в книге учёта");
    return QStringLiteral("в документе «%1»").arg(document.baseName);
}

// The field an inscription prints, by the first name in brackets of its template text.
QString fieldOf(const fr::FrReport &report, const QString &objectName)
{
    const fr::FrComponent *c = report.findObject(objectName);
    const QString text = c ? c->text() : QString();
    // Tried before the captions because it also yields the table line: "Дисциплина_оценка_12"
    // becomes "Оценка в строке 12".
    static const QRegularExpression line(QStringLiteral("Дисциплина_(назв|оценка)_(\\d+)"));
    const auto m = line.match(text);
    if (m.hasMatch())
        return QStringLiteral("%1 в строке %2")
            .arg(m.captured(1) == QStringLiteral("назв") ? QStringLiteral("Предмет") : QStringLiteral("Оценка"),
                 m.captured(2));
    // Has to come before the table below, which would caption such a text with "Имя" alone.
    if (text.contains(QStringLiteral("Имя_Именительный")) && text.contains(QStringLiteral("Отчество_Именительный")))
        return QStringLiteral("Имя и отчество");
    // The first entry found in the text wins, so the order matters when an inscription holds
    // several variables: one with both the director and the school is captioned "ФИО директора".
    static const struct { const char *variable, *caption; } captions[] = {
        {"ФИО_директора", "ФИО директора"},
        {"Учебное_заведение", "Название школы"},
        {"vuz_full_name", "Название школы"},
        {"местоположение_уз", "Местонахождение школы"},
        {"Фамилия_Именительный", "Фамилия"},
        {"Имя_Именительный", "Имя"},
        {"Отчество_Именительный", "Отчество"},
        {"Диплом_номер", "Номер документа"},
        {"Наименование", "Дополнительные сведения"},
        {"Регистрационный_номер", "Регистрационный номер"},
        {"Дата_выдачи", "Дата выдачи"},
        {"Дата_рождения", "Дата рождения"},
        {"Student_list.\"ФИО\"", "ФИО"},
        {"Номер_приказа", "Приказ о выдаче"},
    };
    for (const auto &cap : captions)
        if (text.contains(QString::fromUtf8(cap.variable)))
            return QString::fromUtf8(cap.caption);
    return QStringLiteral("Надпись «%1»").arg(objectName);
}

// A data band's row belongs to one graduate; page headers and titles are the same for all.
bool inDataBand(const fr::FrReport &report, const QString &objectName)
{
    // Climbs from the object through its parents, and the nearest band decides. An unknown name or
    // an object outside all bands gives false.
    for (const fr::FrComponent *c = report.findObject(objectName); c; c = c->parent())
        if (c->isBand())
            return c->bandType() == fr::FrBandType::Data;
    return false;
}

QString quoted(const QString &text)
{
    // Line breaks and runs of spaces become single spaces, which keeps the message on one line. A
    // value of 75 characters is shown as its first 60 and an ellipsis.
    const QString one = text.simplified();
    return one.size() > 60 ? QStringLiteral("«%1…»").arg(one.left(60)) : QStringLiteral("«%1»").arg(one);
}

} // namespace

QString LinesWord(int n)
{
    // 11 to 14 are tested first because their last digit would mislead: 21 gives "строка", but 11
    // and 111 give "строк".
    const int tens = n % 100, ones = n % 10;
    if (tens >= 11 && tens <= 14)
        return QStringLiteral("строк");
    if (ones == 1)
        return QStringLiteral("строка");
    if (ones >= 2 && ones <= 4)
        return QStringLiteral("строки");
    return QStringLiteral("строк");
}

QList<TPrintFinding> CheckFitRows(const TPrintDocument &document, const TPrintSources &sources, const QList<int> &rows)
{
    QList<TPrintFinding> found;
    // loadGraduate is a callable that may be unset, so it is tested before the loop calls it.
    if (!NeedsPrintChecks(document) || !sources.current || !sources.loadGraduate)
        return found;
    fr::FrReport report;
    TReportCallbacks callbacks(sources);
    callbacks.Attach(report);
    if (!report.load(WorkingCopyPath(document.baseName)))
        return found;
    const QString place = placeOf(document);
    // The register prints every graduate on one line of a book: each line is prepared alone, so
    // a finding names its graduate, and what the book's pages share is said once.
    const bool registerBook = document.batchName == QLatin1String("register");
    // Outlives the row loop, unlike "said" below, so a text common to the whole book is reported
    // only under the first graduate where it turns up.
    QStringList saidOnce;
    for (int row : rows) {
        sources.loadGraduate(row);
        if (registerBook)
            callbacks.SetListOrder({row});
        report.prepare(true);
        const TStudent &s = *sources.current;
        // Stamps each finding with this row and its graduate, so the code below supplies only the
        // wording. It reads the current graduate and therefore must be used after loadGraduate().
        auto add = [&](const QString &text, TPrintFinding::Severity severity = TPrintFinding::Error) {
            TPrintFinding f;
            f.row = row;
            f.graduate = s.FIO().simplified();
            f.severity = severity;
            f.text = text;
            found << f;
        };

        // The subject table: lines needed against lines printed.
        const int capacity = callbacks.DisciplineLineCapacity();
        // Without a positive capacity there is no line limit to compare with, and the subject
        // table is passed over.
        if (capacity > 0) {
            const auto &lines = callbacks.DisciplineLines();
            const int subjects = s.disciplines().Count();
            // Lines are compared, not subjects, because a long name takes several. With 19
            // subjects on 22 lines and room for 20, the subjects alone would seem to fit, yet 2
            // lines are left over; the message then gives 22 as the number needed.
            if (lines.size() > capacity) {
                QString text = QStringLiteral("Предметов %1, на обороте приложения %2 %3").arg(subjects).arg(capacity).arg(LinesWord(capacity));
                if (lines.size() != subjects)
                    text += QStringLiteral(" (с переносом длинных названий нужно %1)").arg(lines.size());
                QStringList lost;
                // A subject is lost when its final line lies past the capacity, even if its
                // beginning still prints. Looking at final lines only also keeps a wrapped subject
                // from being named twice.
                for (int i = capacity; i < lines.size(); ++i)
                    if (lines.at(i).last)
                        lost << QStringLiteral("«%1»").arg(s.disciplines().ItemAs<TDiscipline>(lines.at(i).discipline)->name().simplified());
                text += QStringLiteral(": не напечатаются последние %1 (%2)").arg(lost.size()).arg(lost.join(QStringLiteral(", ")));
                add(text);
            }
            // A line that is not its subject's last one means the name was wrapped. A name on
            // three lines has two such lines, so the index is added only once.
            QList<int> wrapped;
            for (const auto &line : lines)
                if (!line.last && line.discipline >= 0 && !wrapped.contains(line.discipline))
                    wrapped << line.discipline;
            for (int i : std::as_const(wrapped)) {
                const QString name = s.disciplines().ItemAs<TDiscipline>(i)->name().simplified();
                const QString shortName = ShortSubjectName(name);
                // Wrapping is mentioned only when a shorter name can be offered; otherwise there
                // is nothing for the user to change.
                if (!shortName.isEmpty())
                    add(QStringLiteral("Предмет «%1» переносится на следующую строку; допустимо краткое название «%2»")
                            .arg(name, shortName),
                        TPrintFinding::Note);
            }
        }

        // Texts that do not fit their places.
        const QVector<fr::FrFitProblem> problems = fr::frFitProblems(report);
        QStringList said;
        bool movedOn = false;
        for (const fr::FrFitProblem &p : problems) {
            // A moved band is not a fault of one text, so it is only remembered here and reported
            // once after the loop as an overrun of the sheet.
            if (p.kind == fr::FrFitProblem::BandMoved) {
                movedOn = true;
                continue;
            }
            // Only in the register can a text be common to all graduates; on the other documents
            // each finding is reported per graduate.
            const bool shared = registerBook && !inDataBand(report, p.object);
            const QString field = fieldOf(report, p.object);
            QString text;
            // The order of the cases matters: leaving the sheet outranks the rest, then comes a
            // shortage of lines, and when the line count is sufficient the remaining cause is the
            // width.
            if (p.kind == fr::FrFitProblem::OffSheet)
                text = QStringLiteral("%1 %2 выходит за край листа %3").arg(field, quoted(p.text), place);
            else if (p.fit.linesNeeded > p.fit.linesFit)
                text = QStringLiteral("%1 %2 не помещается %3: нужно %4 %5, место есть для %6")
                           .arg(field, quoted(p.text), place)
                           .arg(p.fit.linesNeeded)
                           .arg(LinesWord(p.fit.linesNeeded))
                           .arg(p.fit.linesFit);
            else
                text = QStringLiteral("%1 %2 не помещается %3 по ширине").arg(field, quoted(p.text), place);
            // Finished messages are compared rather than object names, so two inscriptions with
            // the same field and value give one finding.
            if (shared ? saidOnce.contains(text) : said.contains(text))
                continue;
            (shared ? saidOnce : said) << text;
            add(text);
        }

        // Whatever went on to a second sheet would spoil a second blank; a book just goes on.
        if (!registerBook && (movedOn || report.preparedPageCount() > 1)) {
            // Counts the additional notes that reached the first sheet; each matching text item
            // adds 1, as the condition is a bool.
            int notesOnFirst = 0;
            if (!report.preparedPages().isEmpty())
                for (const fr::FrPreparedItem &item : report.preparedPages().first().items)
                    notesOnFirst += item.type == fr::FrPreparedItem::Text
                        && fieldOf(report, item.name) == QStringLiteral("Дополнительные сведения");
            // Printing keeps each graduate to one blank: say what stays off it.
            if (s.notes().Count() > notesOnFirst && notesOnFirst > 0)
                add(QStringLiteral("Дополнительные сведения не помещаются %1: из %2 записей помещается %3, "
                                   "не напечатаются записи %4–%2 (с «%5»)")
                        .arg(place)
                        .arg(s.notes().Count())
                        .arg(notesOnFirst)
                        .arg(notesOnFirst + 1)
                        .arg(s.notes().ItemAs<TNote>(notesOnFirst)->note().simplified()));
            else
                add(QStringLiteral("Документ не помещается на один бланк (%1 листа): напечатается только первый лист")
                        .arg(report.preparedPageCount()));
        }
    }
    return found;
}

// Returns an empty view when the sources are incomplete or the template cannot be loaded. The row
// number is passed on unchecked, so the caller must give one that exists in the list.
TBlankView BlankViewOfRow(const TPrintDocument &document, const TPrintSources &sources, int row)
{
    TBlankView view;
    if (!sources.current || !sources.loadGraduate)
        return view;
    fr::FrReport report;
    TReportCallbacks callbacks(sources);
    callbacks.Attach(report);
    if (!report.load(WorkingCopyPath(document.baseName)))
        return view;
    sources.loadGraduate(row);
    report.prepare(true);
    for (int p = 0; p < report.preparedPages().size(); ++p) {
        const fr::FrPreparedPage &page = report.preparedPages().at(p);
        // The paper size is in millimetres while item rectangles are in engine units, so it is
        // converted before the two are compared.
        const QRectF sheet(0, 0, fr::mmToUnits(page.paperMm.width()), fr::mmToUnits(page.paperMm.height()));
        for (const fr::FrPreparedItem &item : page.items) {
            if (item.type != fr::FrPreparedItem::Text || !item.style)
                continue;
            TBlankText t;
            t.object = item.name;
            t.style = item.style;
            t.width = item.rect.width() - item.style->gapX;   // painting lets a line run into one gap
            const QString plain = item.style->htmlTags ? fr::FrTextLayout::stripTags(item.text) : item.text;
            // Tags are removed first so that the lines hold only characters that print. A blank
            // value keeps an empty line list, for which DraftMarkup returns an empty string.
            if (!plain.trimmed().isEmpty())
                t.lines = fr::FrTextLayout(plain, *item.style, item.rect.width() - 2 * item.style->gapX).lines();
            const fr::FrTextFit fit = fr::frTextFit(item.rect, item.text, *item.style);
            t.linesFit = plain.trimmed().isEmpty() ? 1 : fit.linesFit;
            // Half a unit of tolerance keeps rounding at the edge from counting as an overrun: on
            // a sheet 794 units wide, a right edge at 794.3 still passes and one at 795 does not.
            // Anything past the first sheet is off the blank wherever it stands.
            t.offBlank = p > 0 || !sheet.adjusted(-0.5, -0.5, 0.5, 0.5).contains(item.rect.normalized());
            view.texts << t;
        }
    }
    view.disciplineLines = callbacks.DisciplineLines();
    view.disciplineCapacity = callbacks.DisciplineLineCapacity();
    return view;
}

namespace {

// The memo's own tags are the only ones a value may hold; a "<" of the value stays a character.
QString plainText(const QString &text)
{
    // A zero-width space after "<" keeps the tag parser from recognising a tag, so a value with
    // "<b>" shows those characters instead of turning bold.
    QString out = text;
    return out.replace(QLatin1Char('<'), QStringLiteral("<\u200B"));
}

QString red(const QString &text) { return QStringLiteral("<font color=\"#C00000\">") + text + QStringLiteral("</font>"); }

} // namespace

QString DraftStruck(const QStringList &lines, const QString &note)
{
    // Each line gets its own opening and closing tags, so no tag spans a line break. The note is
    // inserted as it is, without plainText(), and must not hold a literal "<".
    QStringList out;
    for (const QString &line : lines)
        out << red(QStringLiteral("<s>") + plainText(line) + QStringLiteral("</s>"));
    out << red(QStringLiteral("<i>▲ ") + note + QStringLiteral("</i>"));
    return out.join(QLatin1Char('\n'));
}

QString DraftMarkup(const TBlankText &text, const QString &place)
{
    if (text.lines.isEmpty())
        return QString();
    if (text.offBlank)
        return DraftStruck(text.lines, QStringLiteral("не напечатается: %1 нет места").arg(place));
    QStringList out;
    QStringList notes;
    bool cutAtSide = false;
    for (int i = 0; i < text.lines.size(); ++i) {
        const QString &line = text.lines.at(i);
        // linesFit is a count and i starts at zero, so with room for 3 lines the one at index 3 is
        // the first struck out. Such a line is struck whole and its width no longer matters.
        if (i >= text.linesFit) {
            out << red(QStringLiteral("<s>") + plainText(line) + QStringLiteral("</s>"));
            continue;
        }
        // The characters that still fit the line's width print, the rest is cut off.
        int fits = line.size();
        // Drops characters from the end until the rest measures within the width, with 0.01 units
        // allowed for rounding. Without a style nothing can be measured and the line stays whole;
        // if not even one character fits, all of it is struck.
        if (text.style)
            while (fits > 0 && fr::FrTextLayout::measure(line.left(fits), *text.style) > text.width + 0.01)
                --fits;
        if (fits < line.size()) {
            cutAtSide = true;
            // The cut-off rest on a line of its own, so the draft's own width never hides it.
            out << plainText(line.left(fits)) << red(QStringLiteral("<s>") + plainText(line.mid(fits)) + QStringLiteral("</s>"));
        } else {
            out << plainText(line);
        }
    }
    // The notes are gathered apart and added after the last line, so they do not break up the
    // value itself. Both can apply to one text.
    if (text.lines.size() > text.linesFit)
        notes << QStringLiteral("не поместится %1: нужно %2 %3, место есть для %4")
                     .arg(place)
                     .arg(text.lines.size())
                     .arg(LinesWord(text.lines.size()))
                     .arg(text.linesFit);
    if (cutAtSide)
        notes << QStringLiteral("зачёркнутое не поместится %1 по ширине").arg(place);
    for (const QString &note : std::as_const(notes))
        out << red(QStringLiteral("<i>▲ ") + note + QStringLiteral("</i>"));
    return out.join(QLatin1Char('\n'));
}
