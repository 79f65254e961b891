#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace fr {

// A report object as a value in expressions and scripts (`Sender`, `Memo1`, `TfrxMemoView(Sender)`).
struct FrObjectRef
{
    QString name;
    bool operator==(const FrObjectRef &o) const { return name == o.name; }
};

// One aggregate call as written in a template: `SUM(<DS."F">*2, MasterData1, 2)`, `COUNT(MasterData1)`.
// The preparation collects these before it runs (FrExpression::aggregates) and accumulates them.
struct FrAggregateCall
{
    QString function;   // "SUM", "AVG", "MIN", "MAX" or "COUNT"
    QString expression; // argument text as written; empty for COUNT
    QString band;       // data band named in the call; empty: the data band the footer belongs to
    int flags = 0;      // 1: count invisible bands too, 2: running total (never reset)

    bool operator==(const FrAggregateCall &o) const
    {
        return function == o.function && expression == o.expression && band == o.band && flags == o.flags;
    }
};
size_t qHash(const FrAggregateCall &call, size_t seed = 0);

// What the evaluator asks of the report being prepared. The preparation implements it.
// Every lookup returns true when it answered. Names arrive as written in the template; Pascal
// is case-insensitive, so implementations should match object and variable names that way.
//
// A name is resolved in this order: data-set field (resolveField, only for `DS."F"` forms),
// then resolveName (system variable, then the application's value callback, then the report's
// variables, whose values are expressions the implementation evaluates itself), then the
// script's variables (held by FrScript). Inside script code a script's own variables come first.
//
// To stop an evaluation with an error (e.g. the application's callback refused a value), call
// fail() and return; the evaluator then ends with that message.
class FrExprContext
{
public:
    virtual ~FrExprContext();

    // `DS."Field"`, `<DS."Field">`, `<DS.Field>`. False when there is no such data set.
    virtual bool resolveField(const QString &dataSet, const QString &field, QVariant &out);
    // A bare name or `<Name>`: system variables (Page, Page#, TotalPages#, Line, Line#, Date,
    // Time), then the application's value callback, then report variables. A bracket text that
    // is more than one name ("My Var", "IIF(…)") is offered whole first, as the format resolves
    // it; answer false for what is not a name of yours.
    virtual bool resolveName(const QString &name, QVariant &out);
    // Current value of an aggregate; the preparation accumulates it while bands print.
    virtual bool aggregate(const FrAggregateCall &call, QVariant &out);

    // Report objects (memos, bands, pictures, dialog controls) for scripts and `[Edit1.Text]`.
    virtual bool hasObject(const QString &name);
    // property is a dotted path below the object: "Visible", "Text", "Font.Size", "Frame.Typ".
    virtual bool getProperty(const QString &object, const QString &property, QVariant &out);
    virtual bool setProperty(const QString &object, const QString &property, const QVariant &value);
    // `Picture1.LoadFromFile(x)`, `ComboBox1.Items.Add(x)`: method is the dotted path after the
    // object. False when unsupported; the script then stops with a warning.
    virtual bool callMethod(const QString &object, const QString &method, const QVariantList &args,
                            QVariant &out);

    // `Set('x', v)` and `Report.Variables['x'] := v`. A string value is an expression text, as
    // the format stores variable values. False: the script keeps the value itself.
    virtual bool setVariable(const QString &name, const QVariant &value);
    // `ShowMessage(x)` of a script: a message for whoever runs the report.
    virtual void showMessage(const QString &text);

    void fail(const QString &message) { m_error = message; m_failed = true; }
    bool failed() const { return m_failed; }
    // Returns the pending error and clears it.
    QString takeError();

private:
    QString m_error;
    bool m_failed = false;
};

} // namespace fr

Q_DECLARE_METATYPE(fr::FrObjectRef)
