/*
 * Turns graduates into rows of text and writes them as an Excel workbook with libxlsxwriter. For
 * each list row the graduate is loaded, the class finished is worked out, the values are collected
 * under the profile's field names and the profile's columns are filled from them. Writing is a
 * separate step that knows only the profile and the finished text. Nothing is rejected for its
 * content here: a missing date or number becomes empty text, and finding such gaps is the checks'
 * work.
 */
#include "exchange/FrdoExport.h"

#include "common/Countries.h"
#include "journal/LumoQueryUnit.h"
#include "persistence/GraduateStore.h"
#include "persistence/Student.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace {

// The number must come first, though blanks may precede it: «11 А» gives 11, «А 11» gives 0.
// Digits too many for an int also give 0, because toInt fails.
int leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString dateText(const TDateTime &value)
{
    const QDate d = value.ToDate();
    // Date zero is the journal's empty date.
    if (!d.isValid() || d <= TDateTime::ZeroDate())
        return QString();
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The blank's number without blanks, its first seriesLength characters the series.
QPair<QString, QString> splitNumber(const QString &number, int seriesLength)
{
    // With a series of 5, «01234 567890123» splits into «01234» and «567890123». A length of 0
    // leaves the series empty, and a number no longer than the series leaves the second part
    // empty.
    QString n = number;
    n.remove(QRegularExpression(QStringLiteral("\\s")));
    return {n.left(seriesLength), n.mid(seriesLength)};
}

} // namespace

int FrdoClassOf(const TStudent &graduate, const QString &journalTemplate)
{
    // The card is asked first. «9 Б» settles it at once, while «10 А» is passed over and a
    // template named «11 класс» then gives 11.
    for (const QString &text : {graduate.klass(), journalTemplate}) {
        const int n = leadingNumber(text);
        if (n == 9 || n == 11)
            return n;
    }
    return 0;
}

TFrdoName FrdoNameParts(const QString &fullName)
{
    QStringList words = fullName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TFrdoName parts;
    // Each takeFirst shortens the list, so whatever remains after two words is the patronymic,
    // however many words it has. An empty name leaves all three parts empty.
    if (!words.isEmpty())
        parts.surname = words.takeFirst();
    if (!words.isEmpty())
        parts.name = words.takeFirst();
    parts.patronymic = words.join(QLatin1Char(' '));
    return parts;
}

QHash<QString, QString> FrdoValues(const TFrdoProfile &profile, const TStudent &graduate, int klass)
{
    QHash<QString, QString> v;
    // A class the profile does not know, 0 included, gives a default document and no error;
    // CheckFrdoGraduate reports both cases.
    const TFrdoDocument document = profile.documents.value(klass);
    const bool duplicate = graduate.diplom_dublikat();
    v.insert(QStringLiteral("Название_документа"), document.name);
    v.insert(QStringLiteral("Вид_документа"), graduate.diplom_otl() ? document.kindWithHonours : document.kind);
    v.insert(QStringLiteral("Уровень_образования"), document.level);
    v.insert(QStringLiteral("Статус_документа"), duplicate ? QStringLiteral("Дубликат") : QStringLiteral("Оригинал"));
    const auto number = splitNumber(graduate.diplom_sn(), profile.seriesLength);
    v.insert(QStringLiteral("Серия_документа"), number.first);
    v.insert(QStringLiteral("Номер_документа"), number.second);
    v.insert(QStringLiteral("Дата_выдачи"), dateText(graduate.vid_date()));
    // A number not yet assigned is written as nothing, since a 0 in the sheet would look like a
    // real one. The year of finishing is treated alike.
    v.insert(QStringLiteral("Регистрационный_номер"),
             graduate.diplom_regnum() > 0 ? QString::number(graduate.diplom_regnum()) : QString());
    const TFrdoName name = FrdoNameParts(graduate.FIO());
    v.insert(QStringLiteral("Фамилия"), name.surname);
    v.insert(QStringLiteral("Имя"), name.name);
    v.insert(QStringLiteral("Отчество"), name.patronymic);
    v.insert(QStringLiteral("Дата_рождения"), dateText(graduate.birth_date()));
    const QString sex = graduate.sex().trimmed().toUpper();
    // Anything but «М» or «Ж» leaves the cell empty, so an unclear sex is not guessed.
    v.insert(QStringLiteral("Пол"), sex == QStringLiteral("М") ? QStringLiteral("Муж")
                                    : sex == QStringLiteral("Ж") ? QStringLiteral("Жен")
                                                                : QString());
    v.insert(QStringLiteral("СНИЛС"), graduate.snils());
    v.insert(QStringLiteral("Гражданство"), graduate.grazhdanstvo().trimmed());
    v.insert(QStringLiteral("Год_окончания"),
             graduate.zakonchil_god() > 0 ? QString::number(graduate.zakonchil_god()) : QString());
    v.insert(QStringLiteral("Класс"), graduate.klass().simplified());

    // The original's fields stay empty for an original: the register wants them for a duplicate only.
    const auto original = splitNumber(graduate.orig_diplom_sn(), profile.seriesLength);
    v.insert(QStringLiteral("Оригинал_название"), duplicate ? document.name : QString());
    v.insert(QStringLiteral("Оригинал_серия"), duplicate ? original.first : QString());
    v.insert(QStringLiteral("Оригинал_номер"), duplicate ? original.second : QString());
    v.insert(QStringLiteral("Оригинал_рег_номер"), duplicate ? graduate.orig_regnum().trimmed() : QString());
    v.insert(QStringLiteral("Оригинал_дата_выдачи"), duplicate ? dateText(graduate.orig_vid_date()) : QString());
    v.insert(QStringLiteral("Оригинал_фамилия"), duplicate ? name.surname : QString());
    v.insert(QStringLiteral("Оригинал_имя"), duplicate ? name.name : QString());
    v.insert(QStringLiteral("Оригинал_отчество"), duplicate ? name.patronymic : QString());
    return v;
}

