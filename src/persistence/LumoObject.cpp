#include "persistence/LumoObject.h"

#include "journal/LumoQueryUnit.h"
#include "persistence/LumoJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

TLumoClass::TLumoClass(const char *name, const TLumoClass *parent,
                       std::function<std::unique_ptr<TLumoObject>()> create,
                       std::vector<TLumoPropertyDef> ownProperties)
    : m_name(QString::fromLatin1(name)), m_parent(parent), m_create(std::move(create))
{
    if (parent)
        for (int i = 0; i < parent->PropertyCount(); ++i)
            m_properties.push_back(parent->Property(i));
    for (TLumoPropertyDef &p : ownProperties)
        m_properties.push_back(std::move(p));
}

const TLumoPropertyDef &TLumoClass::Property(int index) const
{
    if (index < 0 || index >= PropertyCount())
        throw ELumoError(QStringLiteral("Property index out of bounds (%1)").arg(index));
    return m_properties[size_t(index)];
}

int TLumoClass::IndexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < PropertyCount(); ++i)
        if (m_properties[size_t(i)].Name.compare(name, cs) == 0)
            return i;
    return -1;
}

// ---- value conversions

namespace {

bool isDateTime(const QVariant &v)
{
    return v.userType() == qMetaTypeId<TDateTime>();
}

bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

QString variantTypeName(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("Null");
    if (isDateTime(v) || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return QStringLiteral("Date");
    if (v.typeId() == QMetaType::Bool)
        return QStringLiteral("Boolean");
    if (isWholeNumber(v))
        return QStringLiteral("Integer");
    if (isFloat(v))
        return QStringLiteral("Double");
    if (isText(v))
        return QStringLiteral("String");
    return QString::fromLatin1(v.typeName());
}

[[noreturn]] void cannotConvert(const QVariant &v, TLumoPropertyKind kind)
{
    throw ELumoError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                         .arg(variantTypeName(v), LumoTypeName(kind)));
}

// Numeric text with a point or the locale's decimal separator.
bool textToDouble(const QString &text, double &out)
{
    const QString t = text.trimmed();
    bool ok = false;
    out = QLocale::c().toDouble(t, &ok);
    if (!ok)
        out = QLocale().toDouble(t, &ok);
    return ok && std::isfinite(out);
}

TDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return TDateTime();
    if (isDateTime(v))
        return v.value<TDateTime>();
    if (v.typeId() == QMetaType::QDate)
        return TDateTime::FromDate(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return TDateTime::FromDateTime(v.toDateTime());
    if (isWholeNumber(v) || isFloat(v))
        return TDateTime(v.toDouble());
    if (isText(v)) {
        const QString t = v.toString().trimmed();
        QDate d = QLocale().toDate(t, QLocale::ShortFormat);
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        if (d.isValid())
            return TDateTime::FromDate(d);
        throw ELumoError(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
    }
    cannotConvert(v, TLumoPropertyKind::DateTime);
}

int toInteger(const QVariant &v)
{
    double d = 0;
    if (isWholeNumber(v)) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        throw ELumoError(QStringLiteral("Integer value out of range: %1").arg(v.toString()));
    }
    if (isFloat(v) || isDateTime(v)) {
        d = isDateTime(v) ? v.value<TDateTime>().Value() : v.toDouble();
    } else if (isText(v)) {
        const QString t = v.toString().trimmed();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return toInteger(QVariant(n));
        if (!textToDouble(t, d))
            throw ELumoError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    } else {
        cannotConvert(v, TLumoPropertyKind::Integer);
    }
    d = std::trunc(d);
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw ELumoError(QStringLiteral("Integer value out of range: %1").arg(v.toString()));
    return int(d);
}

bool toBoolean(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isWholeNumber(v) || isFloat(v)) {
        const double d = v.toDouble();
        if (d == 0 || d == 1)
            return d == 1;
    } else if (isText(v)) {
        const QString t = v.toString();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        throw ELumoError(QStringLiteral("'%1' is not a valid boolean value").arg(t));
    }
    cannotConvert(v, TLumoPropertyKind::Boolean);
}

double toFloat(const QVariant &v)
{
    if (isWholeNumber(v) || isFloat(v))
        return v.toDouble();
    if (isDateTime(v))
        return v.value<TDateTime>().Value();
    if (isText(v)) {
        double d = 0;
        if (textToDouble(v.toString(), d))
            return d;
        throw ELumoError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    }
    cannotConvert(v, TLumoPropertyKind::Float);
}

} // namespace

