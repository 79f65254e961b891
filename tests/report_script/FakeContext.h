/*
 * Answers the evaluator's questions from in-memory tables, so expression tests need no report or
 * data source. A test fills the tables, usually with fill(), and hands the context to FrExpression
 * or FrScript, which call back into the overrides. An override returns false for "not known here"
 * and true for "answered"; a refused value is answered too, with true and a call to fail(). A
 * report variable holding text is evaluated through this same context, so its nested questions
 * land in the same log.
 */
#pragma once

#include "report/expression/FrExpression.h"
#include "report/expression/FrScript.h"

#include <QDate>
#include <QHash>
#include <QStringList>

// A report as the evaluator sees it: data-set fields, system variables, the application's
// callback and report variables (expressions), resolved in the documented order, plus objects
// with properties. Every question is logged so tests can check what was asked.
class FakeContext : public fr::FrExprContext
{
public:
    QHash<QString, QVariant> fields;     // "DS.Field"
    // A listed set counts as known even when it has no entry in fields.
    QStringList dataSets;
    QHash<QString, QVariant> system;     // Page, Page#, Line#, Date …
    QHash<QString, QVariant> application;
    QHash<QString, QVariant> variables;  // a string is an expression text
    QHash<QString, QVariantMap> objects; // lower-case object name → property path → value
    // Written as "object.method" and compared without regard to case.
    QStringList methods;                 // object.method calls that succeed
    QHash<fr::FrAggregateCall, QVariant> aggregates;
    // Filled before the lookup, so calls that have no value are recorded as well.
    QList<fr::FrAggregateCall> aggregateRequests;
    QString failingName;                 // the application refuses it, as with a bad setting
    // Field and name questions are logged before the lookup, so unanswered ones appear too; a
    // method call is logged only once accepted.
    QStringList log;
    // Not owned. While null, report variables are evaluated by FrExpression alone.
    fr::FrScript *script = nullptr;      // report variables see the script, as in a preparation

    bool resolveField(const QString &dataSet, const QString &field, QVariant &out) override
    {
        log << QStringLiteral("field %1.%2").arg(dataSet, field);
        // False lets the evaluator go on and ask for the whole reference as a name.
        if (!dataSets.contains(dataSet))
            return false;
        // A field missing from a known set gives an invalid QVariant but still counts as resolved,
        // as with Empty."F".
        out = fields.value(dataSet + QLatin1Char('.') + field);
        return true;
    }

    bool resolveName(const QString &name, QVariant &out) override
    {
        log << QStringLiteral("name %1").arg(name);
        // The order of these tests is the precedence: "Page" is in both tables and gives 2 from
        // system, never "application page".
        if (system.contains(name)) {
            out = system.value(name);
            return true;
        }
        // failingName is empty by default, so without the second test an empty name would be
        // refused.
        if (name == failingName && !name.isEmpty()) {
            fail(QStringLiteral("«» не является целым числом"));
            // True, because the name is known and only its value is refused; false would make it
            // an unknown name, which evaluates to empty.
            return true;
        }
        if (application.contains(name)) {
            out = application.value(name);
            return true;
        }
        if (variables.contains(name)) {
            QVariant v = variables.value(name);
            // Only text is treated as an expression; a number or date is returned as stored.
            if (v.typeId() != QMetaType::QString) {
                out = v;
                return true;
            }
            QString error;
            // Both branches come back to this context for the names inside. Cyc1 and Cyc2
            // therefore call each other until the evaluator's nesting limit stops them.
            bool ok = script ? script->evaluate(v.toString(), out, &error)
                             : fr::FrExpression::evaluate(v.toString(), *this, out, &error);
            if (!ok)
                fail(error);
            return true;
        }
        return false;
    }

    bool aggregate(const fr::FrAggregateCall &call, QVariant &out) override
    {
        aggregateRequests << call;
        // False leaves the default to the evaluator.
        if (!aggregates.contains(call))
            return false;
        out = aggregates.value(call);
        return true;
    }

    bool hasObject(const QString &name) override { return objects.contains(name.toLower()); }

