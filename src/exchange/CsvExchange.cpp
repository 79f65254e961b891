/*
 * Turns graduates of the journal into CSV lines and back. A line holds the graduate's exchanged
 * properties in property order, then pairs of subject and mark, and the checks, the captions and
 * both directions of conversion count on that order. Export reopens the journal's list, makes
 * quoted fields of each row, joins and encodes them, and replaces the target file in one step.
 * Import reads, splits, checks and parses the whole file before it writes: one bad line keeps
 * everything out of the journal. Then it inserts the parsed graduates in one transaction, using
 * name and birth date to find those already present.
 */
#include "exchange/CsvExchange.h"

#include "common/LumoError.h"
#include "journal/Journal.h"
#include "journal/LumoQueryUnit.h"
#include "names/NameRules.h"
#include "persistence/GraduateStore.h"
#include "persistence/Student.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Progress is reported after this many graduates and once more at the last one: 60 graduates give
// calls at 25, 50 and 60.
constexpr int ProgressStep = 25;

// The number of fields the graduate's own properties take, id and registration number left out:
// where disciplines start.
int recordFieldCount(const TStudent &graduate)
{
    // The vector runs parallel to the class's properties and holds 1 for those that go into the
    // file, so the number of ones is the number of fields. The name counts as one field here even
    // when the file splits it in three.
    const std::vector<char> &exchanged = TLumoCSVFilter::ExchangedProperties(graduate.Class());
    return int(std::count(exchanged.begin(), exchanged.end(), 1));
}

// A graduate that comes without a dative name gets the declined full name. Without the rules
// the name stays empty, as the file gave it: the import itself does not depend on them.
void fillDativeName(TStudent &graduate)
{
    if (!graduate.dat_FIO().trimmed().isEmpty())
        return;
    // A failure to decline the name is dropped on purpose: letting it out would stop the import at
    // this graduate.
    try {
        graduate.Setdat_FIO(DativeName(graduate.FIO(), graduate.sex()));
    } catch (const ELumoError &) {
    }
}

// The lines of the file; an error text when it cannot be read or is not text.
QString readCsvFile(const QString &path, QStringList &lines, QList<int> *lineNumbers)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось открыть файл «%1»: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    // readAll reports no failure by itself and may return just the part read before it, so the
    // file's error state is checked before the bytes are used.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    // Text files never hold zero bytes; a binary file would import as rows of noise.
    if (bytes.contains('\0'))
        return QStringLiteral("Файл «%1» не является текстовым файлом CSV.").arg(QDir::toNativeSeparators(path));
    // Decoding comes before splitting, so line breaks and quotes are searched for in characters,
    // not in bytes of an unknown encoding. When lineNumbers is given, it runs parallel to lines.
    lines = SplitCsvLines(DecodeCsvBytes(bytes), lineNumbers);
    return QString();
}


const QString NameField = QStringLiteral("FIO");

QString propertyCaption(const QString &name)
{
    // A property missing from this table is shown under its own name, so a newly exchanged
    // property still gets a caption and the number of captions stays right.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("FIO"), QStringLiteral("ФИО")},
        {QStringLiteral("birth_date"), QStringLiteral("Дата рождения")},
        {QStringLiteral("diplom_sn"), QStringLiteral("Номер бланка")},
        {QStringLiteral("dat_FIO"), QStringLiteral("ФИО в дательном падеже")},
        {QStringLiteral("zakonchil_god"), QStringLiteral("Год окончания")},
        {QStringLiteral("vid_date"), QStringLiteral("Дата выдачи")},
        {QStringLiteral("diplom_otl"), QStringLiteral("С отличием")},
        {QStringLiteral("diplom_dublikat"), QStringLiteral("Дубликат")},
        {QStringLiteral("sex"), QStringLiteral("Пол")},
        {QStringLiteral("klass"), QStringLiteral("Класс")},
        {QStringLiteral("prikaz_date"), QStringLiteral("Дата приказа")},
        {QStringLiteral("prikaz_num_text"), QStringLiteral("Номер приказа")},
    };
    return captions.value(name, name);
}

// These three stand in for the single caption of the name in the split layout. The first one also
// marks a header row in IsCsvHeader.
const QStringList SplitNameCaptions = {QStringLiteral("Фамилия"), QStringLiteral("Имя"), QStringLiteral("Отчество")};

