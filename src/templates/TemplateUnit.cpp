#include "templates/TemplateUnit.h"

#include "common/AppPaths.h"
#include "common/LumoError.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

const QLatin1String TemplateExtension(".dtmpl");

QString nativePath(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

// The older files wrote dates in the short date format of Windows, perhaps with a time.
TDateTime parseLegacyDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    QDate date = QLocale().toDate(datePart, QLocale::ShortFormat);
    for (const char *format : {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd"}) {
        if (date.isValid())
            break;
        date = QDate::fromString(datePart, QLatin1String(format));
        if (date.isValid() && date.year() < 1930 && qstrcmp(format, "d.M.yy") == 0)
            date = date.addYears(100);
    }
    if (!date.isValid())
        throw ELumoError(QStringLiteral("'%1' is not a valid date").arg(text));
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timePart, QStringLiteral("H:mm"));
        if (!time.isValid())
            throw ELumoError(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    return TDateTime::FromDateTime(QDateTime(date, time));
}

// A value of the older file as the property's kind takes it: flags were written as 0 and 1.
QVariant legacyValue(TLumoPropertyKind kind, const QString &text)
{
    switch (kind) {
    case TLumoPropertyKind::DateTime:
        return QVariant::fromValue(parseLegacyDateTime(text));
    case TLumoPropertyKind::Boolean: {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (ok)
            return n != 0;
        return text;
    }
    default:
        return text;
    }
}

// "DiscCount" and the like: the number of rows, 0 when missing or not a number.
int legacyRowCount(const TSettings &settings, const QString &key)
{
    bool ok = false;
    const int count = settings.Value(key).trimmed().toInt(&ok);
    if (!ok || count <= 0)
        return 0;
    if (count > TTemplateLoader::MaxLegacyRows)
        throw ELumoError(QStringLiteral("недопустимое число строк %1=%2").arg(key).arg(count));
    return count;
}

// No real template comes near these; a damaged or hostile file beyond them would hang the card.
constexpr int MaxTemplateRows = 1000;
constexpr int MaxTemplateText = 10000;
constexpr qint64 MaxTemplateFileSize = 16 * 1024 * 1024;

[[noreturn]] void refuseTemplate(const QString &why)
{
    throw ELumoError(QStringLiteral("Недопустимый шаблон: %1").arg(why));
}

void checkTexts(const TLumoObject &object)
{
    for (int i = 0; i < object.PropertyCount(); ++i) {
        const TLumoProperty p = object.GetProperty(i);
        if (p.Kind == TLumoPropertyKind::Text && p.Value.toString().size() > MaxTemplateText)
            refuseTemplate(QStringLiteral("значение %1 длиннее %2 знаков").arg(p.Name).arg(MaxTemplateText));
    }
}

void checkRows(const TLumoObjectList &list, const QString &what)
{
    if (list.Count() > MaxTemplateRows)
        refuseTemplate(QStringLiteral("%1: %2 строк, допустимо не более %3").arg(what).arg(list.Count()).arg(MaxTemplateRows));
    for (int k = 0; k < list.Count(); ++k)
        checkTexts(*list.Item(k));
}

void checkTemplateBounds(const TStudent &record)
{
    checkTexts(record);
    checkRows(record.disciplines(), QStringLiteral("дисциплины"));
    checkRows(record.notes(), QStringLiteral("дополнительные сведения"));
    checkRows(record.markslist(), QStringLiteral("оценки"));
}

} // namespace

QString TemplateFolder(const TSettings &appSettings)
{
    QString folder = QDir::fromNativeSeparators(appSettings.Value(QStringLiteral("templatepath")));
    if (QDir::isRelativePath(folder))
        folder = AppPaths::ApplicationFolder() + folder;
    return AppPaths::WithSlash(folder);
}

QString TemplateBaseName(const QString &name)
{
    QString base = name;
    base.remove(QLatin1Char('\\'));
    base.remove(QLatin1Char('/'));
    bool onlyDots = true;
    for (const QChar c : std::as_const(base))
        if (c != QLatin1Char('.'))
            onlyDots = false;
    if (onlyDots)
        throw ELumoError(QStringLiteral("Недопустимое имя шаблона"));
    return base;
}

QString TemplateFileName(const QString &folder, const QString &name)
{
    return AppPaths::WithSlash(folder) + TemplateBaseName(name) + TemplateExtension;
}

QString NewTemplateName(const QString &folder)
{
    QString name = QStringLiteral("Новый шаблон");
    for (int k = 1; QFile::exists(TemplateFileName(folder, name)); ++k)
        name = QStringLiteral("Новый шаблон %1").arg(k);
    return name;
}

QString CopyTemplateName(const QString &folder, const QString &name)
{
    QString copy = QStringLiteral("Копия %1").arg(name);
    for (int k = 1; QFile::exists(TemplateFileName(folder, copy)); ++k)
        copy = QStringLiteral("Копия (%1) %2").arg(k).arg(name);
    return copy;
}

void WriteTemplateFile(const QString &fileName, const TStudent &record)
{
    QString text = record.SaveToJSON();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QByteArray data = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    // A template is written whole or not at all.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw ELumoError(QStringLiteral("Не удалось записать файл шаблона %1: %2")
                             .arg(nativePath(fileName), file.errorString()));
}