QStringList FrdoRow(const TFrdoProfile &profile, const QHash<QString, QString> &values)
{
    static const QRegularExpression field(QStringLiteral("\\[([^\\]]*)\\]"));
    QStringList row;
    for (const TFrdoColumn &column : profile.columns) {
        QString cell;
        int pos = 0;
        // Text between the fields is copied as it stands. For «[Фамилия] [Имя]» the first match
        // ends at 9 and the second starts at 10, so one blank is copied between the two values;
        // pos ends at 15 and the tail is empty.
        for (auto m = field.globalMatch(column.value); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            cell += column.value.mid(pos, match.capturedStart() - pos);
            // Trimmed as in Parse, so «[ Имя ]» finds the same value as «[Имя]».
            cell += values.value(match.captured(1).trimmed());
            pos = match.capturedEnd();
        }
        row << cell + column.value.mid(pos);
    }
    return row;
}

QString WriteFrdoWorkbook(const QString &path, const TFrdoProfile &profile, const QList<QStringList> &rows)
{
    const QFileInfo target(path);
    const QString failed = QStringLiteral("Не удалось записать файл «%1»").arg(QDir::toNativeSeparators(path));
    // The library writes the file itself; a name of our own in the same folder keeps a failed run
    // from leaving half a spreadsheet under the user's name.
    QTemporaryFile scratch(target.absolutePath() + QStringLiteral("/.ostrel-frdo-XXXXXX.xlsx"));
    if (!scratch.open())
        return failed + QStringLiteral(": ") + scratch.errorString();
    // Opening has reserved a unique name. The handle is closed so that the library can write under
    // that name, while the scratch object still removes the file on leaving the function if it was
    // not renamed.
    const QString scratchName = scratch.fileName();
    scratch.close();

    lxw_workbook *workbook = workbook_new(QFile::encodeName(scratchName).constData());
    if (!workbook)
        return failed;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, profile.sheet.toUtf8().constData());
    lxw_format *textCell = workbook_add_format(workbook);
    // The format «@» marks a cell as text, so a series such as «007» keeps its zeros even when the
    // cell is edited in Excel.
    format_set_num_format(textCell, "@");
    lxw_format *titleCell = workbook_add_format(workbook);
    format_set_num_format(titleCell, "@");
    format_set_bold(titleCell);
    format_set_text_wrap(titleCell);
    format_set_align(titleCell, LXW_ALIGN_VERTICAL_TOP);

    QList<int> widths;
    for (int c = 0; c < profile.columns.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), profile.columns.at(c).title.toUtf8().constData(), titleCell);
        // Half the title's length plus 2, kept within 10 to 30, as titles wrap: 8 characters give
        // 6 and so 10, 30 give 17, 80 give 42 and so 30.
        widths << qBound(10, int(profile.columns.at(c).title.size()) / 2 + 2, 30);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        // The second bound keeps c within widths and drops cells beyond the profile's columns.
        for (int c = 0; c < row.size() && c < profile.columns.size(); ++c) {
            if (row.at(c).isEmpty())
                continue;
            // Row 0 holds the titles, so the data starts one row lower.
            worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), row.at(c).toUtf8().constData(), textCell);
            // The current width is the lower bound, so a column only grows, up to 60: 25
            // characters widen 10 to 27, and a later cell of 12 leaves it at 27.
            widths[c] = qBound(widths.at(c), int(row.at(c).size()) + 2, 60);
        }
    }
    // The column carries the text format too, so cells skipped above as empty are still text cells
    // when filled in by hand.
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths.at(c), textCell);
    worksheet_freeze_panes(sheet, 1, 0);

    // The file is put together here, so disk errors show up only now. The call also frees the
    // workbook, on failure too: the sheet and format pointers must not be used after it.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        QFile::remove(scratchName);
        return failed + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(result));
    }
    // QFile::rename does not replace an existing file, so the old one has to go first. That
    // happens only once the new workbook is complete; if the old file cannot be removed, it stays
    // and the scratch file is dropped.
    if (target.exists() && !QFile::remove(path)) {
        QFile::remove(scratchName);
        return failed + QStringLiteral(": файл занят или защищён от записи");
    }
    if (!QFile::rename(scratchName, path)) {
        QFile::remove(scratchName);
        return failed;
    }
    // A QTemporaryFile is created for its owner alone and keeps those rights through the rename;
    // this lets other users read the workbook.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return QString();
}

QList<QStringList> FrdoRows(TLumoZQuery &listQuery, const TGraduateStore &store, const QList<int> &rows,
                            const TFrdoProfile &profile, const QString &journalTemplate,
                            const std::function<void(int)> &progress)
{
    const int saved = listQuery.RecNo();
    QList<QStringList> result;
    TStudent graduate;
    for (int row : rows) {
        // Row numbers are passed on without a range test, so the result has exactly one row for
        // each number given.
        store.LoadCurrentGraduate(listQuery, row, graduate);
        result << FrdoRow(profile, FrdoValues(profile, graduate, FrdoClassOf(graduate, journalTemplate)));
        // An empty function is skipped. Otherwise it receives the number of graduates done so far,
        // starting at 1.
        if (progress)
            progress(int(result.size()));
    }
    if (saved > 0)
        listQuery.SetRecNo(saved);
    return result;
}
