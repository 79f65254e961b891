/*
 * Answers a report's questions while it runs: the data sets it walks, the names in its template,
 * and the bands that settings switch on or off. The list query's current record decides whose data
 * is given; a value request reloads the shared graduate record when that record has moved, and
 * subjects and notes are then walked by index inside it. The lines of the attachment's table are
 * laid out from positions read from the template, while draft fields read views of the blanks
 * cached for the current row. Attach has to precede the run, and the begin handler resets what the
 * previous run remembered.
 */
#include "printing/ReportCallbacks.h"

#include "common/LumoError.h"
#include "common/SharedTypes.h"
#include "journal/LumoQueryUnit.h"
#include "names/SchoolName.h"
#include "persistence/Student.h"
#include "printing/DocumentCatalogue.h"
#include "printing/FitChecks.h"
#include "printing/ParameterOptions.h"
#include "printing/SubjectChecks.h"
#include "report/engine/FrReport.h"
#include "report/model/FrStyleReader.h"
#include "report/render/FrTextFit.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Each row holds a setting key, then a band and its header; one switch drives both, so a hidden
// table leaves no heading behind.
const char *const BandSwitches[][3] = {
    {"KursOborot", "bndCourseWorks", "bndHeaderCourseWorks"},
    {"GosOborot", "bndExaminations", "bndHeaderExaminations"},
    {"PractOborot", "bndPractics", "bndHeaderPractics"},
};

// The precision pads with zeros: 7 becomes 07.
QString twoDigits(int n) { return QString::asprintf("%.2d", n); }
QString fourDigits(int n) { return QString::asprintf("%.4d", n); }

// Date zero is a date never entered: it prints as nothing rather than as 1899.
QDate entered(TDateTime value)
{
    const QDate d = value.ToDate();
    return d == TDateTime::ZeroDate() ? QDate() : d;
}

// "DiscZ…"/"DopZ…" measures are millimetres with one decimal, written with the locale's
// separator; "," and "." both read. A key never written reads as 0.
QVariant measure(const QString &name, const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    double v = 0;
    // Text that is no number stops the print with an error naming the parameter, instead of
    // passing as 0.
    if (!TParameterOptions::ParseMeasure(text, &v))
        throw ELumoError(QStringLiteral("Значение \"%1\" параметра %2 не является числом").arg(text, name));
    // Whole values go out as int and the rest as double: "12,0" gives 12 and "12,5" gives 12.5.
    // The bound keeps the cast inside the range of int.
    if (v == std::floor(v) && std::fabs(v) < 2147483647.0)
        return int(v);
    return v;
}

// Null for an index outside the list. Loops that run up to Count use the result unchecked; other
// callers have to test it.
const TDiscipline *discipline(const TStudent &s, int index)
{
    return index >= 0 && index < s.disciplines().Count() ? s.disciplines().ItemAs<TDiscipline>(index) : nullptr;
}

} // namespace

// Three data sets share the one list query: two stay on its current record and the third walks all
// of them, moving the record the others read. Subjects and notes have no query and are driven by
// the handlers below. Those handlers capture this, so the object must not be copied or moved.
TReportCallbacks::TReportCallbacks(const TPrintSources &sources)
    : m_sources(sources),
      m_student(sources.listQuery, TStudentDataSet::CurrentRecord, TStudentDataSet::StudentAliases()),
      m_pupil(sources.listQuery, TStudentDataSet::CurrentRecord, TStudentDataSet::PupilAliases()),
      m_studentList(sources.listQuery, TStudentDataSet::AllRecords, TStudentDataSet::StudentListAliases())
{
    m_disciplines.declaredFields = QStringList{QStringLiteral("Название_дисциплины"), QStringLiteral("Часов_всего"),
                                               QStringLiteral("Часов_аудиторных"), QStringLiteral("Оценка"),
                                               QStringLiteral("На_бланке"), QStringLiteral("Оценка_на_бланке"),
                                               QStringLiteral("Строки_бланка")};
    m_disciplines.onFirst = [this] { frxDisciplinesFirst(); };
    m_disciplines.onNext = [this] { frxDisciplinesNext(); };
    m_disciplines.onPrior = [this] { frxDisciplinesPrior(); };
    m_disciplines.onEof = [this] { return frxDisciplinesCheckEOF(); };
    m_disciplines.onValue = [this](const QString &f, QVariant &v) { frxDisciplinesGetValue(f, v); };
    m_notes.declaredFields = QStringList{QStringLiteral("Наименование"), QStringLiteral("Всего"), QStringLiteral("На_бланке")};
    m_notes.onFirst = [this] { frxNotesFirst(); };
    m_notes.onNext = [this] { frxNotesNext(); };
    m_notes.onPrior = [this] { frxNotesPrior(); };
    m_notes.onEof = [this] { return frxNotesCheckEOF(); };
    m_notes.onValue = [this](const QString &f, QVariant &v) { frxNotesGetValue(f, v); };
}