    bool getProperty(const QString &object, const QString &property, QVariant &out) override
    {
        auto it = objects.constFind(object.toLower());
        // Object names ignore case through toLower(); property names must match exactly.
        if (it == objects.constEnd() || !it->contains(property))
            return false;
        out = it->value(property);
        return true;
    }

    bool setProperty(const QString &object, const QString &property, const QVariant &value) override
    {
        auto it = objects.find(object.toLower());
        // Names beginning with "Foo" give tests a property that cannot be set; any other is
        // created if absent.
        if (it == objects.end() || property.startsWith(QLatin1String("Foo")))
            return false;
        it->insert(property, value);
        return true;
    }

    bool callMethod(const QString &object, const QString &method, const QVariantList &args, QVariant &out) override
    {
        QString key = object + QLatin1Char('.') + method;
        if (!methods.contains(key, Qt::CaseInsensitive))
            return false;
        QStringList parts;
        for (const QVariant &a : args)
            parts << a.toString();
        log << QStringLiteral("call %1(%2)").arg(key, parts.join(QLatin1Char(',')));
        // An accepted call returns no value, like a procedure.
        out = QVariant();
        return true;
    }

    bool setVariable(const QString &name, const QVariant &value) override
    {
        // Stored as is, so a string set here is read back as an expression.
        variables.insert(name, value);
        return true;
    }

    // Reads a value back without touching the log; a missing object or property gives an invalid
    // QVariant.
    QVariant property(const QString &object, const QString &path) const
    {
        return objects.value(object.toLower()).value(path);
    }

    // A report with one of everything, shared by the tables.
    static void fill(FakeContext &c)
    {
        c.dataSets = {QStringLiteral("DS"), QStringLiteral("Дисциплины"), QStringLiteral("Empty")};
        c.fields.insert(QStringLiteral("DS.Qty"), 4);
        c.fields.insert(QStringLiteral("DS.Price"), 2.5);
        c.fields.insert(QStringLiteral("DS.Name with space"), QStringLiteral("x"));
        c.fields.insert(QStringLiteral("DS.Order"), QStringLiteral("from field"));
        c.fields.insert(QStringLiteral("Дисциплины.Оценка"), QStringLiteral("отлично"));
        c.system.insert(QStringLiteral("Page"), 2);
        c.system.insert(QStringLiteral("Page#"), 3);
        c.system.insert(QStringLiteral("Line#"), 5);
        c.system.insert(QStringLiteral("Date"), QDate(2012, 6, 5));
        c.application.insert(QStringLiteral("Page"), QStringLiteral("application page"));
        c.application.insert(QStringLiteral("Дата_выдачи"), QStringLiteral("05 июня 2012"));
        c.application.insert(QStringLiteral("Clash"), QStringLiteral("from application"));
        // The inner quotes make the text a string literal; without them it would be parsed as
        // names.
        c.variables.insert(QStringLiteral("Clash"), QStringLiteral("'from variable'"));
        c.variables.insert(QStringLiteral("Текст"), QStringLiteral("'Текст'"));
        c.variables.insert(QStringLiteral("DocDate"), QStringLiteral("EncodeDate(2019,06,12)"));
        c.variables.insert(QStringLiteral("Cyc1"), QStringLiteral("<Cyc2>"));
        c.variables.insert(QStringLiteral("Cyc2"), QStringLiteral("<Cyc1>"));
        c.variables.insert(QStringLiteral("Broken"), QStringLiteral("1 +"));
        c.variables.insert(QStringLiteral("My Var"), QStringLiteral("'spaced'"));
        // Also readable as A minus B, so it is found only if the whole text is looked up as a name
        // first.
        c.variables.insert(QStringLiteral("A-B"), QStringLiteral("'dashed'"));
        c.objects.insert(QStringLiteral("edit1"), {{QStringLiteral("Text"), QStringLiteral("Привет")}});
        c.objects.insert(QStringLiteral("memo1"), {{QStringLiteral("Visible"), true}, {QStringLiteral("Text"), QString()}});
        c.failingName = QStringLiteral("DiscZLW");
    }
};