// Both ends are allowed: 1900 and 2100 pass, 1899 and 2101 do not.
bool plausibleYear(int year) { return year >= 1900 && year <= 2100; }

// The key a graduate is known by when a file is imported again.
QString duplicateKey(const TStudent &graduate)
{
    // Letter case and extra blanks do not tell graduates apart, but the birth date does. The
    // journal's rows and the file's lines must both get their keys here, or an import would no
    // longer recognise graduates it already has.
    return graduate.FIO().simplified().toCaseFolded() + QLatin1Char('|')
        + LumoIsoDate(graduate.birth_date().ToDate());
}

// The journal's graduates by their keys.
QMultiHash<QString, int> graduateKeys(const QString &connectionName, QHash<int, int> *regNumbers = nullptr)
{
    // A multi-hash, because the journal may hold several graduates with the same name and birth
    // date; replacing takes all of their ids.
    QMultiHash<QString, int> keys;
    TLumoZQuery q(connectionName);
    q.SetSQL(QStringLiteral("select * from students"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        TStudent graduate;
        graduate.LoadFromDataSet(q);
        keys.insert(duplicateKey(graduate), graduate.id());
        // Graduates without a positive number are left out, so a lookup by their id gives 0, which
        // the import reads as "no number".
        if (regNumbers && graduate.diplom_regnum() > 0)
            regNumbers->insert(graduate.id(), graduate.diplom_regnum());
    }
    return keys;
}

} // namespace

// Gives the captions in the order of the fields in a line. checkCsvFields also takes the number of
// a graduate's own fields from this list, as its size less the two closing captions, so exactly
// one subject and mark pair must stay at the end.
QStringList CsvHeaderFields(TCsvLayout layout)
{
    // An empty record is enough, since nothing but its property names is read.
    const TStudent record;
    QStringList fields;
    for (int i = 0; i < record.PropertyCount(); ++i) {
        const QString name = record.PropertyName(i);
        if (!TLumoCSVFilter::Exchanged(name))
            continue;
        if (name == NameField && layout == TCsvLayout::SplitNames)
            fields << SplitNameCaptions;
        else
            fields << propertyCaption(name);
    }
    return fields << QStringLiteral("Предмет") << QStringLiteral("Оценка");
}

// Looks at the first field alone and accepts the caption of either layout, whichever one the
// import was asked for. A header made for the other layout is thus still skipped and not checked
// as a graduate.
bool IsCsvHeader(const TLumoCSVFilter &filter, const QString &line)
{
    const QString first = filter.SplitLine(line).constFirst().trimmed();
    return first.compare(propertyCaption(NameField), Qt::CaseInsensitive) == 0
        || first.compare(SplitNameCaptions.first(), Qt::CaseInsensitive) == 0;
}

