#pragma once

#include "report/expression/FrExpressionAst.h"
#include "report/expression/FrExpressionFormat.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

// Runs syntax trees: expressions in the report's lookup order, script code in Pascal's. Internal.
// The work is spread over FrExpressionInterp.cpp (runs, statements, routines), FrExpressionEval.cpp
// (expressions), FrExpressionOperators.cpp and FrExpressionFunctions.cpp (built-ins).
namespace fr::detail {

inline bool isObject(const QVariant &v) { return v.userType() == qMetaTypeId<FrObjectRef>(); }
inline bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }
inline bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// The constants every template may use (colours, font styles, alignments, crLf, pi); key in lower case.
bool builtinConstant(const QString &key, QVariant &out);

struct RunError
{
    QString message;
    int line = 0;
    bool fatal = false; // the step limit: `except` does not catch it
};

struct Variable
{
    QVariant value;
    bool isArray = false;
    int low = 0;
    QVector<QVariant> items;
};

class Interpreter
{
public:
    Interpreter();

    void setContext(FrExprContext *ctx);
    void setFormatSettings(const FrFormatSettings *settings); // null: the locale's, read per run
    void setUnit(std::shared_ptr<ScriptUnit> unit); // resets the globals
    const ScriptUnit *unit() const { return m_unit.get(); }

    FrExprContext *context() const { return m_ctx; }

    // Steps allowed over all runs since the unit was set: a handler called per record must not
    // multiply the per-run limit by the number of records.
    void setTotalLimit(qint64 steps) { m_totalLimit = steps; }
    // Longest text a script may build; a doubling loop would otherwise take gigabytes.
    static constexpr qsizetype MaxTextLength = 16 * 1024 * 1024;
    // Characters of built text that cost one step: a loop of big texts is bounded in time and
    // memory like any other loop, not only by its number of statements.
    static constexpr qint64 TextPerStep = 64;

    // Scope of one run from outside. The outermost one starts the step count anew, so that
    // nested evaluations (a report variable read inside a loop) cannot lift the limit.
    class Run
    {
    public:
        Run(Interpreter &interp, qint64 stepLimit);
        ~Run() { --m_interp.m_active; }
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        Interpreter &m_interp;
    };

    // These throw RunError.
    QVariant evaluate(const Node &expression);
    QVariant calc(const Node &at, const QString &text); // Report.Calc
    void runMain();
    QVariant call(const Routine &routine, const QVariantList &args);

    bool global(const QString &name, QVariant &out) const;
    // The context's names, then the script's variables.
    bool reportLookup(const QString &name, QVariant &out);
    void setGlobal(const QString &name, const QVariant &value);

private:
    enum class Flow { Normal, Break, Continue, Exit };

    struct PushedFrame;
    struct Frame
    {
        QHash<QString, Variable> locals; // lower-case names
        const Routine *routine = nullptr;
        bool script = false;             // Pascal's lookup order (script code) or the report's
        QVector<QPair<QString, QString>> withObjects; // object and property path of each `with`
    };

    // A place a chain of names denotes: a plain value, or a property of a report object.
    struct Place
    {
        bool isProperty = false;
        QString object;
        QString path;
        QVariant value;
    };

    FrExprContext &ctx();
    void check(); // turns the context's failure into a RunError
    [[noreturn]] void fail(const Node &at, const QString &message);
    void step(const Node &at);
    // A text about to be built: refused past MaxTextLength, and its length charged as steps
    // (built: false for a text that is only passed on, not copied).
    void checkLength(const Node &at, qint64 length, bool built = true);

    Flow exec(const Node &n);
    Flow execBlock(const Node &n);
    QVariant eval(const Node &n);
    Place resolve(const Node &n);
    bool withPart(const Node &n, Place &p);
    QVariant readPlace(const Node &n, const Place &p);
    void assign(const Node &target, const QVariant &value);
    void invoke(const Node &n);

    QVariant name(const Node &n);
    QVariant reference(const Node &n);
    Variable *variable(const QString &lowerName);
    bool constant(const QString &lowerName, QVariant &out) const;
    bool clock(const Node &at, const QString &lowerName, QVariant &out); // Date, Time, Now

    QVariant callNode(const Node &n);
    QVariant callRoutine(const Node &at, const Routine &r, const QVector<std::shared_ptr<Node>> &argNodes);
    QVariant runRoutine(const Node *at, const Routine &r, const QVariantList &args, QVariantList *byRefOut);
    bool builtin(const Node &call, const QString &lowerName, QVariant &out);
    QVariant objectMethod(const Node &at, const QString &object, const QString &method, const QVariantList &args);
    QVariant aggregate(const Node &n);

    QVariant binary(const Node &n);
    QVariant unary(const Node &n);
    int compare(const Node &at, const QVariant &a, const QVariant &b);
    static bool equal(const QVariant &a, const QVariant &b);

    FrExprContext *m_ctx = nullptr;
    std::shared_ptr<ScriptUnit> m_unit;
    QHash<QString, Variable> m_globals; // lower-case names
    QHash<QString, QVariant> m_kept;    // Set() values the context did not take
    QVector<Frame *> m_frames;                 // frames live on the C++ stack of the calls
    QHash<QString, NodePtr> m_calcCache;      // Report.Calc texts
    qint64 m_steps = 0;
    qint64 m_limit = 1000000;
    qint64 m_totalSteps = 0;
    qint64 m_totalLimit = 10000000;
    int m_depth = 0;
    int m_active = 0; // runs under way
    int m_line = 0; // line of the statement running, for errors raised by the context
    const FrFormatSettings *m_fs = nullptr;
    const FrFormatSettings *m_fixedFs = nullptr; // see setFormatSettings
};

} // namespace fr::detail