// The report is handed addresses of members and handlers that hold this, so the object has to be
// alive whenever the report runs. Student and Учащийся both give the current record, under
// different field aliases.
void TReportCallbacks::Attach(fr::FrReport &report)
{
    report.registerDataSet(QStringLiteral("Student"), &m_student);
    report.registerDataSet(QStringLiteral("Учащийся"), &m_pupil);
    report.registerDataSet(QStringLiteral("Student_list"), &m_studentList);
    report.registerDataSet(QStringLiteral("Дисциплины"), &m_disciplines);
    report.registerDataSet(QStringLiteral("Примечания"), &m_notes);
    report.setValueCallback([this](const QString &name, QVariant &value) { frxReport1GetValue(name, value); });
    report.setBeginDocHandler([this, &report] { frxReport1BeginDoc(report); });
    report.setEndDocHandler([this] { frxReport1EndDoc(); });
}

// Without settings each key reads as empty, which turns the switches off and makes the measures 0.
QString TReportCallbacks::setting(const QString &key) const
{
    return m_sources.settings ? m_sources.settings->Value(key) : QString();
}

QString TReportCallbacks::property(const QString &key) const
{
    return m_sources.properties ? m_sources.properties->Value(key) : QString();
}

QString TReportCallbacks::markText(int mark) const
{
    // A placeholder stands where the journal has no word for the mark: the checks report it, the
    // blank never carries it.
    const QString word = m_sources.marks ? m_sources.marks->MarkText(mark) : QString();
    return IsPlaceholderMark(word) ? QString() : word;
}

QDate TReportCallbacks::storedDate(const TStudent &s, const QString &column, TDateTime value) const
{
    // A date the journal leaves NULL loads as a new graduate's default: it was never entered.
    const TLumoZQuery *q = m_sources.listQuery;
    // The query's NULL counts only if its current row is this very graduate and has the column.
    // Otherwise the loaded value decides, and date zero still reads as not entered.
    if (q && q->Active() && !q->Eof() && q->FieldValue(QStringLiteral("id")).toInt() == s.id()
        && q->FieldIndex(column) >= 0 && q->FieldValue(column).isNull())
        return QDate();
    return entered(value);
}

