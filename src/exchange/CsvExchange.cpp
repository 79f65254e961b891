#include "exchange/CsvExchange.h"

#include "common/LumoError.h"
#include "journal/Journal.h"
#include "journal/LumoQueryUnit.h"
#include "names/NameRules.h"
#include "persistence/GraduateStore.h"
#include "persistence/Student.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace {

constexpr int ProgressStep = 25;

// The number of fields the graduate's own properties take, id and registration number left out:
// where disciplines start.
int recordFieldCount(const TStudent &graduate)
{
    int count = 0;
    for (int i = 0; i < graduate.PropertyCount(); ++i)
        if (graduate.PropertyName(i) != QLatin1String("id") && graduate.PropertyName(i) != QLatin1String("diplom_regnum"))
            ++count;
    return count;
}

void exec(TLumoZQuery &query, const QString &sql)
{
    query.SetSQL(sql);
    query.ExecSQL();
}

// One literal of the persistence layer; integers and flags written straight, as it writes them.
QString literal(const TLumoPropertyDef &def, const TLumoObject &item)
{
    const QVariant value = def.Get(item);
    switch (def.Kind) {
    case TLumoPropertyKind::Integer:
        return QString::number(value.toInt());
    case TLumoPropertyKind::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TLumoPropertyKind::Text:
        return QuoteSQLText(value.toString());
    default:
        return FormatSQLValue(value);
    }
}

// Inserts items of one class, many rows to a statement: one statement per row would spend most
// of a large import compiling SQL. Columns and literals are those of the class's insert text.
void insertItems(TLumoZQuery &query, const QString &table, const TLumoClass &cls,
                 const std::vector<const TLumoObject *> &items)
{
    constexpr int RowsPerStatement = 200;
    QList<int> columns;
    QString head = QStringLiteral("insert into %1 (").arg(table);
    for (int i = 0; i < cls.PropertyCount(); ++i) {
        if (cls.Property(i).Name == QLatin1String("id"))
            continue;
        head += (columns.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) + cls.Property(i).Name;
        columns << i;
    }
    head += QStringLiteral(") values ");
    QString sql;
    for (size_t row = 0; row < items.size(); ++row) {
        sql += row % RowsPerStatement == 0 ? head : QStringLiteral(", ");
        sql += QLatin1Char('(');
        for (int k = 0; k < columns.size(); ++k) {
            sql += k == 0 ? QStringLiteral(" ") : QStringLiteral(", ");
            sql += literal(cls.Property(columns.at(k)), *items[row]);
        }
        sql += QLatin1Char(')');
        if ((row + 1) % RowsPerStatement == 0 || row + 1 == items.size()) {
            exec(query, sql);
            sql.clear();
        }
    }
}

void insertList(TLumoZQuery &query, const TLumoObjectList &list, int studentId)
{
    std::vector<const TLumoObject *> items;
    items.reserve(size_t(list.Count()));
    const int studentColumn = list.ItemClass().IndexOf(QStringLiteral("student_id"));
    for (int i = 0; i < list.Count(); ++i) {
        TLumoObject *item = list.Item(i);
        item->SetPropertyValue(studentColumn, studentId);
        items.push_back(item);
    }
    insertItems(query, list.TableName(), list.ItemClass(), items);
}

// A graduate's rows went in only in part and could not be taken out again.
struct THalfGraduate
{
    QString message;
};

// Writes one graduate with its disciplines and notes. Each statement goes in whole or not at
// all; when a later one fails, the rows already written are taken out again, so no half
// graduate stays. When even that fails, THalfGraduate tells the caller to drop the import.
void insertGraduate(TLumoZQuery &query, TStudent &graduate)
{
    insertItems(query, QStringLiteral("students"), graduate.Class(), {&graduate});
    try {
        graduate.Setid(query.GetLastInserId());
    } catch (const ELumoError &e) {
        throw THalfGraduate{e.message()};
    }
    try {
        insertList(query, graduate.disciplines(), graduate.id());
        insertList(query, graduate.notes(), graduate.id());
    } catch (const ELumoError &e) {
        try {
            const QString key = QString::number(graduate.id());
            exec(query, QStringLiteral("delete from disciplines where student_id=") + key);
            exec(query, QStringLiteral("delete from notes where student_id=") + key);
            exec(query, QStringLiteral("delete from students where id=") + key);
        } catch (const ELumoError &) {
            throw THalfGraduate{e.message()};
        }
        throw;
    }
}