QString LumoTypeName(TLumoPropertyKind kind)
{
    switch (kind) {
    case TLumoPropertyKind::Integer: return QStringLiteral("Integer");
    case TLumoPropertyKind::Boolean: return QStringLiteral("Boolean");
    case TLumoPropertyKind::Text: return QStringLiteral("string");
    case TLumoPropertyKind::DateTime: return QStringLiteral("TDateTime");
    case TLumoPropertyKind::Float: return QStringLiteral("Double");
    }
    return QString();
}

QString LumoValueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (isDateTime(v) || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        // Date and time apart: a local QDateTime would move a time inside a clock change.
        const TDateTime dt = isDateTime(v) ? v.value<TDateTime>()
            : v.typeId() == QMetaType::QDate ? TDateTime::FromDate(v.toDate())
                                             : TDateTime::FromDateTime(v.toDateTime());
        QString text = QLocale().toString(dt.ToDate(), QLocale::ShortFormat);
        if (dt.HasTime())
            text += dt.TimeOfDay().toString(QStringLiteral(" HH:mm:ss"));
        return text;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isFloat(v))
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString();
}

QVariant LumoConvertValue(TLumoPropertyKind kind, const QVariant &value)
{
    switch (kind) {
    case TLumoPropertyKind::Integer: return QVariant(toInteger(value));
    case TLumoPropertyKind::Boolean: return QVariant(toBoolean(value));
    case TLumoPropertyKind::Text: return QVariant(LumoValueText(value));
    case TLumoPropertyKind::DateTime: return QVariant::fromValue(toDateTime(value));
    case TLumoPropertyKind::Float: return QVariant(toFloat(value));
    }
    return value;
}

QString LumoIsoDate(const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 0 || year > 9999)
        return date.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10), u'-',
                               char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'-',
                               char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QVariant SQLValue(const QVariant &value)
{
    // The common kinds first, without a conversion through the meta-type system: a batch
    // insert takes this for every value of every row.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value;
    case QMetaType::LongLong:
        return value;
    case QMetaType::Int:
        return qlonglong(*static_cast<const int *>(value.constData()));
    default:
        break;
    }
    QDate date;
    if (isDateTime(value))
        date = value.value<TDateTime>().ToDate();
    else if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    // The ISO form for the years it has; Qt's own pattern past them.
    if (date.isValid() && date.year() >= 0 && date.year() <= 9999)
        return LumoIsoDate(date);
    if (date.isValid())
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::Bool)
        return qlonglong(value.toBool() ? 1 : 0);
    if (isWholeNumber(value))
        return value.toLongLong();
    if (isFloat(value))
        return value.toDouble();
    return LumoValueText(value);
}

// ---- TLumoObject

const TLumoClass &TLumoObject::StaticClass()
{
    static const TLumoClass cls("TLumoObject", nullptr, &LumoCreate<TLumoObject>, {});
    return cls;
}

bool TLumoObject::IsCopied(int) const
{
    return true;
}

bool TLumoObject::IsColumn(int) const
{
    return true;
}

namespace {
const QLatin1String IdName("id");
}

QString TLumoObject::GetInsertSQL(int rows) const
{
    QStringList columns, values;
    for (int i = 0; i < PropertyCount(); ++i) {
        if (PropertyName(i) == IdName)
            continue;
        columns << QLatin1Char(' ') + PropertyName(i);
        values << QStringLiteral(" ?");
    }
    const QString row = QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList tuples;
    for (int r = 0; r < std::max(rows, 1); ++r)
        tuples << row;
    return QLatin1Char('(') + columns.join(QLatin1Char(',')) + QLatin1String(") values ")
        + tuples.join(QLatin1String(", "));
}

QString TLumoObject::GetUpdateSQL() const
{
    QStringList pieces;
    for (int i = 0; i < PropertyCount(); ++i) {
        if (PropertyName(i) == IdName)
            continue;
        pieces << QStringLiteral(" %1 = ?").arg(PropertyName(i));
    }
    return pieces.join(QLatin1Char(','));
}

QVariantList TLumoObject::GetSQLValues() const
{
    QVariantList values;
    AppendSQLValues(values);
    return values;
}

void TLumoObject::AppendSQLValues(QVariantList &values) const
{
    const TLumoClass &cls = Class();
    const int count = cls.PropertyCount();
    values.reserve(values.size() + count);
    for (int i = 0; i < count; ++i) {
        const TLumoPropertyDef &def = cls.Property(i);
        if (def.Name != IdName)
            values.append(SQLValue(def.Get(*this)));
    }
}