QString TReportCallbacks::GenitiveMonth(int month)
{
    static const char *const names[] = {"января", "февраля", "марта", "апреля", "мая", "июня",
                                        "июля", "августа", "сентября", "октября", "ноября", "декабря"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

// The day has two digits: 5 March 2024 reads "05 марта 2024". An invalid date gives an empty
// string.
QString TReportCallbacks::LongDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + QLatin1Char(' ') + GenitiveMonth(date.month()) + QLatin1Char(' ')
        + fourDigits(date.year());
}

// The first word is the surname, the second the name, and everything after it the patronymic, so
// four words leave two in the patronymic. A single word has no space to split at and lands in the
// name, with the surname empty. A leading space also leaves the surname empty and shifts the words
// by one part.
TReportCallbacks::TNameParts TReportCallbacks::SplitName(const QString &fullName)
{
    // Every run of spaces becomes one space, also at the ends.
    QString s;
    s.reserve(fullName.size());
    // A space is dropped when another follows it, so the last one of each run stays.
    for (int i = 0; i < fullName.size(); ++i)
        if (!(fullName.at(i) == QLatin1Char(' ') && i + 1 < fullName.size() && fullName.at(i + 1) == QLatin1Char(' ')))
            s.append(fullName.at(i));
    TNameParts parts;
    const int p = s.indexOf(QLatin1Char(' ')) + 1;   // 1-based, 0 when none
    if (p > 1)
        parts.surname = s.left(p - 1);
    s.remove(0, p);
    // With no further space the position is set one past the end, so that left takes the whole
    // rest and remove then empties it.
    int q = s.indexOf(QLatin1Char(' ')) + 1;
    if (q == 0)
        q = s.size() + 1;
    parts.name = s.left(q - 1);
    s.remove(0, q);
    parts.patronymic = s;
    return parts;
}

void TReportCallbacks::reloadIfMoved()
{
    TLumoZQuery *q = m_sources.listQuery;
    if (!q || !q->Active())
        return;
    // Positions are compared, not graduates: data changed under the same record number goes
    // unnoticed until frxReport1BeginDoc resets the remembered number. A position past the end is
    // remembered too, so coming back from it loads the graduate again.
    const int recNo = q->RecNo();
    // Past the last record (after a walk through the list) there is nobody to load.
    if (recNo != m_rememberedRecNo && recNo >= 1 && recNo <= q->RecordCount() && m_sources.loadGraduate) {
        m_sources.loadGraduate(recNo);
    }
    m_rememberedRecNo = recNo;
}

void TReportCallbacks::frxReport1GetValue(const QString &name, QVariant &value)
{
    // Comes first, because every answer below may read the shared graduate record.
    reloadIfMoved();
    static const TStudent empty;
    const TStudent &s = m_sources.current ? *m_sources.current : empty;

    if (name.startsWith(QLatin1String("DiscZ")) || name.startsWith(QLatin1String("DopZ")))
        value = measure(name, setting(name));
    // The names that start with DiscZ have already passed through measure, and the flag replaces
    // that result; DopsvZ does not match the prefixes above and gets its value only here.
    if (name == QLatin1String("DiscZLeft") || name == QLatin1String("DiscZRight") || name == QLatin1String("DopsvZ")) {
        value = setting(name) == QLatin1String("1");
        return;
    }
    // A value that is already there, a measure from above or one the caller brought, is kept.
    if (value.isValid())
        return;

    const QDate vid = storedDate(s, QStringLiteral("vid_date"), s.vid_date());
    const QDate birth = storedDate(s, QStringLiteral("birth_date"), s.birth_date());
    const int year = s.zakonchil_god();
    QString text;
    bool answered = true;
    if (name == QStringLiteral("Дата_выдачи"))
        text = LongDate(vid);
    else if (name == QStringLiteral("Дата_рождения"))
        text = LongDate(birth);
    else if (name == QStringLiteral("Номер_первой_записи"))
        text = property(QStringLiteral("first_number"));
    else if (name == QStringLiteral("Список_дисциплин")) {
        // Gives the numeric code of each mark, not its word.
        for (int i = 0; i < s.disciplines().Count(); ++i) {
            const TDiscipline *d = discipline(s, i);
            text += d->name() + QLatin1Char(' ') + QString::number(d->ball()) + QStringLiteral("; ");
        }
    } else if (name == QStringLiteral("Дата_выдачи_день"))
        text = vid.isValid() ? twoDigits(vid.day()) : QString();
    else if (name == QStringLiteral("Дата_выдачи_месяц"))
        text = vid.isValid() ? GenitiveMonth(vid.month()) : QString();
    else if (name == QStringLiteral("Дата_выдачи_год_кратко"))
        text = vid.isValid() ? twoDigits(vid.year() % 100) : QString();
    else if (name == QStringLiteral("Дата_выдачи_год"))
        text = vid.isValid() ? fourDigits(vid.year()) : QString();
    else if (name == QStringLiteral("Класс"))
        text = s.klass();
    else if (name == QStringLiteral("Год_окончания"))
        text = year ? fourDigits(year) : QString();
    else if (name == QStringLiteral("Год_окончания_кратко"))
        text = year ? twoDigits(year % 100) : QString();
    else if (name == QLatin1String("vuz_full_name") || name == QStringLiteral("Учебное_заведение"))
        text = property(QStringLiteral("uz_name"));
    else if (name == QLatin1String("vuz_full_name_english"))
        text = property(QStringLiteral("uz_foreign_name"));
    else if (name == QStringLiteral("местоположение_уз"))
        text = property(QStringLiteral("uz_place"));
    else if (name == QStringLiteral("ФИО_директора"))
        text = property(QStringLiteral("fio_dir"));
    else if (name == QStringLiteral("Дата_рождения_день"))
        text = birth.isValid() ? twoDigits(birth.day()) : QString();
    else if (name == QStringLiteral("Дата_рождения_месяц"))
        text = birth.isValid() ? GenitiveMonth(birth.month()) : QString();
    else if (name == QStringLiteral("Дата_рождения_год"))
        text = birth.isValid() ? fourDigits(birth.year()) : QString();
    else if (name == QStringLiteral("Пол"))
        text = s.sex();
    else if (name == QStringLiteral("Фамилия"))
        text = SplitName(s.dat_FIO()).surname;
    else if (name == QStringLiteral("Имя"))
        text = SplitName(s.dat_FIO()).name;
    else if (name == QStringLiteral("Отчество"))
        text = SplitName(s.dat_FIO()).patronymic;
    else if (name == QStringLiteral("Фамилия_Именительный"))
        text = SplitName(s.FIO()).surname;
    else if (name == QStringLiteral("Имя_Именительный"))
        text = SplitName(s.FIO()).name;
    else if (name == QStringLiteral("Отчество_Именительный"))
        text = SplitName(s.FIO()).patronymic;
    else if (name == QStringLiteral("Учебное_заведение_предложный")) {
        // A prepositional form entered in the journal wins; the proposed one, built from the
        // school's name, only fills the gap.
        text = property(QStringLiteral("uz_name_prep")).trimmed();
        if (text.isEmpty())
            text = ProposePrepositionalSchoolName(property(QStringLiteral("uz_name")));
    } else if (name == QStringLiteral("ФИО_дательный"))
        text = s.dat_FIO().simplified();
    else if (name == QStringLiteral("Дата_справки"))
        text = LongDate(QDate::currentDate()) + QStringLiteral(" года");
    else if (name == QStringLiteral("Не_помещается_на_бланках"))
        text = BlankFitNote();
    else if (name.startsWith(QStringLiteral("Бланк_"))) {
        // Returns at once, so the underscore replacement at the end does not touch the draft's
        // markup.
        value = DraftValue(name);
        return;
    } else if (name == QStringLiteral("Дубликат"))
        text = s.diplom_dublikat() ? QStringLiteral("ДУБЛИКАТ") : QString();
    else if (name == QStringLiteral("Регистрационный_номер"))
        text = s.diplom_regnum() > 0 ? QString::number(s.diplom_regnum()) : QString();
    else if (name.startsWith(QStringLiteral("Дисциплина_назв_")) || name.startsWith(QStringLiteral("Дисциплина_оценка_"))) {
        // One inscription pair per line of the attachment's table; past the last one, nothing.
        bool ok = false;
        // The digits after the last underscore count lines from 1, so Дисциплина_назв_12 reads
        // element 11. A suffix that is not a positive number leaves the value unset.
        const int n = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1).toInt(&ok);
        if (!ok || n < 1)
            return;
        const QVector<TDisciplineLine> &lines = DisciplineLines();
        const TDisciplineLine line = n <= lines.size() ? lines.at(n - 1) : TDisciplineLine();
        // A name broken over several lines gets its mark on the last of them, so the mark's cell
        // stays empty beside the earlier ones.
        if (name.startsWith(QStringLiteral("Дисциплина_назв_")))
            text = line.name;
        else if (const TDiscipline *d = line.last ? discipline(s, line.discipline) : nullptr)
            text = markText(d->ball());
    } else
        answered = false;
    // An unknown name leaves the value unset, whereas a known name without data is answered with
    // an empty string. Underscores inside the data are turned into spaces on the way out.
    if (!answered)
        return;
    value = text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Finds the attachment's table in the loaded template by its inscriptions. Of two objects with the
// same line number the later one counts.
void TReportCallbacks::readDisciplineTable(fr::FrReport &report)
{
    static const QRegularExpression inscription(QStringLiteral("\\[Дисциплина_назв_(\\d+)\\]"));
    QMap<int, fr::FrComponent *> byLine;
    for (fr::FrComponent *c : report.objects()) {
        const auto m = inscription.match(c->text());
        if (m.hasMatch())
            byLine.insert(m.captured(1).toInt(), c);
    }
    m_lineCapacity = 0;
    m_listStarts.clear();
    m_breakName = nullptr;
    // Lines numbered 1…N without a gap; a list starts where the inscriptions move sideways.
    double left = 0;
    for (int n = 1; byLine.contains(n); ++n) {
        const double x = byLine.value(n)->left();
        if (n == 1 || std::abs(x - left) > 1)
            m_listStarts << n - 1;
        left = x;
        m_lineCapacity = n;
    }
    if (fr::FrComponent *first = byLine.value(1)) {
        const fr::FrViewStyle style = fr::readViewStyle(*first);
        const double width = first->width();
        m_breakName = [style, width](const QString &text) { return fr::frWrappedLines(text, style, width); };
    }
}

// Lays out the subjects of the current graduate over the table's lines and keeps the result until
// a name or the order changes. Marks are not part of the key: a line stores only the subject's
// index, and the mark is looked up when asked for. The returned reference shows the new layout
// after a rebuild.
const QVector<TReportCallbacks::TDisciplineLine> &TReportCallbacks::DisciplineLines()
{
    static const TStudent nobody;
    const TStudent &s = m_sources.current ? *m_sources.current : nobody;
    QString key;
    for (int i = 0; i < s.disciplines().Count(); ++i)
        key += discipline(s, i)->name() + QLatin1Char('\n');
    if (m_linesValid && key == m_linesKey)
        return m_lines;
    m_lines.clear();
    m_linesValid = true;
    m_linesKey = key;
    for (int i = 0; i < s.disciplines().Count(); ++i) {
        const TDiscipline *d = discipline(s, i);
        // No breaker, or an empty result from it, still leaves one line, so each subject keeps a
        // place for its mark.
        QStringList parts = m_breakName ? m_breakName(d->name()) : QStringList();
        if (parts.isEmpty())
            parts << d->name();
        // A subject that would cross into the next list starts that list instead.
        const int at = m_lines.size();
        for (int k = 1; k < m_listStarts.size(); ++k) {
            const int start = m_listStarts.at(k);
            // With starts 0 and 20, a two-line subject due at 19 would end at 21, so one empty
            // line is added and it begins at 20; due at 18 it ends exactly at 20 and stays. A
            // subject already at the start of its list is not moved, as that would leave the whole
            // list empty.
            if (at < start && at + parts.size() > start && at > m_listStarts.at(k - 1)) {
                while (m_lines.size() < start)
                    m_lines.append(TDisciplineLine());
                break;
            }
        }
        for (int k = 0; k < parts.size(); ++k)
            m_lines.append({parts.at(k), i, k + 1 == parts.size()});
    }
    return m_lines;
}

// Runs the fit checks of the three blanks for the current row and gathers their errors; warnings
// and notes are left out. The same text found on several blanks is listed once. Without a current
// row or a loader the note is empty.
QString TReportCallbacks::BlankFitNote()
{
    TLumoZQuery *q = m_sources.listQuery;
    const int row = q && q->Active() ? q->RecNo() : 0;
    if (row < 1 || !m_sources.loadGraduate)
        return QString();
    QStringList lines;
    for (const char *name : {"title", "attachment-front", "attachment-back"})
        if (const TPrintDocument *document = DocumentByBatchName(QLatin1String(name)))
            for (const TPrintFinding &f : CheckFitRows(*document, m_sources, {row}))
                if (f.severity == TPrintFinding::Error && !lines.contains(f.text))
                    lines << f.text;
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("НЕ ПОМЕСТИТСЯ НА БЛАНКЕ, исправьте до печати:\n– ") + lines.join(QStringLiteral("\n– "));
}

namespace {

const struct { const char *prefix, *batchName, *place; } DraftDocuments[] = {
    {"Бланк_титул_", "title", "на титуле"},
    {"Бланк_лицевая_", "attachment-front", "на лицевой стороне приложения"},
    {"Бланк_оборот_", "attachment-back", "на обороте приложения"},
};

} // namespace

const TBlankView &TReportCallbacks::blankView(const QString &batchName)
{
    TLumoZQuery *q = m_sources.listQuery;
    const int row = q && q->Active() ? q->RecNo() : 0;
    // Views are kept for one row only; moving to another drops them all.
    if (row != m_viewsRow) {
        m_views.clear();
        m_viewsRow = row;
    }
    std::shared_ptr<TBlankView> &view = m_views[batchName];
    // The empty view is stored before the lookup, so an unknown document or a missing row is
    // remembered as empty and not tried again for this row.
    if (!view) {
        view = std::make_shared<TBlankView>();
        const TPrintDocument *document = DocumentByBatchName(batchName);
        if (document && row >= 1) {
            *view = BlankViewOfRow(*document, m_sources, row);
            // Puts the record back on this row in case building the view moved it, since the other
            // values are read from the current record.
            q->SetRecNo(row);
        }
    }
    return *view;
}

// The prefix chooses the blank and the rest of the name is the object on it: Бланк_титул_X asks
// for the text of object X on the title. The first text of that object is used, and an unknown
// prefix or object gives an empty string.
QString TReportCallbacks::DraftValue(const QString &name)
{
    for (const auto &d : DraftDocuments) {
        const QString prefix = QString::fromUtf8(d.prefix);
        if (!name.startsWith(prefix))
            continue;
        const QString object = name.mid(prefix.size());
        for (const TBlankText &t : blankView(QLatin1String(d.batchName)).texts)
            if (t.object == object)
                return DraftMarkup(t, QString::fromUtf8(d.place));
        return QString();
    }
    return QString();
}

// Answers the three draft fields of one subject from the lines it takes on the back of the
// attachment. A subject without lines there gives an empty string.
QString TReportCallbacks::DraftDisciplineValue(const QString &field, int index)
{
    const TBlankView &view = blankView(QStringLiteral("attachment-back"));
    QStringList names;
    int first = -1, lastLine = -1;
    for (int i = 0; i < view.disciplineLines.size(); ++i)
        if (view.disciplineLines.at(i).discipline == index) {
            names << view.disciplineLines.at(i).name;
            if (first < 0)
                first = i;
            lastLine = i;
        }
    if (first < 0)
        return QString();
    // The last line decides for the whole subject: with a capacity of 40, one that ends at index
    // 39 is printed, and one on indexes 39 and 40 counts as not printed.
    const bool printed = view.disciplineCapacity > 0 && lastLine < view.disciplineCapacity;
    const QString notPrinted = QStringLiteral("не напечатается: на обороте приложения %1 %2")
                                   .arg(view.disciplineCapacity)
                                   .arg(LinesWord(view.disciplineCapacity));
    // Indexes run from 0 and the lines shown from 1, so indexes 38 and 39 read "39–40".
    if (field == QStringLiteral("Строки_бланка"))
        return first == lastLine ? QString::number(first + 1) : QStringLiteral("%1–%2").arg(first + 1).arg(lastLine + 1);
    const TDiscipline *d = m_sources.current ? discipline(*m_sources.current, index) : nullptr;
    if (field == QStringLiteral("Оценка_на_бланке")) {
        // The mark stands on the subject's last line.
        const QString word = d ? markText(d->ball()) : QString();
        // Empty lines push the mark down to the level of the name's last line: three name lines
        // give two of them. The list cannot get a negative size, since at least one line was found
        // above.
        QStringList lines(names.size() - 1, QString());
        if (!printed) {
            lines << QStringLiteral("<font color=\"#C00000\"><s>%1</s></font>").arg(word) << QString();
            return lines.join(QLatin1Char('\n'));
        }
        // A mark without a word shows its code in red, so the draft points to the gap that the
        // blank itself would leave empty.
        if (word.isEmpty() && d)
            return (lines << QStringLiteral("<font color=\"#C00000\"><i>нет слова для кода %1</i></font>").arg(d->ball()))
                .join(QLatin1Char('\n'));
        return (lines << word).join(QLatin1Char('\n'));
    }
    if (!printed)
        return DraftStruck(names, notPrinted);
    // The capacity was tested above, so all the lines are declared to fit.
    TBlankText t;
    t.lines = names;
    t.linesFit = names.size();
    return DraftMarkup(t, QString());
}

QString TReportCallbacks::DraftNoteValue(int index)
{
    // Counts just the memNote texts, so index 2 finds the third of them whatever other objects
    // stand between. Past the last one the result is empty.
    int n = 0;
    for (const TBlankText &t : blankView(QStringLiteral("attachment-front")).texts)
        if (t.object == QStringLiteral("memNote") && n++ == index)
            return DraftMarkup(t, QStringLiteral("на лицевой стороне приложения"));
    return QString();
}

void TReportCallbacks::frxReport1BeginDoc(fr::FrReport &report)
{
    // Record numbers start at 1, so -1 matches no row, and the first request loads the graduate
    // and builds the views anew. This matters when the same row is printed again after its data
    // was edited.
    m_rememberedRecNo = -1;
    m_viewsRow = -1;
    m_views.clear();
    m_linesValid = false;
    // Has to run before any line is asked for: the layout depends on this template's list starts
    // and line width.
    readDisciplineTable(report);
    for (const auto &sw : BandSwitches) {
        // Anything but "1" hides the bands, a missing setting included. Bands absent from the
        // template are skipped.
        const bool on = setting(QLatin1String(sw[0])) == QLatin1String("1");
        for (int i = 1; i <= 2; ++i)
            if (fr::FrComponent *band = report.findObject(QLatin1String(sw[i])))
                band->setVisible(on);
    }
}

// Without a graduate the end is reached at once. The count is read at each call, so it follows the
// record when another graduate is loaded.
bool TReportCallbacks::frxDisciplinesCheckEOF() const
{
    return !m_sources.current || m_discIndex >= m_sources.current->disciplines().Count();
}

bool TReportCallbacks::frxNotesCheckEOF() const
{
    return !m_sources.current || m_noteIndex >= m_sources.current->notes().Count();
}

namespace {
// The noreturn mark tells the compiler that code after a failed bounds test is not reached, so the
// pointer used there is not null.
[[noreturn]] void outOfBounds(int index)
{
    throw ELumoError(QStringLiteral("Индекс списка вне границ (%1)").arg(index));
}
} // namespace

void TReportCallbacks::frxDisciplinesGetValue(const QString &field, QVariant &value)
{
    const TDiscipline *d = m_sources.current ? discipline(*m_sources.current, m_discIndex) : nullptr;
    // Draft fields are answered before the bounds test, because they give an empty string where
    // there is no such subject.
    if (field == QStringLiteral("На_бланке") || field == QStringLiteral("Оценка_на_бланке")
        || field == QStringLiteral("Строки_бланка")) {
        value = DraftDisciplineValue(field, m_discIndex);
        return;
    }
    const bool known = field == QStringLiteral("Название_дисциплины") || field == QStringLiteral("Оценка")
        || field == QStringLiteral("Оценка_посл_год") || field == QStringLiteral("Оценка_ЕГЭ");
    // Tested before the index, so an unknown field is left unset and does not raise an error even
    // past the end.
    if (!known)
        return;
    if (!d)
        outOfBounds(m_discIndex);
    if (field == QStringLiteral("Название_дисциплины"))
        value = d->name();
    else if (field == QStringLiteral("Оценка"))
        value = markText(d->ball());
    else if (field == QStringLiteral("Оценка_посл_год"))
        value = markText(d->last_year_ball());
    else
        value = markText(d->ege_ball());
}

void TReportCallbacks::frxNotesGetValue(const QString &field, QVariant &value)
{
    if (field == QStringLiteral("На_бланке")) {
        value = DraftNoteValue(m_noteIndex);
        return;
    }
    if (field != QStringLiteral("Наименование"))
        return;
    const TStudent *s = m_sources.current;
    // Asking for the note's text without a graduate or outside the list is an error, unlike the
    // draft field above, which answers with an empty string.
    if (!s || m_noteIndex < 0 || m_noteIndex >= s->notes().Count())
        outOfBounds(m_noteIndex);
    value = s->notes().ItemAs<TNote>(m_noteIndex)->note();
}