// A graduate that comes without a dative name gets the declined full name. Without the rules
// the name stays empty, as the file gave it: the import itself does not depend on them.
void fillDativeName(TStudent &graduate)
{
    if (!graduate.dat_FIO().trimmed().isEmpty())
        return;
    try {
        graduate.Setdat_FIO(DativeName(graduate.FIO(), graduate.sex()));
    } catch (const ELumoError &) {
    }
}

// The lines of the file; an error text when it cannot be read or is not text.
QString readCsvFile(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось открыть файл «%1»: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    // Text files never hold zero bytes; a binary file would import as rows of noise.
    if (bytes.contains('\0'))
        return QStringLiteral("Файл «%1» не является текстовым файлом CSV.").arg(QDir::toNativeSeparators(path));
    lines = SplitCsvLines(DecodeCsvBytes(bytes));
    return QString();
}

} // namespace

QStringList CsvFieldsOfGraduate(const TLumoCSVFilter &filter, const TStudent &graduate, TCsvLayout layout)
{
    QStringList fields = filter.RecordToFields(graduate);
    if (layout == TCsvLayout::SplitNames && !fields.isEmpty()) {
        // The name is split before quoting, so a separator inside it cannot cut a word.
        QStringList words = graduate.FIO().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        while (words.size() < 3)
            words << QString();
        fields[0] = filter.QuoteField(words.at(0));
        fields.insert(1, filter.QuoteField(words.at(1)));
        fields.insert(2, filter.QuoteField(words.at(2)));
    }
    const int ownFields = recordFieldCount(graduate) + (layout == TCsvLayout::SplitNames ? 2 : 0);
    while (fields.size() < ownFields)
        fields << QString();
    const TLumoObjectList &disciplines = graduate.disciplines();
    for (int i = 0; i < disciplines.Count(); ++i) {
        const auto *d = disciplines.ItemAs<TDiscipline>(i);
        fields << filter.QuoteField(d->name()) << filter.QuoteField(QString::number(d->ball()));
    }
    return fields;
}

void GraduateFromCsvLine(const TLumoCSVFilter &filter, const QString &line, TCsvLayout layout, TStudent &graduate)
{
    QStringList fields = filter.SplitLine(line);
    if (layout == TCsvLayout::SplitNames) {
        if (fields.size() < 3)
            throw ELumoError(QStringLiteral("в строке меньше трёх полей (фамилия, имя, отчество)"));
        // Empty parts are left out, so a name without a patronymic gets no trailing blank.
        QStringList parts;
        for (int i = 0; i < 3; ++i)
            if (!fields.at(i).isEmpty())
                parts << fields.at(i);
        fields[0] = parts.join(QLatin1Char(' '));
        fields.remove(1, 2);
    }
    filter.FieldsToRecord(graduate, fields);
    TLumoObjectList &disciplines = graduate.disciplines();
    for (qsizetype i = recordFieldCount(graduate); i + 1 < fields.size(); i += 2) {
        int mark = 0;
        if (!TLumoCSVFilter::ParseInteger(fields.at(i + 1), mark) || mark < 0 || mark > 29)
            continue; // not a mark number: the pair is dropped, the line still imports
        auto discipline = std::make_unique<TDiscipline>();
        discipline->Setname(fields.at(i));
        discipline->Setball(mark);
        disciplines.Append(std::move(discipline));
    }
}

QString DecodeCsvBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251(bytes);
}

