/*
 * Reads and validates the JSON profile that describes the sheet: its name, the length of a series,
 * the documents by class and the columns, whose values mix plain text with field names in
 * brackets. FindFile only locates a profile, Load reads the file and Parse interprets its bytes.
 * Load and Parse return an empty string on success and a message for the user otherwise. A profile
 * that fails to parse leaves the object as it was.
 */
#include "exchange/FrdoProfile.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

const QString TFrdoProfile::FileName = QStringLiteral("ФРДО.json");

// A new field has to be added both here and in FrdoValues. Missing here, it makes Parse refuse the
// profiles that use it; missing there, it is exported as empty text.
const QStringList &TFrdoProfile::FieldNames()
{
    static const QStringList names = {
        QStringLiteral("Название_документа"), QStringLiteral("Вид_документа"),
        QStringLiteral("Уровень_образования"), QStringLiteral("Статус_документа"),
        QStringLiteral("Серия_документа"),    QStringLiteral("Номер_документа"),
        QStringLiteral("Дата_выдачи"),        QStringLiteral("Регистрационный_номер"),
        QStringLiteral("Фамилия"),            QStringLiteral("Имя"),
        QStringLiteral("Отчество"),           QStringLiteral("Дата_рождения"),
        QStringLiteral("Пол"),                QStringLiteral("СНИЛС"),
        QStringLiteral("Гражданство"),        QStringLiteral("Год_окончания"),
        QStringLiteral("Класс"),              QStringLiteral("Оригинал_название"),
        QStringLiteral("Оригинал_серия"),     QStringLiteral("Оригинал_номер"),
        QStringLiteral("Оригинал_рег_номер"), QStringLiteral("Оригинал_дата_выдачи"),
        QStringLiteral("Оригинал_фамилия"),   QStringLiteral("Оригинал_имя"),
        QStringLiteral("Оригинал_отчество")};
    return names;
}

namespace {

// A missing key and a value that is not a string both come back empty, so callers need only one
// test.
QString text(const QJsonObject &o, const char *key) { return o.value(QString::fromUtf8(key)).toString(); }

} // namespace

QString TFrdoProfile::Parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        return QStringLiteral("это не JSON (%1, знак %2)").arg(error.errorString()).arg(error.offset);
    if (!doc.isObject())
        return QStringLiteral("ожидался объект JSON");
    const QJsonObject root = doc.object();

    // Everything is gathered in p and copied over this object at the very end, so an early return
    // cannot leave a half-read profile.
    TFrdoProfile p;
    p.sheet = text(root, "Лист").trimmed();
    if (p.sheet.isEmpty())
        p.sheet = QStringLiteral("Лист1");
    // A spreadsheet refuses such sheet names.
    if (p.sheet.size() > 31 || p.sheet.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
        return QStringLiteral("название листа «%1» длиннее 31 знака или содержит []:*?/\\").arg(p.sheet);
    const QJsonValue series = root.value(QStringLiteral("Знаков серии"));
    // Without the key the default length stays. A fraction or a number in quotes makes toInt
    // return -1 and is refused like any value out of range. The upper limit equals the 14 digits
    // the checks demand of a whole number.
    if (!series.isUndefined()) {
        const int n = series.toInt(-1);
        if (n < 0 || n > 14)
            return QStringLiteral("«Знаков серии» — число от 0 до 14");
        p.seriesLength = n;
    }

    const QJsonObject documents = root.value(QStringLiteral("Документы")).toObject();
    // Keys must be bare numbers: «11» is accepted, «11 класс» is not. With no «Документы» at all
    // the loop does nothing and the profile still loads; the checks then report the class for each
    // graduate.
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        bool ok = false;
        const int klass = it.key().toInt(&ok);
        if (!ok)
            return QStringLiteral("в «Документы» ключ «%1» — не номер класса").arg(it.key());
        const QJsonObject d = it.value().toObject();
        TFrdoDocument doc;
        doc.name = text(d, "Название");
        doc.kind = text(d, "Вид");
        doc.kindWithHonours = text(d, "Вид с отличием");
        // A profile that names no separate kind for honours uses the ordinary one for both.
        if (doc.kindWithHonours.isEmpty())
            doc.kindWithHonours = doc.kind;
        doc.level = text(d, "Уровень");
        p.documents.insert(klass, doc);
    }

    const QJsonValue columns = root.value(QStringLiteral("Столбцы"));
    if (!columns.isArray() || columns.toArray().isEmpty())
        return QStringLiteral("нет списка «Столбцы»");
    static const QRegularExpression field(QStringLiteral("\\[([^\\]]*)\\]"));
    const QJsonArray list = columns.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject c = list.at(i).toObject();
        TFrdoColumn column{text(c, "Заголовок").trimmed(), text(c, "Значение")};
        // An entry that is not an object also ends up here, because its title reads as empty. The
        // message counts columns from 1.
        if (column.title.isEmpty())
            return QStringLiteral("у столбца %1 нет заголовка").arg(i + 1);
        // The pattern and the trimming match those of FrdoRow, so a misspelt field is refused at
        // loading and does not turn into a silent blank in the sheet. A value without brackets is
        // constant text and passes.
        for (auto m = field.globalMatch(column.value); m.hasNext();) {
            const QString name = m.next().captured(1).trimmed();
            if (!FieldNames().contains(name))
                return QStringLiteral("столбец «%1»: нет поля [%2]").arg(column.title, name);
        }
        p.columns << column;
    }
    *this = p;
    return QString();
}

QString TFrdoProfile::Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось прочитать профиль выгрузки «%1»: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // At most 1048576 bytes are read. A longer file is cut off there, and its JSON will then
    // normally fail to parse.
    const QString error = Parse(file.read(1024 * 1024));
    if (!error.isEmpty())
        return QStringLiteral("Профиль выгрузки «%1» неверен: %2").arg(QDir::toNativeSeparators(path), error);
    return QString();
}

QString TFrdoProfile::FindFile()
{
    // The user's folder comes first, so a copy there wins over the one beside the application. A
    // broken copy still wins: only existence is tested here, and the error appears on loading.
    // Both folder strings must end with a slash, as none is added.
    for (const QString &folder : {AppPaths::UserDataFolder(), AppPaths::ApplicationFolder()}) {
        const QString path = folder + QStringLiteral("Templates/") + FileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
