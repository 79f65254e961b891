#pragma once

#include "common/LumoError.h"
#include "persistence/LumoDateTime.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TLumoObject;
class TLumoZQuery;

// Raised only by LoadFromJSON when the text is not JSON; the template loader tells the older
// ini format apart by it.
class LumoJSONException : public ELumoError
{
public:
    using ELumoError::ELumoError;
};

enum class TLumoPropertyKind { Integer, Boolean, Text, DateTime, Float };

// One property of one object, with its current value. A date-time value is a TDateTime
// variant, never a plain number.
struct TLumoProperty
{
    QString TypeName;
    QString Name;
    TLumoPropertyKind Kind = TLumoPropertyKind::Integer;
    QVariant Value;
};

// The declaration of one property: its getter returns the value as the kind's variant
// (int, bool, QString, TDateTime, double); its setter receives a variant already converted to
// that type and runs the class's own checks, throwing to refuse the value.
struct TLumoPropertyDef
{
    QString Name;
    TLumoPropertyKind Kind;
    std::function<QVariant(const TLumoObject &)> Get;
    std::function<void(TLumoObject &, const QVariant &)> Set;
};

// A class reference: the name, the ordered property list (the base class's first) and the
// constructor of one persistent class.
class TLumoClass
{
public:
    TLumoClass(const char *name, const TLumoClass *parent,
               std::function<std::unique_ptr<TLumoObject>()> create,
               std::vector<TLumoPropertyDef> ownProperties);
    TLumoClass(const TLumoClass &) = delete;
    TLumoClass &operator=(const TLumoClass &) = delete;

    QString Name() const { return m_name; }
    const TLumoClass *Parent() const { return m_parent; }
    std::unique_ptr<TLumoObject> Create() const { return m_create(); }
    int PropertyCount() const { return int(m_properties.size()); }
    const TLumoPropertyDef &Property(int index) const;
    // -1 when there is none.
    int IndexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

private:
    QString m_name;
    const TLumoClass *m_parent;
    std::function<std::unique_ptr<TLumoObject>()> m_create;
    std::vector<TLumoPropertyDef> m_properties;
};

// A persistent record. Each subclass declares its properties once in its TLumoClass; SQL
// texts, row loading, JSON, copying and resetting are all derived from that declaration.
class TLumoObject
{
public:
    TLumoObject() = default;
    virtual ~TLumoObject() = default;
    TLumoObject(const TLumoObject &) = delete;
    TLumoObject &operator=(const TLumoObject &) = delete;

    static const TLumoClass &StaticClass();
    virtual const TLumoClass &Class() const { return StaticClass(); }
    QString ClassName() const { return Class().Name(); }
    // A new object of this object's own class, with that class's defaults.
    std::unique_ptr<TLumoObject> NewInstance() const { return Class().Create(); }

    virtual bool IsCopied(int index) const;
    virtual bool IsColumn(int index) const;
    // "( col1, col2) values ( ?, ?)"; the id column is left out. The values to bind to the
    // placeholders come from GetSQLValues().
    // With rows > 1 the placeholder list is repeated, one per row: "(...) values ( ?, ?), ( ?, ?)".
    QString GetInsertSQL(int rows = 1) const;
    // " col1 = ?, col2 = ?"; the id column is left out.
    virtual QString GetUpdateSQL() const;
    // The stored values of the columns of both texts, in their order.
    QVariantList GetSQLValues() const;
    // The same values after those already in the list (a list reused row after row keeps its
    // memory).
    void AppendSQLValues(QVariantList &values) const;
    // From the query's current record; the first failure stops the load with "%s field %s".
    virtual void LoadFromDataSet(const TLumoZQuery &row);
    virtual QJsonObject SaveToJSONObject() const;
    virtual void LoadFromJSONObject(const QJsonObject &object);
    // Plain ASCII: every other character is written as \uXXXX.
    virtual QString SaveToJSON() const;
    // Throws LumoJSONException when the text is not JSON.
    virtual void LoadFromJSON(const QString &text);
    virtual void AssignCopied(const TLumoObject &source);
    virtual void Assign(const TLumoObject &source);
    virtual void Clear();

    int PropertyCount() const { return Class().PropertyCount(); }
    TLumoProperty GetProperty(int index) const;
    QString PropertyName(int index) const { return Class().Property(index).Name; }
    // Converts the value to the property's type and runs its setter; on an error the property
    // keeps its value and the error propagates.
    void SetPropertyValue(int index, const QVariant &value);
    int IndexOfProperty(const QString &name) const { return Class().IndexOf(name); }

    static int CheckMark(int value);

protected:
    void CheckSameClass(const TLumoObject &source) const;
};

// The value a property is stored as: dates as "yyyy-mm-dd" text, flags as 1 or 0, numbers as
// numbers, everything else as its text, exactly as it is.
QVariant SQLValue(const QVariant &value);
// "yyyy-MM-dd", as Qt::ISODate writes it, without Qt's cost of thousands of instructions a
// date (a batch writes several dates a graduate); empty for an invalid date.
QString LumoIsoDate(const QDate &date);

// Converts a variant the way SetPropertyValue does; throws ELumoError when it does not convert.
QVariant LumoConvertValue(TLumoPropertyKind kind, const QVariant &value);
// The text form of a value, as a text property stores it.
QString LumoValueText(const QVariant &value);
QString LumoTypeName(TLumoPropertyKind kind);

namespace LumoDetail {
template <class T> struct KindOf;
template <> struct KindOf<int> { static constexpr TLumoPropertyKind Value = TLumoPropertyKind::Integer; };
template <> struct KindOf<bool> { static constexpr TLumoPropertyKind Value = TLumoPropertyKind::Boolean; };
template <> struct KindOf<QString> { static constexpr TLumoPropertyKind Value = TLumoPropertyKind::Text; };
template <> struct KindOf<TDateTime> { static constexpr TLumoPropertyKind Value = TLumoPropertyKind::DateTime; };
template <> struct KindOf<double> { static constexpr TLumoPropertyKind Value = TLumoPropertyKind::Float; };
} // namespace LumoDetail

// A property stored straight in a member.
template <class C, class T>
TLumoPropertyDef LumoField(const char *name, T C::*member)
{
    return {QString::fromLatin1(name), LumoDetail::KindOf<T>::Value,
            [member](const TLumoObject &o) { return QVariant::fromValue(static_cast<const C &>(o).*member); },
            [member](TLumoObject &o, const QVariant &v) { static_cast<C &>(o).*member = v.value<T>(); }};
}

// A property with a setter of its own (for checks such as the mark range).
template <class C, class T, class A>
TLumoPropertyDef LumoProperty(const char *name, T (C::*getter)() const, void (C::*setter)(A))
{
    return {QString::fromLatin1(name), LumoDetail::KindOf<T>::Value,
            [getter](const TLumoObject &o) { return QVariant::fromValue((static_cast<const C &>(o).*getter)()); },
            [setter](TLumoObject &o, const QVariant &v) { (static_cast<C &>(o).*setter)(v.value<T>()); }};
}

template <class C>
std::unique_ptr<TLumoObject> LumoCreate()
{
    return std::make_unique<C>();
}