QStringList SplitCsvLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QByteArray EncodeCsvLines(const QStringList &lines, bool *lossy)
{
    QStringEncoder cp1251("windows-1251");
    QByteArray out;
    for (const QString &line : lines) {
        out += cp1251(line);
        out += "\r\n";
    }
    if (lossy)
        *lossy = cp1251.hasError();
    return out;
}

QString WithCsvExtension(const QString &fileName)
{
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix();
    QString base = fileName;
    if (!suffix.isEmpty() && fi.fileName() != QLatin1Char('.') + suffix)
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".csv");
}

TCsvExportResult ExportGraduatesToCsv(TJournal &journal, const QString &path, TCsvLayout layout,
                                      const TCsvProgress &progress)
{
    const TLumoCSVFilter filter;
    const TGraduateStore store(journal.ConnectionName());
    // Reopened, so every graduate of the journal goes out in the list's current order.
    journal.LoadList();
    TLumoZQuery &list = journal.ListQuery();
    const int total = list.RecordCount();
    QStringList lines;
    lines.reserve(total);
    TStudent graduate;
    for (int n = 1; n <= total; ++n) {
        list.SetRecNo(n);
        graduate.LoadFromDataSet(list);
        store.LoadRows(graduate.disciplines(), graduate);
        lines << filter.JoinFields(CsvFieldsOfGraduate(filter, graduate, layout));
        if (progress && (n % ProgressStep == 0 || n == total))
            progress(n, total);
    }

    TCsvExportResult result;
    result.Graduates = total;
    const QByteArray bytes = EncodeCsvLines(lines, &result.Lossy);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ELumoError(QStringLiteral("Не удалось записать файл «%1»: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    return result;
}

QString TCsvImportResult::Message() const
{
    if (Cancelled)
        return QStringLiteral("Импорт прерван. Импортировано выпускников: %1.").arg(Imported);
    if (StoppedAtLine > 0)
        return QStringLiteral("Импорт остановлен на строке %1: %2\nИмпортировано выпускников до неё: %3.")
            .arg(StoppedAtLine)
            .arg(Error)
            .arg(Imported);
    if (!Error.isEmpty())
        return Error;
    if (Lines == 0)
        return QStringLiteral("Файл пуст: выпускники не импортированы.");
    return QStringLiteral("Импортировано выпускников: %1.").arg(Imported);
}

TCsvImportResult ImportGraduatesFromCsv(const QString &connectionName, const QString &path, TCsvLayout layout,
                                        const TCsvProgress &progress)
{
    TCsvImportResult result;
    QStringList lines;
    result.Error = readCsvFile(path, lines);
    if (!result.Error.isEmpty())
        return result;
    result.Lines = int(lines.size());

    const TLumoCSVFilter filter;
    TLumoZQuery query(connectionName);
    try {
        // One transaction for the whole file keeps a large import fast; the graduates written
        // before a stop are committed all the same.
        TLumoTransaction transaction(query);
        for (int n = 1; n <= result.Lines; ++n) {
            try {
                TStudent graduate;
                GraduateFromCsvLine(filter, lines.at(n - 1), layout, graduate);
                fillDativeName(graduate);
                insertGraduate(query, graduate);
            } catch (const ELumoError &e) {
                result.StoppedAtLine = n;
                result.Error = e.message();
                break;
            } catch (const THalfGraduate &e) {
                // Left uncommitted, the transaction rolls back: nothing of the file stays.
                result.StoppedAtLine = n;
                result.Imported = 0;
                result.Error = e.message + QStringLiteral("\nВыпускники из файла не импортированы.");
                return result;
            }
            ++result.Imported;
            if (progress && (n % ProgressStep == 0 || n == result.Lines) && !progress(n, result.Lines)) {
                result.Cancelled = n < result.Lines;
                break;
            }
        }
        transaction.Commit();
    } catch (const ELumoError &e) {
        // The transaction could not begin or end: nothing of the file is in the journal.
        result.Imported = 0;
        result.StoppedAtLine = 0;
        result.Cancelled = false;
        result.Error = QStringLiteral("Выпускники не импортированы: %1").arg(e.message());
    }
    return result;
}