void TLumoObject::LoadFromDataSet(const TLumoZQuery &row)
{
    std::unique_ptr<TLumoObject> defaults;
    for (int i = 0; i < PropertyCount(); ++i) {
        const QString name = PropertyName(i);
        try {
            QVariant value = row.FieldValue(name);
            // A NULL or a value of another type (journals edited by other tools) reads as the
            // property's default, so that the record can still be opened and repaired.
            const TLumoPropertyKind kind = Class().Property(i).Kind;
            bool sound = !value.isNull() || kind == TLumoPropertyKind::Text;
            if (sound) {
                try {
                    LumoConvertValue(kind, value);
                } catch (const ELumoError &) {
                    sound = false;
                }
            }
            if (!sound) {
                if (!defaults)
                    defaults = NewInstance();
                value = defaults->GetProperty(i).Value;
            }
            SetPropertyValue(i, value);
        } catch (const ELumoError &e) {
            throw ELumoError(QStringLiteral("%1 field %2").arg(e.message(), name));
        }
    }
}

QJsonObject TLumoObject::SaveToJSONObject() const
{
    QJsonObject object;
    for (int i = 0; i < PropertyCount(); ++i) {
        const TLumoProperty p = GetProperty(i);
        switch (p.Kind) {
        case TLumoPropertyKind::Integer: object.insert(p.Name, p.Value.toInt()); break;
        case TLumoPropertyKind::Boolean: object.insert(p.Name, p.Value.toBool()); break;
        case TLumoPropertyKind::Text: object.insert(p.Name, p.Value.toString()); break;
        case TLumoPropertyKind::DateTime:
            object.insert(p.Name, FormatStoredDateTime(p.Value.value<TDateTime>()));
            break;
        case TLumoPropertyKind::Float: object.insert(p.Name, p.Value.toDouble()); break;
        }
    }
    return object;
}

namespace {

// A member as the property's kind reads it; a missing member gives 0, false or empty text.
QVariant jsonMemberValue(const QJsonValue &m, TLumoPropertyKind kind)
{
    switch (kind) {
    case TLumoPropertyKind::Boolean:
        if (m.isBool())
            return m.toBool();
        if (m.isDouble())
            return m.toDouble() != 0;
        if (m.isString())
            return m.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return false;
    case TLumoPropertyKind::Integer:
    case TLumoPropertyKind::Float: {
        if (m.isDouble())
            return m.toDouble();
        if (m.isBool())
            return m.toBool() ? 1 : 0;
        double d = 0;
        if (m.isString() && textToDouble(m.toString(), d))
            return d;
        return 0;
    }
    case TLumoPropertyKind::Text:
        if (m.isString())
            return m.toString();
        if (m.isDouble())
            return QString::number(m.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (m.isBool())
            return m.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return QString();
    case TLumoPropertyKind::DateTime:
        return QVariant::fromValue(ParseStoredDateTime(m.toString(), true, TDateTime::Now()));
    }
    return QVariant();
}

} // namespace

void TLumoObject::LoadFromJSONObject(const QJsonObject &object)
{
    for (int i = 0; i < PropertyCount(); ++i) {
        const TLumoPropertyDef &def = Class().Property(i);
        SetPropertyValue(i, jsonMemberValue(object.value(def.Name), def.Kind));
    }
}

QString TLumoObject::SaveToJSON() const
{
    return LumoJsonText(SaveToJSONObject());
}

void TLumoObject::LoadFromJSON(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (doc.isNull())
        throw LumoJSONException(QStringLiteral("Error Load %1 from json").arg(ClassName()));
    LoadFromJSONObject(doc.object());
}

void TLumoObject::CheckSameClass(const TLumoObject &source) const
{
    if (&source.Class() != &Class())
        throw ELumoError(QStringLiteral("Objects must be instances of the same class: %1 and %2")
                             .arg(ClassName(), source.ClassName()));
}

void TLumoObject::AssignCopied(const TLumoObject &source)
{
    CheckSameClass(source);
    for (int i = 0; i < PropertyCount(); ++i)
        if (IsCopied(i))
            SetPropertyValue(i, source.GetProperty(i).Value);
}

void TLumoObject::Assign(const TLumoObject &source)
{
    CheckSameClass(source);
    for (int i = 0; i < PropertyCount(); ++i)
        SetPropertyValue(i, source.GetProperty(i).Value);
}

void TLumoObject::Clear()
{
    const std::unique_ptr<TLumoObject> fresh = NewInstance();
    Assign(*fresh);
}

TLumoProperty TLumoObject::GetProperty(int index) const
{
    const TLumoPropertyDef &def = Class().Property(index);
    return TLumoProperty{LumoTypeName(def.Kind), def.Name, def.Kind, def.Get(*this)};
}

void TLumoObject::SetPropertyValue(int index, const QVariant &value)
{
    const TLumoPropertyDef &def = Class().Property(index);
    def.Set(*this, LumoConvertValue(def.Kind, value));
}

int TLumoObject::CheckMark(int value)
{
    if (value > 29)
        throw ELumoError(QStringLiteral("Value too high"));
    if (value < 0)
        throw ELumoError(QStringLiteral("Value too low"));
    return value;
}
