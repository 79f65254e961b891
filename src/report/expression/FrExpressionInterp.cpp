/*
 * Runs parsed scripts and expressions by walking their trees. exec() carries out statements and
 * hands break, continue and exit upwards as a Flow value, while errors travel as RunError
 * exceptions. Names live in the frame on top of m_frames, in the unit's globals, or in m_kept for
 * values the report context did not take. A frame must be pushed before any statement runs, since
 * assignments and "with" look at the last one. setUnit() resets globals and the total step count,
 * so it comes before running the main block or a routine. Properties and methods of report objects
 * are reached through the context, followed by check() to pick up its errors.
 */
#include "report/expression/FrExpressionInterp.h"

#include "report/expression/FrExpressionValue.h"

// Runs and their limits, the script's variables, statements, assignments and calls of the
// script's own routines.
namespace fr::detail {

namespace {

// Limits two separate things: nested script routines, and nested calls of evaluate().
constexpr int MaxCallDepth = 200;

// Shared fallback that lets ctx() return a reference even when no context was set.
FrExprContext &emptyContext()
{
    static FrExprContext ctx;
    return ctx;
}

QString lower(const QString &s) { return s.toLower(); }

// Sets written as [fsBold, fsItalic] become the bit mask the format stores.
QVariant propertyValue(const QVariant &v)
{
    // With fsBold as 1 and fsItalic as 2 the list becomes 3, and an empty list becomes 0. Other
    // values pass unchanged.
    if (v.typeId() != QMetaType::QVariantList)
        return v;
    qlonglong bits = 0;
    for (const QVariant &item : v.toList())
        bits |= frToInteger(item);
    return bits;
}

// Used in place of a null unit, so the code can follow m_unit without testing it.
const std::shared_ptr<ScriptUnit> &emptyUnit()
{
    static const auto unit = std::make_shared<ScriptUnit>();
    return unit;
}

// A declared variable before its first assignment.
Variable declared(const VarDecl &d)
{
    Variable v;
    v.value = d.initial;
    v.isArray = d.isArray;
    v.low = d.low;
    // Both bounds are inclusive: array[1..5] gets 5 items, and element i is stored at i - low.
    if (d.isArray)
        v.items = QVector<QVariant>(d.high - d.low + 1, d.initial);
    return v;
}

} // namespace

// A frame on the interpreter's stack for as long as it lives on the C++ stack.
struct Interpreter::PushedFrame {
    QVector<Frame *> &frames;
    PushedFrame(QVector<Frame *> &f, Frame *frame) : frames(f) { frames.append(frame); }
    // Runs during exception unwinding too, so a script error leaves the frame stack balanced.
    ~PushedFrame() { frames.removeLast(); }
};

Interpreter::Interpreter() : m_unit(emptyUnit())
{
    m_fs = &FrFormatSettings::current();
}

// Only the pointer is stored, so the context must outlive its use here; null brings back the empty
// one.
void Interpreter::setContext(FrExprContext *ctx) { m_ctx = ctx; }

// The settings are referenced, not copied, and must stay alive. Null means following the default
// locale, which is then looked up again at the start of each outermost Run.
void Interpreter::setFormatSettings(const FrFormatSettings *settings)
{
    m_fixedFs = settings;
    m_fs = settings ? settings : &FrFormatSettings::current();
}

// Puts declared globals back to their initial values and drops kept values along with the total
// step count. Parsed Calc texts stay cached, since they depend on nothing but the text.
void Interpreter::setUnit(std::shared_ptr<ScriptUnit> unit)
{
    m_unit = unit ? std::move(unit) : emptyUnit();
    m_globals.clear();
    m_kept.clear();
    m_totalSteps = 0;
    for (const VarDecl &d : m_unit->globals)
        m_globals.insert(lower(d.name), declared(d));
}

FrExprContext &Interpreter::ctx() { return m_ctx ? *m_ctx : emptyContext(); }

// The context records errors instead of throwing them, so this has to follow calls into it. The
// line reported is that of the latest step, because no node is at hand.
void Interpreter::check()
{
    if (ctx().failed()) {
        RunError e;
        e.message = ctx().takeError();
        e.line = m_line;
        throw e;
    }
}

// Never returns. Callers rely on that and carry on below it without a return of their own.
void Interpreter::fail(const Node &at, const QString &message)
{
    RunError e;
    e.message = message;
    e.line = at.line;
    throw e;
}

// Charges one unit against two budgets: m_steps, reset by the outermost Run, and m_totalSteps,
// reset by setUnit(). Both errors are fatal, so a script cannot swallow them with try..except and
// go on looping.
void Interpreter::step(const Node &at)
{
    m_line = at.line;
    if (++m_steps > m_limit) {
        RunError e;
        e.message = QStringLiteral("превышен предел в %1 шагов (сценарий, видимо, зациклился)").arg(m_limit);
        e.line = at.line;
        e.fatal = true;
        throw e;
    }
    if (++m_totalSteps > m_totalLimit) {
        RunError e;
        e.message = QStringLiteral("превышен предел в %1 шагов на весь отчёт").arg(m_totalLimit);
        e.line = at.line;
        e.fatal = true;
        throw e;
    }
}

void Interpreter::checkLength(const Node &at, qint64 length, bool built)
{
    if (length > MaxTextLength)
        fail(at, QStringLiteral("строка длиннее %1 знаков").arg(MaxTextLength));
    // Building long text also uses up steps, so a loop that keeps making big strings reaches the
    // limit sooner. With built set to false only the length is tested.
    const qint64 cost = built ? length / TextPerStep : 0;
    if (cost > 0) {
        // One unit is left for step(), which then tests both limits: a cost of 5 adds 4 here and 1
        // there.
        m_steps += cost - 1;
        m_totalSteps += cost - 1;
        step(at);
    }
}

Interpreter::Run::Run(Interpreter &interp, qint64 stepLimit) : m_interp(interp)
{
    // Only the outermost run resets the counter and chooses the limit. A run started inside
    // another keeps spending the same budget, so nesting cannot renew it.
    if (m_interp.m_active++ == 0) {
        m_interp.m_steps = 0;
        m_interp.m_limit = stepLimit;
        m_interp.m_fs = m_interp.m_fixedFs ? m_interp.m_fixedFs : &FrFormatSettings::current();
    }
}

QVariant Interpreter::evaluate(const Node &expression)
{
    // Report variables whose values refer to each other would recurse for ever.
    static thread_local int nesting = 0;
    // The counter is per thread and shared by all interpreters on it, so a cycle that passes
    // through several of them is caught too.
    if (nesting >= MaxCallDepth)
        fail(expression, QStringLiteral("слишком глубокая вложенность вычислений (переменные ссылаются друг на друга?)"));
    ++nesting;
    // Declared after the check and the increment, so a refused call does not lower the counter.
    struct Unnest { ~Unnest() { --nesting; } } unnest;
    // The expression gets a fresh frame and does not see the locals or "with" objects of the
    // routine that caused the evaluation.
    Frame frame;
    const PushedFrame pushed(m_frames, &frame);
    return eval(expression);
}

QVariant Interpreter::calc(const Node &at, const QString &text)
{
    // Parsed trees are cached under the exact text, as the same formula tends to be calculated
    // many times. Texts that fail to parse are not cached and report their error on each call.
    NodePtr root = m_calcCache.value(text);
    if (!root) {
        ParseError pe;
        root = parseExpression(text, &pe);
        if (!root)
            fail(at, QStringLiteral("Report.Calc('%1'): %2").arg(text, pe.message));
        m_calcCache.insert(text, root);
    }
    return evaluate(*root);
}

void Interpreter::runMain()
{
    if (!m_unit->main)
        return;
    Frame frame;
    frame.script = true;
    const PushedFrame pushed(m_frames, &frame);
    exec(*m_unit->main);
}

QVariant Interpreter::call(const Routine &routine, const QVariantList &args)
{
    // A handler the engine calls has no caller: its parameters' defaults are evaluated in a
    // frame of the script's own, as the main block is run.
    Frame frame;
    frame.script = true;
    const PushedFrame pushed(m_frames, &frame);
    // The null node makes errors point to the routine's own line, and the null list means changes
    // to by-reference parameters are dropped.
    return runRoutine(nullptr, routine, args, nullptr);
}

bool Interpreter::global(const QString &name, QVariant &out) const
{
    if (m_globals.isEmpty() && m_kept.isEmpty())
        return false;
    const QString key = lower(name);
    auto it = m_globals.constFind(key);
    // Arrays are not handed out as single values. A declared variable takes precedence over a kept
    // one of the same name.
    if (it != m_globals.constEnd() && !it->isArray) {
        out = it->value;
        return true;
    }
    auto kept = m_kept.constFind(key);
    if (kept != m_kept.constEnd()) {
        out = kept.value();
        return true;
    }
    return false;
}

// Writes where global() will look: into a declared scalar, otherwise into the kept values.
void Interpreter::setGlobal(const QString &name, const QVariant &value)
{
    auto it = m_globals.find(lower(name));
    if (it != m_globals.end() && !it->isArray)
        it->value = value;
    else
        m_kept.insert(lower(name), value);
}

// Statements

Interpreter::Flow Interpreter::execBlock(const Node &n)
{
    // The first result other than Normal ends the block and goes to the caller. Loops consume
    // Break and Continue, while Exit climbs up to the routine.
    for (const NodePtr &s : n.kids) {
        Flow f = exec(*s);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Node &n)
{
    // Each statement costs at least one step, and its line is remembered for errors from the
    // context.
    step(n);
    switch (n.kind) {
    case NodeKind::Block:
        return execBlock(n);
    case NodeKind::Assign:
        assign(*n.kids[0], eval(*n.kids[1]));
        return Flow::Normal;
    case NodeKind::Invoke:
        invoke(*n.kids[0]);
        return Flow::Normal;
    case NodeKind::If:
        if (frToBool(eval(*n.kids[0])))
            return exec(*n.kids[1]);
        if (n.kids[2])
            return exec(*n.kids[2]);
        return Flow::Normal;
    case NodeKind::For: {
        // Both bounds are evaluated once, before the first pass, so the body cannot move them.
        qlonglong from = frToInteger(eval(*n.kids[0]));
        qlonglong to = frToInteger(eval(*n.kids[1]));
        // A name node made for the loop variable lets assign() find it by the same rules as any
        // other target.
        Node target;
        target.kind = NodeKind::Name;
        target.name = n.name;
        target.key = n.key;
        target.line = n.line;
        const bool up = n.op == Op::To;
        // An empty range leaves the loop variable untouched.
        if (up ? from > to : from < to)
            return Flow::Normal;
        for (qlonglong i = from;; up ? ++i : --i) {
            // The count runs in i, not in the script's variable; a body that changes the variable
            // does not affect the number of passes.
            assign(target, i);
            Flow f = exec(*n.kids[2]);
            // Continue needs no branch of its own, since it simply proceeds to the next pass.
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            if (i == to) // stepping past it could leave the 64-bit range
                break;
        }
        return Flow::Normal;
    }
    case NodeKind::While:
        while (frToBool(eval(*n.kids[0]))) {
            Flow f = exec(*n.kids[1]);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            // Charges each repetition and sets the current line back to the loop before its
            // condition is evaluated again.
            step(n);
        }
        return Flow::Normal;
    case NodeKind::Repeat:
        for (;;) {
            Flow f = execBlock(*n.kids[0]);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            if (frToBool(eval(*n.kids[1])))
                break;
            // execBlock() itself charges nothing, so without this an endless loop with an empty
            // body might never reach the step limit.
            step(n);
        }
        return Flow::Normal;
    case NodeKind::Case: {
        QVariant selector = eval(*n.kids[0]);
        for (int i = 1; i < n.kids.size(); ++i) {
            const Node &arm = *n.kids[i];
            // A child that is not an arm is the else part. It ends the search at once and
            // therefore has to come last.
            if (arm.kind != NodeKind::CaseArm)
                return execBlock(arm); // else
            for (const auto &label : arm.labels) {
                QVariant from = eval(*label.first);
                // A second label expression makes an inclusive range: 1..5 matches both 1 and 5.
                // The upper end is evaluated only if the lower one already fits.
                bool hit = label.second ? compare(arm, selector, from) >= 0 && compare(arm, selector, eval(*label.second)) <= 0
                                        : equal(selector, from);
                if (hit)
                    return exec(*arm.kids[0]);
            }
        }
        return Flow::Normal;
    }
    case NodeKind::With: {
        Frame *frame = m_frames.last();
        int pushed = 0;
        // The counter is held by reference, so exactly the objects added so far are removed,
        // whether the body ends normally, exits early or a later object fails to resolve.
        struct Unwind { Frame *f; int &n; ~Unwind() { f->withObjects.resize(f->withObjects.size() - n); } } unwind{frame, pushed};
        for (int i = 0; i + 1 < n.kids.size(); ++i) {
            Place p = resolve(*n.kids[i]);
            // A property is remembered as its object plus a path, a plain object with an empty
            // path. Later entries win, because lookups go through the list backwards.
            if (p.isProperty) {
                frame->withObjects.append({p.object, p.path});
            } else if (isObject(p.value)) {
                frame->withObjects.append({p.value.value<FrObjectRef>().name, QString()});
            } else {
                fail(*n.kids[i], QStringLiteral("в «with» нужен объект отчёта"));
            }
            ++pushed;
        }
        return exec(*n.kids.last());
    }
    case NodeKind::Try: {
        if (n.op == Op::Finally) {
            Flow f;
            try {
                f = execBlock(*n.kids[0]);
            } catch (const RunError &) {
                // The finally part runs and the original error continues, unless that part raises
                // one of its own. A break or exit inside it does not stop the error.
                execBlock(*n.kids[1]);
                throw;
            }
            Flow g = execBlock(*n.kids[1]);
            // A break or exit in the finally part overrides how the protected part ended.
            return g != Flow::Normal ? g : f;
        }
        try {
            return execBlock(*n.kids[0]);
        } catch (const RunError &e) {
            if (e.fatal)
                throw;
            // Takes an error the context may still hold, which the next check() would otherwise
            // raise after it had been handled.
            ctx().takeError();
            return execBlock(*n.kids[1]);
        }
    }
    case NodeKind::Exit:
        if (!n.kids.isEmpty()) {
            QVariant v = eval(*n.kids[0]);
            Frame *frame = m_frames.last();
            // A local named "result" is what marks a function here, so in its absence a value has
            // nowhere to go.
            auto it = frame->locals.find(QStringLiteral("result"));
            if (it == frame->locals.end())
                fail(n, QStringLiteral("exit со значением допустим только в функции"));
            it->value = v;
        }
        return Flow::Exit;
    case NodeKind::Break:
        return Flow::Break;
    case NodeKind::Continue:
        return Flow::Continue;
    case NodeKind::Empty:
        return Flow::Normal;
    default:
        fail(n, QStringLiteral("ожидался оператор"));
    }
}

void Interpreter::invoke(const Node &n)
{
    if (n.kind == NodeKind::Call) {
        callNode(n);
        return;
    }
    if (n.kind == NodeKind::Name) {
        const QString &key = n.key;
        // A bare name is tried as a script routine, then as a built-in, then as a method of the
        // "with" objects from the innermost outwards.
        if (auto r = m_unit->routines.value(key)) {
            callRoutine(n, *r, {});
            return;
        }
        // Wraps the name as a call with no arguments, so builtin() sees a count of 0 and applies
        // its usual check.
        Node call;
        call.kind = NodeKind::Call;
        call.line = n.line;
        call.kids.append(std::make_shared<Node>(n));
        QVariant ignored;
        if (builtin(call, key, ignored))
            return;
        const Frame *frame = m_frames.last();
        for (int i = frame->withObjects.size() - 1; i >= 0; --i) {
            const auto &w = frame->withObjects.at(i);
            QString method = w.second.isEmpty() ? n.name : w.second + QLatin1Char('.') + n.name;
            if (ctx().callMethod(w.first, method, {}, ignored)) {
                check();
                return;
            }
            // Separates a method that does not exist, where the search goes on, from one that
            // failed, which must stop it.
            check();
        }
        fail(n, QStringLiteral("неизвестная процедура «%1»").arg(n.name));
    }
    Place p = resolve(n);
    if (!p.isProperty)
        fail(n, QStringLiteral("это выражение нельзя выполнить как оператор"));
    objectMethod(n, p.object, p.path, {});
}

void Interpreter::assign(const Node &target, const QVariant &value)
{
    // Text is only tested for length here; storing it costs no extra steps.
    if (value.typeId() == QMetaType::QString)
        checkLength(target, value.toString().size(), false);
    switch (target.kind) {
    case NodeKind::Name: {
        const QString &key = target.key;
        Frame *frame = m_frames.last();
        auto local = frame->locals.find(key);
        // Inside a function its own name stands for the result, as in Pascal, unless a local of
        // that name exists.
        if (local == frame->locals.end() && frame->routine && frame->routine->isFunction
            && key == lower(frame->routine->name))
            local = frame->locals.find(QStringLiteral("result"));
        if (local != frame->locals.end()) {
            if (local->isArray)
                fail(target, QStringLiteral("массиву «%1» нельзя присвоить значение целиком").arg(target.name));
            local->value = value;
            return;
        }
        for (int i = frame->withObjects.size() - 1; i >= 0; --i) {
            const auto &w = frame->withObjects.at(i);
            QString path = w.second.isEmpty() ? target.name : w.second + QLatin1Char('.') + target.name;
            // A declared global hides a property of the same name, so the "with" objects are asked
            // only when there is none. A refusal without an error moves on to the next outer
            // object.
            if (!m_globals.contains(key) && ctx().setProperty(w.first, path, propertyValue(value))) {
                check();
                return;
            }
            check();
        }
        auto global = m_globals.find(key);
        if (global != m_globals.end()) {
            if (global->isArray)
                fail(target, QStringLiteral("массиву «%1» нельзя присвоить значение целиком").arg(target.name));
            global->value = value;
            return;
        }
        fail(target, QStringLiteral("неизвестная переменная «%1»").arg(target.name));
    }
    case NodeKind::Index: {
        const Node &base = *target.kids[0];
        if (base.kind == NodeKind::Name) {
            if (variable(base.key)) {
                if (target.kids.size() != 2)
                    fail(target, QStringLiteral("нужен один индекс"));
                qlonglong i = frToInteger(eval(*target.kids[1]));
                Variable *v = variable(base.key); // looked up again: evaluating may have run code
                if (v->isArray) {
                    // For array[1..5] the valid indexes are 1 to 5, and index 5 lands in item 4.
                    if (i < v->low || i >= v->low + v->items.size())
                        fail(target, QStringLiteral("индекс %1 вне границ массива «%2»").arg(i).arg(base.name));
                    v->items[int(i - v->low)] = value;
                    return;
                }
                if (isText(v->value)) {
                    QString s = v->value.toString();
                    QString c = frToText(value, *m_fs);
                    // Characters count from 1 and are replaced one for one, so the length of the
                    // text cannot change.
                    if (i < 1 || i > s.size() || c.size() != 1)
                        fail(target, QStringLiteral("индекс %1 вне строки «%2»").arg(i).arg(base.name));
                    s[int(i - 1)] = c.at(0);
                    v->value = s;
                    return;
                }
                fail(target, QStringLiteral("«%1» не массив").arg(base.name));
            }
        }
        Place p = resolve(base);
        if (!p.isProperty)
            fail(target, QStringLiteral("присваивать можно переменной, элементу массива или свойству"));
        QVariantList index;
        for (int i = 1; i < target.kids.size(); ++i)
            index << eval(*target.kids[i]);
        // Report.Variables['Name'] := x works like the Set function, including the fallback to
        // kept values.
        if (p.object.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0
            && p.path.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
            QString name = frToText(index.value(0), *m_fs);
            if (!ctx().setVariable(name, value))
                m_kept.insert(lower(name), value);
            check();
            return;
        }
        // Indexes are written into the property path as literals, text in quotes: Cells[1, 'A']
        // becomes the path "Cells[1,'A']".
        QStringList parts;
        for (const QVariant &v : index)
            parts << (isText(v) ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'') : frToText(v, *m_fs));
        QString path = p.path + QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
        if (!ctx().setProperty(p.object, path, propertyValue(value))) {
            // Comes first so that a specific message from the context wins over the general one
            // below.
            check();
            fail(target, QStringLiteral("свойство %1.%2 нельзя изменить").arg(p.object, path));
        }
        check();
        return;
    }
    case NodeKind::Member: {
        Place p = resolve(*target.kids[0]);
        QString object, path;
        // A property extends the path, so Size on the path "Font" gives "Font.Size"; an object
        // value starts a new path.
        if (p.isProperty) {
            object = p.object;
            path = p.path + QLatin1Char('.') + target.name;
        } else if (isObject(p.value)) {
            object = p.value.value<FrObjectRef>().name;
            path = target.name;
        } else {
            fail(target, QStringLiteral("у значения нет свойства «%1»").arg(target.name));
        }
        if (!ctx().setProperty(object, path, propertyValue(value))) {
            check();
            fail(target, QStringLiteral("свойство %1.%2 нельзя изменить").arg(object, path));
        }
        check();
        return;
    }
    default:
        fail(target, QStringLiteral("слева от «:=» должна быть переменная или свойство"));
    }
}

QVariant Interpreter::callRoutine(const Node &at, const Routine &r, const QVector<NodePtr> &argNodes)
{
    if (argNodes.size() > r.params.size())
        fail(at, QStringLiteral("«%1» принимает %2 аргумент(ов), передано %3").arg(r.name).arg(r.params.size()).arg(argNodes.size()));
    QVariantList args;
    for (const NodePtr &a : argNodes)
        args << eval(*a);
    // By-reference parameters are copied in and copied back after the routine has finished. Until
    // then the caller's variable keeps its old value, and an error in the routine skips the
    // copying. Arguments that are not assignable simply lose the change.
    QVariantList byRef;
    QVariant result = runRoutine(&at, r, args, &byRef);
    for (int i = 0; i < argNodes.size(); ++i) {
        const Node &a = *argNodes[i];
        if (r.byRef.value(i) && (a.kind == NodeKind::Name || a.kind == NodeKind::Index || a.kind == NodeKind::Member))
            assign(a, byRef.value(i));
    }
    return result;
}

QVariant Interpreter::runRoutine(const Node *at, const Routine &r, const QVariantList &args, QVariantList *byRefOut)
{
    // Gives errors a line when no call node exists, namely the line of the routine itself.
    Node where;
    where.line = r.line;
    const Node &site = at ? *at : where;
    if (args.size() > r.params.size())
        fail(site, QStringLiteral("«%1» принимает %2 аргумент(ов), передано %3").arg(r.name).arg(r.params.size()).arg(args.size()));
    if (m_depth >= MaxCallDepth) {
        // Runaway recursion, like the step limit, stops the whole script.
        RunError e;
        e.message = QStringLiteral("слишком глубокая рекурсия в «%1»").arg(r.name);
        e.line = site.line;
        e.fatal = true;
        throw e;
    }
    step(site);
    Frame frame;
    frame.script = true;
    frame.routine = &r;
    for (int i = 0; i < r.params.size(); ++i) {
        Variable v;
        const NodePtr &def = r.defaults.value(i);
        // The new frame is not pushed yet, so a default is evaluated in the caller's frame and
        // cannot see the other parameters. A missing argument without a default becomes an invalid
        // variant.
        v.value = i >= args.size() && def ? eval(*def) : args.value(i);
        frame.locals.insert(lower(r.params[i]), v);
    }
    for (const VarDecl &d : r.locals)
        frame.locals.insert(lower(d.name), declared(d));
    const PushedFrame pushed(m_frames, &frame);
    ++m_depth;
    // Restores the depth on errors too, so a caught exception does not eat into the recursion
    // limit.
    struct Undepth { int &d; ~Undepth() { --d; } } undepth{m_depth};
    // The returned Flow is dropped, which is where an exit statement takes its effect.
    exec(*r.body);
    if (byRefOut) {
        // One value is returned per parameter, by reference or not, so positions match those in
        // callRoutine().
        for (int i = 0; i < r.params.size(); ++i)
            byRefOut->append(frame.locals.value(lower(r.params[i])).value);
    }
    // Without a "result" local, the lookup yields a default variable and so an invalid value.
    return frame.locals.value(QStringLiteral("result")).value;
}

} // namespace fr::detail