void ClearGraduateFields(TStudent &record)
{
    const TDateTime today = TDateTime::FromDate(QDate::currentDate());
    record.SetFIO(QString());
    record.Setdiplom_sn(QString());
    record.Setklass(QString());
    record.Setprikaz_num_text(QString());
    record.Setbirth_date(today);
    record.Setvid_date(today);
    record.Setprikaz_date(today);
    record.Setdiplom_otl(false);
    record.Setdiplom_dublikat(false);
}

void LoadLegacyMarks(TStudent &record, const TSettings &settings)
{
    TLumoMarksList &marks = record.markslist();
    marks.Clear();
    for (int code = 2; code <= 9; ++code) {
        const QString value = settings.Value(QStringLiteral("m%1").arg(code));
        const int blank = value.indexOf(QLatin1Char(' '));
        marks.AddMark(code, blank < 0 ? value : value.mid(blank + 1).trimmed());
    }
}

void LoadLegacySettings(TStudent &record, const TSettings &settings)
{
    for (int i = 0; i < record.PropertyCount(); ++i) {
        const TLumoPropertyKind kind = record.Class().Property(i).Kind;
        try {
            record.SetPropertyValue(i, legacyValue(kind, settings.Value(record.PropertyName(i))));
        } catch (const ELumoError &) {
            // The property keeps its value.
        }
    }

    TLumoObjectList &disciplines = record.disciplines();
    disciplines.Clear();
    const int discCount = legacyRowCount(settings, QStringLiteral("DiscCount"));
    for (int n = 1; n <= discCount; ++n) {
        auto discipline = std::make_unique<TDiscipline>();
        discipline->Setname(settings.Value(QStringLiteral("Disc_%1_1").arg(n)));
        bool ok = false;
        const int ball = settings.Value(QStringLiteral("Disc_%1_4").arg(n)).trimmed().toInt(&ok);
        if (ok && ball >= 0 && ball <= 29)
            discipline->Setball(ball);
        disciplines.Append(std::move(discipline));
    }

    TLumoObjectList &notes = record.notes();
    notes.Clear();
    const int noteCount = legacyRowCount(settings, QStringLiteral("PrimCount"));
    for (int n = 1; n <= noteCount; ++n) {
        auto note = std::make_unique<TNote>();
        note->Setnote(settings.Value(QStringLiteral("Prim_%1_1").arg(n)));
        notes.Append(std::move(note));
    }
}

TSettings LegacyKeyMap(const QString &sqlIniFile)
{
    TSettings sql;
    sql.LoadFromIni(sqlIniFile, QStringLiteral("main"));
    TSettings map;
    for (int i = 0; i < sql.Count(); ++i)
        map.SetValue(sql.Name(i), sql.ValueAt(i).mid(1));
    return map;
}

void TTemplateLoader::Load(const QString &fileName, TStudent &target) const
{
    QFile file(fileName);
    if (!file.exists())
        throw ELumoError(QStringLiteral("Файл шаблона %1 не найден").arg(nativePath(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw ELumoError(QStringLiteral("Не удалось открыть файл шаблона %1: %2")
                             .arg(nativePath(fileName), file.errorString()));
    if (file.size() > MaxTemplateFileSize)
        throw ELumoError(QStringLiteral("Ошибка в шаблоне %1: Недопустимый шаблон: файл больше %2 МБ")
                             .arg(nativePath(fileName)).arg(MaxTemplateFileSize / (1024 * 1024)));
    QByteArray data = file.readAll();
    file.close();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    try {
        TStudent temp;
        try {
            temp.LoadFromJSON(QString::fromUtf8(data));
        } catch (const LumoJSONException &) {
            loadLegacy(fileName, target);
            return;
        }
        checkTemplateBounds(temp);
        target.Clear();
        target.AssignWithLists(temp);
    } catch (const ELumoError &e) {
        throw ELumoError(QStringLiteral("Ошибка в шаблоне %1: %2").arg(nativePath(fileName), e.message()));
    }
}

void TTemplateLoader::loadLegacy(const QString &fileName, TStudent &target) const
{
    TSettings older;
    older.LoadFromIni(fileName, QStringLiteral("student"));
    // Text that is neither JSON nor an ini file with a "student" section is no template:
    // converting it would give an empty one in silence.
    if (older.Count() == 0)
        throw ELumoError(QStringLiteral("файл не является шаблоном (ни JSON, ни прежний формат)"));

    const QString backup = fileName + QStringLiteral(".back");
    QFile::remove(backup);
    QFile::copy(fileName, backup); // a backup that cannot be written does not stop the conversion

    TStudent ownWork;
    TStudent &work = m_work ? *m_work : ownWork;
    ClearGraduateFields(work);
    LoadLegacyMarks(work, older);

    TSettings converted = older;
    TSettings::MergeMapped(older, converted, false,
                           LegacyKeyMap(AppPaths::ApplicationFolder() + QStringLiteral("sql.ini")));
    LoadLegacySettings(work, converted);

    TStudent temp;
    temp.AssignWithLists(work);
    checkTemplateBounds(temp);
    target.AssignWithLists(temp);
}