namespace {

// CheckCsvLine on a line already split; captions are CsvHeaderFields(layout).
QList<TCsvProblem> checkCsvFields(const QStringList &fields, int lineNumber, TCsvLayout layout,
                                  const QStringList &captions)
{
    QList<TCsvProblem> problems;
    auto bad = [&](const QString &field, const QString &value, const QString &reason) {
        problems << TCsvProblem{lineNumber, field, value, reason};
    };
    // A value longer than the journal keeps is named by its start, not shown whole.
    auto tooLong = [&](const QString &field, const QString &value, int limit) {
        // Returns true when a problem was added, so that the caller can leave out further checks
        // of the same value. The length in the message is that of the whole value, though 40
        // characters of it are shown.
        if (value.size() <= limit)
            return false;
        problems << TCsvProblem{lineNumber, field, value.left(40) + QStringLiteral("…"),
                                QStringLiteral("длиннее %1 знаков (%2)").arg(limit).arg(value.size())};
        return true;
    };
    // The last two captions belong to the subject and mark pair: 12 captions would mean 10 fields
    // of the graduate's own.
    const int own = int(captions.size()) - 2;
    // The loop below reads fields by position without testing the size, so a short line has to end
    // here. Its problem carries no field name, and CsvProblemsMessage then prints the reason
    // alone.
    if (fields.size() < own) {
        bad(QString(), QString(), QStringLiteral("полей %1, а нужно не меньше %2 (проверьте вид файла: ФИО в одном поле "
                                                 "или в разных)")
                                      .arg(fields.size())
                                      .arg(own));
        return problems;
    }
    const TLumoClass &record = TStudent::StaticClass();
    // i walks all properties while f walks the fields of the line, and f moves on for exchanged
    // properties alone. The two must not be mixed up: captions follow f, names and kinds follow i.
    int f = 0;
    const std::vector<char> &exchanged = TLumoCSVFilter::ExchangedProperties(record);
    for (int i = 0; i < record.PropertyCount(); ++i) {
        if (!exchanged[size_t(i)])
            continue;
        const QString &name = record.Property(i).Name;
        if (name == NameField) {
            // The split layout gives the name three fields. The first one must not be blank, while
            // a missing first name or patronymic passes. The length limit is applied to the joined
            // name, because the journal keeps it as one value.
            const int parts = layout == TCsvLayout::SplitNames ? 3 : 1;
            if (fields.at(f).trimmed().isEmpty())
                bad(captions.at(f), fields.at(f), QStringLiteral("пусто"));
            const QString whole = fields.mid(f, parts).join(QLatin1Char(' '));
            tooLong(parts == 1 ? captions.at(f) : QStringLiteral("ФИО"), whole, CsvFieldLimit(name));
            f += parts;
            continue;
        }
        const QString &value = fields.at(f);
        // The increment belongs to this line: the value above and the caption here must come from
        // the same position, and f must already point to the next field when the switch ends.
        const QString &caption = captions.at(f++);
        const QString trimmed = value.trimmed();
        // Blank dates, numbers and booleans pass as "not given". Values of the Float kind are not
        // checked.
        switch (record.Property(i).Kind) {
        case TLumoPropertyKind::DateTime: {
            if (trimmed.isEmpty())
                break;
            const QDate date = TLumoCSVFilter::ParseDate(value);
            if (!date.isValid())
                bad(caption, value, QStringLiteral("нет такой даты (нужно ДД.ММ.ГГГГ)"));
            else if (!plausibleYear(date.year()))
                bad(caption, value, QStringLiteral("год вне 1900–2100"));
            break;
        }
        case TLumoPropertyKind::Integer: {
            int n = 0;
            if (trimmed.isEmpty())
                break;
            // For the year of finishing, 0 passes the same way an empty field does; other whole
            // numbers must lie in the range.
            if (!TLumoCSVFilter::ParseInteger(value, n))
                bad(caption, value, QStringLiteral("не целое число"));
            else if (name == QLatin1String("zakonchil_god") && n != 0 && !plausibleYear(n))
                bad(caption, value, QStringLiteral("год вне 1900–2100"));
            break;
        }
        case TLumoPropertyKind::Boolean:
            if (!trimmed.isEmpty() && trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0
                && trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
                bad(caption, value, QStringLiteral("нужно True или False"));
            break;
        case TLumoPropertyKind::Text:
            // One problem is enough for an overlong value, so the check of its format is left out.
            if (tooLong(caption, value, CsvFieldLimit(name)))
                break;
            // The value is tested untrimmed, so 14 digits with a blank after them are reported.
            if (name == QLatin1String("diplom_sn") && !value.isEmpty()
                && (value.size() != 14 || !std::all_of(value.begin(), value.end(), [](QChar c) {
                        // A comparison with '0' and '9' is used because QChar::isDigit would also
                        // accept the digits of other scripts.
                        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                    })))
                bad(caption, value, QStringLiteral("нужно 14 цифр или пусто"));
            break;
        case TLumoPropertyKind::Float:
            break;
        }
    }
    // Subjects stand at own, own + 2 and so on, each with its mark one place further. With own =
    // 10 and 13 fields, 10 and 11 make a pair, while field 12 has no mark and is reported unless
    // it is blank.
    for (qsizetype i = own; i < fields.size(); i += 2) {
        // Empty cells, as a spreadsheet pads shorter rows with, hold no discipline.
        if (fields.at(i).trimmed().isEmpty() && (i + 1 == fields.size() || fields.at(i + 1).trimmed().isEmpty()))
            continue;
        if (i + 1 == fields.size()) {
            bad(QStringLiteral("Предмет"), fields.at(i), QStringLiteral("нет оценки"));
            break;
        }
        if (fields.at(i).trimmed().isEmpty())
            bad(QStringLiteral("Предмет"), fields.at(i), QStringLiteral("нет названия предмета"));
        tooLong(QStringLiteral("Предмет"), fields.at(i), CsvFieldLimit(QStringLiteral("name")));
        int mark = 0;
        // graduateFromCsvFields drops a pair that fails this same test without a word, so the two
        // ranges must change together, or marks would vanish from an import that reported success.
        if (!TLumoCSVFilter::ParseInteger(fields.at(i + 1), mark) || mark < 0 || mark > 29)
            bad(QStringLiteral("Оценка («%1»)").arg(fields.at(i)), fields.at(i + 1),
                QStringLiteral("нужен код оценки от 0 до 29"));
    }
    return problems;
}

} // namespace

QList<TCsvProblem> CheckCsvLine(const TLumoCSVFilter &filter, const QString &line, int lineNumber, TCsvLayout layout)
{
    // Splits the line and builds the captions on every call. The import loop goes to
    // checkCsvFields directly, since it needs the split fields again and builds the captions once.
    return checkCsvFields(filter.SplitLine(line), lineNumber, layout, CsvHeaderFields(layout));
}

QString CsvProblemsMessage(const QList<TCsvProblem> &problems)
{
    constexpr int Shown = 20;
    QSet<int> lines;
    for (const TCsvProblem &p : problems)
        lines.insert(p.Line);
    QString text = QStringLiteral("Файл не импортирован: ошибок %1 в строках: %2. В журнал ничего не добавлено.\n"
                                  "Исправьте файл и повторите импорт.\n")
                       .arg(problems.size())
                       .arg(lines.size());
    // Long lists are cut to keep the message readable: of 23 problems 20 are listed and the
    // closing line speaks of 3 more.
    for (int i = 0; i < problems.size() && i < Shown; ++i) {
        const TCsvProblem &p = problems.at(i);
        text += QStringLiteral("\nСтрока %1").arg(p.Line);
        // The field and the value go in through one call of arg, which fills both places at once.
        // In two calls, a "%2" inside the field's text would be taken for a place to fill.
        if (!p.Field.isEmpty())
            text += QStringLiteral(", поле «%1»: «%2»")
                        .arg(p.Field, p.Value.size() > 60 ? p.Value.left(60) + QStringLiteral("…") : p.Value);
        text += QStringLiteral(" — ") + p.Reason;
    }
    if (problems.size() > Shown)
        text += QStringLiteral("\n… и ещё ошибок: %1.").arg(problems.size() - Shown);
    return text;
}

QStringList CsvFieldsOfGraduate(const TLumoCSVFilter &filter, const TStudent &graduate, TCsvLayout layout)
{
    // The fields come back ready to be joined. What this function adds itself has to pass through
    // QuoteField, as JoinFields gets the list as it is.
    QStringList fields = filter.RecordToFields(graduate);
    if (layout == TCsvLayout::SplitNames && !fields.isEmpty()) {
        // The name is split before quoting, so a separator inside it cannot cut a word. Words
        // after the first two stay in the patronymic («Эльдар оглы»): none is dropped.
        QStringList words = graduate.FIO().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The words from the third on become one field: "A B C D" gives "A", "B" and "C D".
        if (words.size() > 3)
            words = QStringList{words.at(0), words.at(1), words.mid(2).join(QLatin1Char(' '))};
        // A shorter name is filled up with empty fields, or the fields after it would move to the
        // left and be read as other properties.
        while (words.size() < 3)
            words << QString();
        // The name is the first field of the record, so its words take places 0, 1 and 2 and the
        // rest moves on by two.
        fields[0] = filter.QuoteField(words.at(0));
        fields.insert(1, filter.QuoteField(words.at(1)));
        fields.insert(2, filter.QuoteField(words.at(2)));
    }
    // The disciplines are found by position when the file is read, so a graduate with fewer fields
    // is padded up to the place where they start. The split layout moves that place by two.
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

namespace {

// GraduateFromCsvLine on a line already split.
void graduateFromCsvFields(const TLumoCSVFilter &filter, QStringList fields, TCsvLayout layout, TStudent &graduate)
{
    if (layout == TCsvLayout::SplitNames) {
        if (fields.size() < 3)
            throw ELumoError(QStringLiteral("в строке меньше трёх полей (фамилия, имя, отчество)"));
        // Empty parts are left out, so a name without a patronymic gets no trailing blank.
        QStringList parts;
        for (int i = 0; i < 3; ++i)
            if (!fields.at(i).isEmpty())
                parts << fields.at(i);
        // After this the line has the shape of the one-field layout, so FieldsToRecord and
        // recordFieldCount below work for both layouts without knowing which one it was.
        fields[0] = parts.join(QLatin1Char(' '));
        fields.remove(1, 2);
    }
    filter.FieldsToRecord(graduate, fields);
    TLumoObjectList &disciplines = graduate.disciplines();
    // A last field without a partner is not read as a discipline.
    for (qsizetype i = recordFieldCount(graduate); i + 1 < fields.size(); i += 2) {
        int mark = 0;
        if (!TLumoCSVFilter::ParseInteger(fields.at(i + 1), mark) || mark < 0 || mark > 29)
            continue; // not a mark number: the pair is dropped, the line still imports
        auto discipline = std::make_unique<TDiscipline>();
        discipline->Setname(fields.at(i));
        discipline->Setball(mark);
        // The graduate's list takes over ownership of the discipline.
        disciplines.Append(std::move(discipline));
    }
}

} // namespace

void GraduateFromCsvLine(const TLumoCSVFilter &filter, const QString &line, TCsvLayout layout, TStudent &graduate)
{
    graduateFromCsvFields(filter, filter.SplitLine(line), layout, graduate);
}

// Finds the encoding by trying from the surest sign to the weakest: a byte order mark, then plain
// ASCII, then valid UTF-8, and Windows-1251 for the rest. The order matters, as Windows-1251 has
// no mark of its own to test for.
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
    // ASCII bytes mean the same characters in all the encodings considered, so the cheapest
    // decoding will do.
    if (ascii)
        return QString::fromLatin1(bytes);
    // Checked before decoding: a Windows-1251 file fails at its first letter instead of being
    // decoded whole as UTF-8 first.
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    // An example of what ends up here: "Пр" in Windows-1251 is CF F0. CF opens a two-byte sequence
    // in UTF-8, but F0 cannot continue it, so the bytes are not valid UTF-8.
    QStringDecoder cp1251("windows-1251");
    return cp1251(bytes);
}

// Cuts the text into records, which may be longer than a line: breaks inside a properly closed
// quoted field belong to its value. firstLines gets the number, from 1, of the line where each
// record starts, so messages point to the right place in the file.
QStringList SplitCsvLines(const QString &text, QList<int> *firstLines)
{
    // A value spread over more lines than this is taken for a stray quote instead.
    constexpr int MaxBreaksInValue = 20;
    const QChar quote = QLatin1Char('"'), sep = TLumoCSVFilter().Separator();
    const QChar cr = QLatin1Char('\r'), lf = QLatin1Char('\n');
    const qsizetype n = text.size();
    QStringList lines;
    if (firstLines)
        firstLines->clear();
    // start is where the current record begins and i the place being read. line counts the lines
    // of the file passed so far, and startLine keeps the count for the record's beginning.
    qsizetype start = 0, i = 0;
    int line = 1, startLine = 1;
    bool fieldStart = true;
    while (i < n) {
        const QChar c = text.at(i);
        // A quote opens a field nowhere but at its start; in the middle of a value it is an
        // ordinary character.
        if (fieldStart && c == quote) {
            fieldStart = false;
            // The length of the run decides. Two quotes are an empty quoted field and open
            // nothing; three are an opening quote followed by an escaped one.
            qsizetype run = 0;
            while (i + run < n && text.at(i + run) == quote)
                ++run;
            // As TLumoCSVFilter::SplitLine reads a field: an odd run of quotes opens it.
            if (run % 2 == 1) {
                qsizetype j = i + run;
                int breaks = 0;
                bool closed = false;
                // The scan looks ahead without moving i, so it can be given up. It ends at the
                // closing quote, at the end of the text or after break 21, which also keeps a
                // stray quote from making it run through a large file.
                while (j < n && breaks <= MaxBreaksInValue) {
                    const QChar d = text.at(j);
                    if (d == quote) {
                        // A doubled quote inside the value stands for one quote character and does
                        // not close it.
                        if (j + 1 < n && text.at(j + 1) == quote) {
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    // A CR with an LF after it is passed over and the LF counted, so a CR LF pair
                    // makes one break.
                    if (d == lf || (d == cr && !(j + 1 < n && text.at(j + 1) == lf)))
                        ++breaks;
                    ++j;
                }
                if (closed) {
                    i = j;
                    line += breaks;
                    continue;
                }
            }
            // Nothing was opened, or the field never closed: just the quotes are passed, and the
            // breaks after them end records as usual.
            i += run;
            continue;
        }
        if (c == cr || c == lf) {
            lines << text.mid(start, i - start);
            if (firstLines)
                *firstLines << startLine;
            // CR, LF and CR LF each end a record once. Without this step the LF of a pair would
            // give an extra empty line and shift the numbers after it.
            if (c == cr && i + 1 < n && text.at(i + 1) == lf)
                ++i;
            start = ++i;
            startLine = ++line;
            fieldStart = true;
            continue;
        }
        // Reading is at the start of a field right after a separator, as it is at the start of a
        // record.
        fieldStart = c == sep;
        ++i;
    }
    // Text after the last break is a record too; a file that ends with a break gets no empty one
    // added.
    if (start < n) {
        lines << text.mid(start);
        if (firstLines)
            *firstLines << startLine;
    }
    return lines;
}

bool IsEmptyCsvLine(const TLumoCSVFilter &filter, const QString &line)
{
    const QChar sep = filter.Separator(), quote = QLatin1Char('"');
    // An empty line counts as well, since all_of is true for no characters. Quotes are included
    // because a spreadsheet may write empty cells as a pair of them.
    return std::all_of(line.begin(), line.end(), [&](QChar c) { return c == sep || c == quote || c.isSpace(); });
}

int CsvFieldLimit(const QString &)
{
    // The width the journal declares its names with; no text on a blank comes near it, and a
    // longer value is a damaged file, not a graduate.
    return 255;
}

QByteArray EncodeCsvLines(const QStringList &lines, bool *lossy)
{
    // One encoder serves all lines, so its error state at the end tells whether any character of
    // the file was lost. A new encoder for each line would forget the earlier ones.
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
    // "list.txt" and "list.csv" both give "list.csv". A name that is nothing but a dot and a
    // suffix, such as ".data", is kept whole and becomes ".data.csv"; cutting it would leave no
    // name.
    if (!suffix.isEmpty() && fi.fileName() != QLatin1Char('.') + suffix)
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".csv");
}

TCsvExportResult ExportGraduatesToCsv(TJournal &journal, const QString &path, TCsvLayout layout,
                                      bool header, const TCsvProgress &progress, bool safeFormulas)
{
    TLumoCSVFilter filter;
    filter.SetSafeFormulas(safeFormulas);
    // The list query holds the graduates' own rows; their disciplines are loaded through this
    // store for one graduate at a time.
    const TGraduateStore store(journal.ConnectionName());
    // Reopened, so every graduate of the journal goes out in the list's current order.
    journal.LoadList();
    TLumoZQuery &list = journal.ListQuery();
    const int total = list.RecordCount();
    QStringList lines;
    lines.reserve(total + 1);
    if (header) {
        QStringList captions;
        // The captions are quoted like values, so a separator in one could not shift the header
        // against the columns.
        for (const QString &caption : CsvHeaderFields(layout))
            captions << filter.QuoteField(caption);
        lines << filter.JoinFields(captions);
    }
    TStudent graduate;
    for (int n = 1; n <= total; ++n) {
        // Record numbers start at 1, hence the bounds of the loop.
        list.SetRecNo(n);
        graduate.LoadFromDataSet(list);
        store.LoadRows(graduate.disciplines(), graduate);
        lines << filter.JoinFields(CsvFieldsOfGraduate(filter, graduate, layout));
        // The callback's answer is not used here: unlike the import, the export cannot be
        // cancelled through it.
        if (progress && (n % ProgressStep == 0 || n == total))
            progress(n, total);
    }

    TCsvExportResult result;
    result.Graduates = total;
    // The whole file is built in memory before the target is opened, so an error while reading the
    // journal leaves an existing file alone.
    const QByteArray bytes = EncodeCsvLines(lines, &result.Lossy);
    // QSaveFile writes to a temporary file and puts it in place of the target at commit. If
    // opening, writing or committing fails, the previous file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ELumoError(QStringLiteral("Не удалось записать файл «%1»: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    return result;
}

QString TCsvImportResult::Message() const
{
    // The order of the tests matters, because several members can be set together. A stop at a
    // line also fills Error, so StoppedAtLine is tested first; otherwise the line number and the
    // count of graduates would be lost from the message.
    if (!Problems.isEmpty())
        return CsvProblemsMessage(Problems);
    if (Cancelled)
        return QStringLiteral("Импорт прерван. Импортировано выпускников: %1.").arg(Imported);
    if (StoppedAtLine > 0)
        return QStringLiteral("Импорт остановлен на строке %1: %2\nИмпортировано выпускников до неё: %3.")
            .arg(StoppedAtLine)
            .arg(Error)
            .arg(Imported);
    if (!Error.isEmpty())
        return Error;
    // Lines counts graduates' lines, so a file with just a header or blank lines is reported as
    // empty too.
    if (Lines == 0)
        return QStringLiteral("Файл пуст: выпускники не импортированы.");
    QString text = QStringLiteral("Импортировано выпускников: %1.").arg(Imported);
    if (Replaced > 0)
        text += QStringLiteral("\nИз них заменили прежние записи журнала: %1.").arg(Replaced);
    if (Skipped > 0)
        text += QStringLiteral("\nПропущено выпускников, которые уже есть в журнале: %1.").arg(Skipped);
    return text;
}

namespace {

// A graduate's line, split and read once for both the check and the import.
struct TParsedLine
{
    // The line in the file where the record starts, not its place among the parsed ones.
    int Number = 0;
    std::unique_ptr<TStudent> Graduate;
    QString Key;   // duplicateKey of the graduate
    QString Error; // the line could not be read into a graduate
};

// ReadCsvForImport that also hands out the graduates read, when the file has no problems.
TCsvFile readCsv(const QString &connectionName, const QString &path, TCsvLayout layout,
                 std::vector<TParsedLine> &parsed)
{
    TCsvFile file;
    QStringList lines;
    QList<int> numbers;
    // From here on lines and numbers run in parallel: numbers.at(i) is the file line of
    // lines.at(i).
    file.Error = readCsvFile(path, lines, &numbers);
    if (!file.Error.isEmpty())
        return file;
    const TLumoCSVFilter filter;
    const QStringList captions = CsvHeaderFields(layout);
    parsed.reserve(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        // A header is looked for only until the first graduate's line, good or bad, has been met.
        // After that a line beginning with the same caption is checked as data.
        const QString &line = lines.at(i);
        const int n = numbers.at(i);
        // Blank lines and lines of bare separators, as spreadsheets leave, hold no graduate.
        if (IsEmptyCsvLine(filter, line) || (file.Lines.isEmpty() && file.Problems.isEmpty() && IsCsvHeader(filter, line)))
            continue;
        const QStringList fields = filter.SplitLine(line);
        file.Problems << checkCsvFields(fields, n, layout, captions);
        // Bad lines are listed as well, so Lines and parsed match one to one only in a file
        // without problems. The import relies on that match when it takes parsed[k - 1].
        file.Lines << qMakePair(n, line);
        // After the first bad line nothing of the file is imported: no graduate is needed.
        if (!file.Problems.isEmpty())
            continue;
        TParsedLine &p = parsed.emplace_back();
        p.Number = n;
        p.Graduate = std::make_unique<TStudent>();
        // The error is kept with its line and the loop goes on, because a later line may still
        // have problems, and those are reported in preference to it.
        try {
            graduateFromCsvFields(filter, fields, layout, *p.Graduate);
            p.Key = duplicateKey(*p.Graduate);
        } catch (const ELumoError &e) {
            p.Error = e.message();
        }
    }
    if (!file.Problems.isEmpty()) {
        // The graduates read before the first bad line are thrown away, so a caller cannot import
        // part of a faulty file.
        parsed.clear();
        return file;
    }
    try {
        // The count covers lines whose graduate is in the journal already; lines that repeat each
        // other inside the file do not add to it.
        const QMultiHash<QString, int> keys = graduateKeys(connectionName);
        for (const TParsedLine &p : parsed) {
            if (!p.Error.isEmpty()) {
                file.Error = p.Error;
                break;
            }
            if (keys.contains(p.Key))
                ++file.Duplicates;
        }
    } catch (const ELumoError &e) {
        file.Error = e.message();
    }
    return file;
}

} // namespace

TCsvFile ReadCsvForImport(const QString &connectionName, const QString &path, TCsvLayout layout)
{
    // The graduates are read for the checks and the count of duplicates and then dropped. Nothing
    // is written to the journal, so this can be run before asking how to treat duplicates.
    std::vector<TParsedLine> parsed;
    return readCsv(connectionName, path, layout, parsed);
}

TCsvImportResult ImportGraduatesFromCsv(const QString &connectionName, const QString &path, TCsvLayout layout,
                                        TCsvDuplicates duplicates, const TCsvProgress &progress)
{
    TCsvImportResult result;
    std::vector<TParsedLine> parsed;
    // The file is read again here and does not rely on an earlier ReadCsvForImport, as it may have
    // changed since.
    const TCsvFile file = readCsv(connectionName, path, layout, parsed);
    result.Error = file.Error;
    result.Problems = file.Problems;
    if (!result.Error.isEmpty() || !result.Problems.isEmpty())
        return result;
    result.Lines = int(file.Lines.size());

    try {
        QHash<int, int> regNumbers;
        // The keys are taken before the first insert and graduates of this file are not added to
        // them. Two equal lines in the file therefore do not count as duplicates of each other.
        QMultiHash<QString, int> keys = graduateKeys(connectionName, &regNumbers);
        // One transaction for the whole file keeps a large import fast; the graduates written
        // before a stop are committed all the same.
        TGraduateBatch batch{TGraduateStore(connectionName)};
        for (int k = 1; k <= result.Lines; ++k) {
            // Every line read into a graduate: readCsv reports one that did not as the file's error.
            TParsedLine &line = parsed[size_t(k - 1)];
            const int n = line.Number;
            bool skipped = false;
            try {
                TStudent &graduate = *line.Graduate;
                const QString &key = line.Key;
                skipped = keys.contains(key) && duplicates == TCsvDuplicates::Skip;
                // Stays empty unless the mode is Replace, and then may hold several ids. The new
                // graduate takes the first register number above 0 among them: with none for one
                // and 57 for the other, it gets 57.
                QList<int> replaced;
                if (duplicates == TCsvDuplicates::Replace)
                    replaced = keys.values(key);
                // The replaced graduate's register line may be printed already: it stays.
                for (const int id : std::as_const(replaced))
                    if (graduate.diplom_regnum() == 0)
                        graduate.Setdiplom_regnum(regNumbers.value(id));
                if (!skipped) {
                    // Done after the skip decision, so no name is declined for a graduate that
                    // will not be stored.
                    fillDativeName(graduate);
                    // The graduates it replaces go out with it or not at all.
                    batch.Insert(graduate, replaced);
                }
                if (!replaced.isEmpty()) {
                    // The ids went out with this insert. If the key stayed, a later line with the
                    // same key would ask to replace graduates that are no longer there.
                    keys.remove(key);
                    // Counts lines that replaced something, not the records removed: a graduate
                    // that takes the place of two adds 1, so the number never exceeds the
                    // graduates inserted.
                    ++result.Replaced;
                }
            } catch (const ELumoError &e) {
                result.StoppedAtLine = n;
                result.Error = e.message();
                // Two kinds of failure part here. If the batch is still usable, the loop ends and
                // the commit below keeps the graduates before this line; if it is broken, they are
                // lost as well and the count must say so.
                if (batch.Broken()) {
                    // Left uncommitted, the transaction rolls back: nothing of the file stays.
                    result.Imported = 0;
                    result.Error += QStringLiteral("\nВыпускники из файла не импортированы.");
                    return result;
                }
                break;
            }
            ++(skipped ? result.Skipped : result.Imported);
            if (progress && (k % ProgressStep == 0 || k == result.Lines) && !progress(k, result.Lines)) {
                // A refusal at the last line comes too late to stop anything, so the import counts
                // as complete. With 60 lines, a refusal at 25 ends it as cancelled, and the 25
                // lines done so far are still committed.
                result.Cancelled = k < result.Lines;
                break;
            }
        }
        // Reached after a normal end, a cancel and a stop at a line alike.
        batch.Commit();
    } catch (const ELumoError &e) {
        // The transaction could not begin or end: nothing of the file is in the journal.
        result.Imported = 0;
        // The counts and marks describe work that was rolled back. Message tests Cancelled and
        // StoppedAtLine before Error, so leaving them set would hide this error behind a report of
        // graduates imported.
        result.Skipped = 0;
        result.Replaced = 0;
        result.StoppedAtLine = 0;
        result.Cancelled = false;
        result.Error = QStringLiteral("Выпускники не импортированы: %1").arg(e.message());
    }
    return result;
}
