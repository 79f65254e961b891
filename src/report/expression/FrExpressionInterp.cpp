#include "report/expression/FrExpressionInterp.h"

#include "report/expression/FrExpressionValue.h"

#include <QSet>

#include <algorithm>

#include <cmath>

namespace fr::detail {

namespace {

constexpr int MaxCallDepth = 200;

FrExprContext &emptyContext()
{
    static FrExprContext ctx;
    return ctx;
}

bool isObject(const QVariant &v) { return v.userType() == qMetaTypeId<FrObjectRef>(); }
bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

QString lower(const QString &s) { return s.toLower(); }

// Sets written as [fsBold, fsItalic] become the bit mask the format stores.
QVariant propertyValue(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return v;
    qlonglong bits = 0;
    for (const QVariant &item : v.toList())
        bits |= frToInteger(item);
    return bits;
}

const std::shared_ptr<ScriptUnit> &emptyUnit()
{
    static const auto unit = std::make_shared<ScriptUnit>();
    return unit;
}

} // namespace

Interpreter::Interpreter() : m_unit(emptyUnit())
{
    m_fs = &FrFormatSettings::current();
}

void Interpreter::setContext(FrExprContext *ctx) { m_ctx = ctx; }

void Interpreter::setUnit(std::shared_ptr<ScriptUnit> unit)
{
    m_unit = unit ? std::move(unit) : emptyUnit();
    m_globals.clear();
    m_kept.clear();
    m_totalSteps = 0;
    for (const VarDecl &d : m_unit->globals) {
        Variable v;
        v.value = d.initial;
        v.isArray = d.isArray;
        v.low = d.low;
        if (d.isArray)
            v.items = QVector<QVariant>(d.high - d.low + 1, d.initial);
        m_globals.insert(lower(d.name), v);
    }
}

FrExprContext &Interpreter::ctx() { return m_ctx ? *m_ctx : emptyContext(); }

void Interpreter::check()
{
    if (ctx().failed()) {
        RunError e;
        e.message = ctx().takeError();
        e.line = m_line;
        throw e;
    }
}

void Interpreter::fail(const Node &at, const QString &message)
{
    RunError e;
    e.message = message;
    e.line = at.line;
    throw e;
}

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

void Interpreter::checkLength(const Node &at, qint64 length)
{
    if (length > MaxTextLength)
        fail(at, QStringLiteral("строка длиннее %1 знаков").arg(MaxTextLength));
}

Interpreter::Run::Run(Interpreter &interp, qint64 stepLimit) : m_interp(interp)
{
    if (m_interp.m_active++ == 0) {
        m_interp.m_steps = 0;
        m_interp.m_limit = stepLimit;
        m_interp.m_fs = &FrFormatSettings::current();
    }
}

QVariant Interpreter::evaluate(const Node &expression)
{
    // Report variables whose values refer to each other would recurse for ever.
    static thread_local int nesting = 0;
    if (nesting >= MaxCallDepth)
        fail(expression, QStringLiteral("слишком глубокая вложенность вычислений (переменные ссылаются друг на друга?)"));
    ++nesting;
    struct Unnest { ~Unnest() { --nesting; } } unnest;
    Frame frame;
    m_frames.append(&frame);
    struct Pop { QVector<Frame *> &f; ~Pop() { f.removeLast(); } } pop{m_frames};
    return eval(expression);
}

QVariant Interpreter::calc(const Node &at, const QString &text)
{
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
    m_frames.append(&frame);
    struct Pop { QVector<Frame *> &f; ~Pop() { f.removeLast(); } } pop{m_frames};
    exec(*m_unit->main);
}

QVariant Interpreter::call(const Routine &routine, const QVariantList &args)
{
    return runRoutine(nullptr, routine, args, nullptr);
}

bool Interpreter::global(const QString &name, QVariant &out) const
{
    auto it = m_globals.constFind(lower(name));
    if (it != m_globals.constEnd() && !it->isArray) {
        out = it->value;
        return true;
    }
    auto kept = m_kept.constFind(lower(name));
    if (kept != m_kept.constEnd()) {
        out = kept.value();
        return true;
    }
    return false;
}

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
    for (const NodePtr &s : n.kids) {
        Flow f = exec(*s);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Node &n)
{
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
        qlonglong from = frToInteger(eval(*n.kids[0]));
        qlonglong to = frToInteger(eval(*n.kids[1]));
        Node target;
        target.kind = NodeKind::Name;
        target.name = n.name;
        target.key = n.key;
        target.line = n.line;
        const bool up = n.op == Op::To;
        if (up ? from > to : from < to)
            return Flow::Normal;
        for (qlonglong i = from;; up ? ++i : --i) {
            assign(target, i);
            Flow f = exec(*n.kids[2]);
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
            step(n);
        }
        return Flow::Normal;
    case NodeKind::Case: {
        QVariant selector = eval(*n.kids[0]);
        for (int i = 1; i < n.kids.size(); ++i) {
            const Node &arm = *n.kids[i];
            if (arm.kind != NodeKind::CaseArm)
                return execBlock(arm); // else
            for (const auto &label : arm.labels) {
                QVariant from = eval(*label.first);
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
        struct Unwind { Frame *f; int &n; ~Unwind() { f->withObjects.resize(f->withObjects.size() - n); } } unwind{frame, pushed};
        for (int i = 0; i + 1 < n.kids.size(); ++i) {
            Place p = resolve(*n.kids[i]);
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
                execBlock(*n.kids[1]);
                throw;
            }
            Flow g = execBlock(*n.kids[1]);
            return g != Flow::Normal ? g : f;
        }
        try {
            return execBlock(*n.kids[0]);
        } catch (const RunError &e) {
            if (e.fatal)
                throw;
            ctx().takeError();
            return execBlock(*n.kids[1]);
        }
    }
    case NodeKind::Exit:
        if (!n.kids.isEmpty()) {
            QVariant v = eval(*n.kids[0]);
            Frame *frame = m_frames.last();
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
        if (auto r = m_unit->routines.value(key)) {
            callRoutine(n, *r, {});
            return;
        }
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
    if (value.typeId() == QMetaType::QString)
        checkLength(target, value.toString().size());
    switch (target.kind) {
    case NodeKind::Name: {
        const QString &key = target.key;
        Frame *frame = m_frames.last();
        auto local = frame->locals.find(key);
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
                    if (i < v->low || i >= v->low + v->items.size())
                        fail(target, QStringLiteral("индекс %1 вне границ массива «%2»").arg(i).arg(base.name));
                    v->items[int(i - v->low)] = value;
                    return;
                }
                if (isText(v->value)) {
                    QString s = v->value.toString();
                    QString c = frToText(value, *m_fs);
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
        if (p.object.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0
            && p.path.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
            QString name = frToText(index.value(0), *m_fs);
            if (!ctx().setVariable(name, value))
                m_kept.insert(lower(name), value);
            check();
            return;
        }
        QStringList parts;
        for (const QVariant &v : index)
            parts << (isText(v) ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'') : frToText(v, *m_fs));
        QString path = p.path + QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
        if (!ctx().setProperty(p.object, path, propertyValue(value))) {
            check();
            fail(target, QStringLiteral("свойство %1.%2 нельзя изменить").arg(p.object, path));
        }
        check();
        return;
    }
    case NodeKind::Member: {
        Place p = resolve(*target.kids[0]);
        QString object, path;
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

// Expressions

QVariant Interpreter::eval(const Node &n)
{
    switch (n.kind) {
    case NodeKind::Const:
        return n.value;
    case NodeKind::Name:
        return name(n);
    case NodeKind::Ref:
        return reference(n);
    case NodeKind::Field: {
        QVariant out;
        bool found = ctx().resolveField(n.dataSet, n.field, out);
        check();
        return found ? out : QVariant();
    }
    case NodeKind::Member:
    case NodeKind::Index:
        return readPlace(n, resolve(n));
    case NodeKind::Call:
        return callNode(n);
    case NodeKind::Unary:
        return unary(n);
    case NodeKind::Binary:
        return binary(n);
    case NodeKind::Aggregate:
        return aggregate(n);
    default:
        fail(n, QStringLiteral("ожидалось выражение"));
    }
}

Variable *Interpreter::variable(const QString &key)
{
    if (!m_frames.isEmpty()) {
        Frame *frame = m_frames.last();
        auto it = frame->locals.find(key);
        if (it != frame->locals.end())
            return &it.value();
    }
    auto it = m_globals.find(key);
    return it != m_globals.end() ? &it.value() : nullptr;
}

bool Interpreter::constant(const QString &key, QVariant &out) const
{
    auto c = m_unit->constants.constFind(key);
    if (c != m_unit->constants.constEnd()) {
        out = c.value();
        return true;
    }
    // The constants templates use, in the form the file stores (colours 0x00BBGGRR, bit sets,
    // enumerations by name).
    static const QHash<QString, QVariant> builtins = [] {
        QHash<QString, QVariant> h;
        const QPair<const char *, qlonglong> ints[] = {
            {"clblack", 0}, {"clmaroon", 0x80}, {"clgreen", 0x8000}, {"clolive", 0x8080},
            {"clnavy", 0x800000}, {"clpurple", 0x800080}, {"clteal", 0x808000}, {"clgray", 0x808080},
            {"clsilver", 0xC0C0C0}, {"clred", 0xFF}, {"cllime", 0xFF00}, {"clyellow", 0xFFFF},
            {"clblue", 0xFF0000}, {"clfuchsia", 0xFF00FF}, {"claqua", 0xFFFF00}, {"clwhite", 0xFFFFFF},
            {"clltgray", 0xC0C0C0}, {"cldkgray", 0x808080}, {"clnone", 0x1FFFFFFF},
            {"fsbold", 1}, {"fsitalic", 2}, {"fsunderline", 4}, {"fsstrikeout", 8},
            {"ftleft", 1}, {"ftright", 2}, {"fttop", 4}, {"ftbottom", 8},
            {"mrnone", 0}, {"mrok", 1}, {"mrcancel", 2}, {"rfreplaceall", 1}, {"rfignorecase", 2}};
        for (const auto &p : ints)
            h.insert(QLatin1String(p.first), p.second);
        h.insert(QStringLiteral("clmoneygreen"), 0xC0DCC0);
        h.insert(QStringLiteral("clskyblue"), 0xF0CAA6);
        h.insert(QStringLiteral("clcream"), 0xF0FBFF);
        h.insert(QStringLiteral("clmedgray"), 0xA4A0A0);
        // System colours as the format stores them (0xFF0000nn, negative): the theme's colour nn.
        const char *const system[] = {
            "clscrollbar", "clbackground", "clactivecaption", "clinactivecaption", "clmenu", "clwindow",
            "clwindowframe", "clmenutext", "clwindowtext", "clcaptiontext", "clactiveborder", "clinactiveborder",
            "clappworkspace", "clhighlight", "clhighlighttext", "clbtnface", "clbtnshadow", "clgraytext",
            "clbtntext", "clinactivecaptiontext", "clbtnhighlight", "cl3ddkshadow", "cl3dlight", "clinfotext",
            "clinfobk", nullptr, "clhotlight", "clgradientactivecaption", "clgradientinactivecaption",
            "clmenuhighlight", "clmenubar"};
        for (int i = 0; i < int(sizeof(system) / sizeof(system[0])); ++i)
            if (system[i])
                h.insert(QLatin1String(system[i]), qlonglong(qint32(0xFF000000u | quint32(i))));
        const char *const names[] = {"haLeft", "haRight", "haCenter", "haBlock", "vaTop", "vaBottom", "vaCenter",
                                     "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble",
                                     "smDontStretch", "smActualHeight", "smMaxHeight"};
        for (const char *name : names)
            h.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
        h.insert(QStringLiteral("crlf"), QStringLiteral("\r\n"));
        h.insert(QStringLiteral("pi"), M_PI);
        return h;
    }();
    auto b = builtins.constFind(key);
    if (b == builtins.constEnd())
        return false;
    out = b.value();
    return true;
}

bool Interpreter::reportLookup(const QString &name, QVariant &out)
{
    bool found = ctx().resolveName(name, out);
    check();
    if (found)
        return true;
    return global(name, out);
}

QVariant Interpreter::reference(const Node &n)
{
    QVariant out;
    if (!n.dataSet.isEmpty()) {
        bool found = ctx().resolveField(n.dataSet, n.field, out);
        check();
        if (found)
            return out;
    }
    if (reportLookup(n.name, out) || clock(n, n.name.toLower(), out))
        return out;
    return QVariant();
}

bool Interpreter::clock(const Node &at, const QString &key, QVariant &out)
{
    if (key != QLatin1String("date") && key != QLatin1String("time") && key != QLatin1String("now"))
        return false;
    Node call;
    call.kind = NodeKind::Call;
    call.line = at.line;
    call.kids.append(std::make_shared<Node>(at));
    return builtin(call, key, out);
}

QVariant Interpreter::name(const Node &n)
{
    const QString &key = n.key;
    Frame *frame = m_frames.last();
    QVariant out;
    auto asObject = [&](QVariant &v) {
        if (key == QLatin1String("report") || key == QLatin1String("engine")) {
            v = QVariant::fromValue(FrObjectRef{n.name});
            return true;
        }
        bool found = ctx().hasObject(n.name);
        check();
        if (found)
            v = QVariant::fromValue(FrObjectRef{n.name});
        return found;
    };
    auto zeroArgument = [&](QVariant &v) {
        if (auto r = m_unit->routines.value(key)) {
            if (std::all_of(r->defaults.begin(), r->defaults.end(), [](const NodePtr &d) { return d != nullptr; })) {
                v = callRoutine(n, *r, {});
                return true;
            }
        }
        return clock(n, key, v);
    };
    if (frame->script) {
        auto local = frame->locals.constFind(key);
        if (local != frame->locals.constEnd()) {
            if (local->isArray)
                fail(n, QStringLiteral("массив «%1» нужен с индексом").arg(n.name));
            return local->value;
        }
        for (int i = frame->withObjects.size() - 1; i >= 0; --i) {
            const auto &w = frame->withObjects.at(i);
            QString path = w.second.isEmpty() ? n.name : w.second + QLatin1Char('.') + n.name;
            bool found = ctx().getProperty(w.first, path, out);
            check();
            if (found)
                return out;
        }
        auto global = m_globals.constFind(key);
        if (global != m_globals.constEnd()) {
            if (global->isArray)
                fail(n, QStringLiteral("массив «%1» нужен с индексом").arg(n.name));
            return global->value;
        }
        if (constant(key, out) || asObject(out))
            return out;
        bool found = ctx().resolveName(n.name, out);
        check();
        if (found)
            return out;
        auto kept = m_kept.constFind(key);
        if (kept != m_kept.constEnd())
            return kept.value();
        if (zeroArgument(out))
            return out;
        fail(n, QStringLiteral("неизвестное имя «%1»").arg(n.name));
    }
    // The report's order: system, application and report variables first, the script's last.
    if (reportLookup(n.name, out))
        return out;
    auto global = m_globals.constFind(key);
    if (global != m_globals.constEnd() && global->isArray)
        fail(n, QStringLiteral("массив «%1» нужен с индексом").arg(n.name));
    if (constant(key, out) || asObject(out) || zeroArgument(out))
        return out;
    return QVariant();
}

Interpreter::Place Interpreter::resolve(const Node &n)
{
    Place p;
    if (n.kind == NodeKind::Member) {
        const Node &base = *n.kids[0];
        Place b = resolve(base);
        if (b.isProperty) {
            b.path += QLatin1Char('.') + n.name;
            return b;
        }
        if (isObject(b.value)) {
            p.isProperty = true;
            p.object = b.value.value<FrObjectRef>().name;
            p.path = n.name;
            return p;
        }
        if (isNull(b.value) && !m_frames.last()->script) {
            // `[Edit1.Text]` of an object the report does not know: try the whole name.
            QString whole;
            for (const Node *m = &n; ; m = m->kids[0].get()) {
                if (m->kind == NodeKind::Name) {
                    whole.prepend(m->name);
                    break;
                }
                if (m->kind != NodeKind::Member) {
                    whole.clear();
                    break;
                }
                whole.prepend(QLatin1Char('.') + m->name);
            }
            if (!whole.isEmpty())
                reportLookup(whole, p.value);
            return p;
        }
        fail(n, QStringLiteral("у значения нет свойства «%1»").arg(n.name));
    }
    if (n.kind == NodeKind::Index) {
        const Node &base = *n.kids[0];
        QVariantList index;
        for (int i = 1; i < n.kids.size(); ++i)
            index << eval(*n.kids[i]);
        if (base.kind == NodeKind::Name) {
            Variable *v = variable(base.key);
            if (v && v->isArray) {
                qlonglong i = frToInteger(index.value(0));
                if (index.size() != 1 || i < v->low || i >= v->low + v->items.size())
                    fail(n, QStringLiteral("индекс %1 вне границ массива «%2»").arg(i).arg(base.name));
                p.value = v->items.at(int(i - v->low));
                return p;
            }
        }
        Place b = resolve(base);
        if (!b.isProperty && isObject(b.value)) {
            b.isProperty = true;
            b.object = b.value.value<FrObjectRef>().name;
        }
        if (b.isProperty) {
            if (b.object.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0
                && b.path.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
                reportLookup(frToText(index.value(0), *m_fs), p.value);
                return p;
            }
            QStringList parts;
            for (const QVariant &v : index)
                parts << (isText(v) ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'') : frToText(v, *m_fs));
            b.path += QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
            return b;
        }
        QVariant value = readPlace(base, b);
        qlonglong i = frToInteger(index.value(0));
        if (isText(value)) {
            QString s = value.toString();
            if (i < 1 || i > s.size())
                fail(n, QStringLiteral("индекс %1 вне строки").arg(i));
            p.value = QString(s.at(int(i - 1)));
            return p;
        }
        if (value.typeId() == QMetaType::QVariantList) {
            QVariantList list = value.toList();
            if (i < 0 || i >= list.size())
                fail(n, QStringLiteral("индекс %1 вне списка").arg(i));
            p.value = list.at(int(i));
            return p;
        }
        if (isNull(value) && !m_frames.last()->script)
            return p;
        fail(n, QStringLiteral("значение нельзя индексировать"));
    }
    if (n.kind == NodeKind::Name) {
        if (!withPart(n, p))
            p.value = name(n);
        return p;
    }
    p.value = eval(n);
    return p;
}

bool Interpreter::withPart(const Node &n, Place &p)
{
    // `with Memo1 do Font.Height := …`: a name that is no variable, constant, object or routine
    // is a part of the innermost `with` object.
    const Frame *frame = m_frames.last();
    if (!frame->script || frame->withObjects.isEmpty() || frame->locals.contains(n.key) || m_globals.contains(n.key)
        || m_unit->routines.contains(n.key) || n.key == QLatin1String("report") || n.key == QLatin1String("engine"))
        return false;
    QVariant ignored;
    if (constant(n.key, ignored))
        return false;
    const bool object = ctx().hasObject(n.name);
    check();
    if (object)
        return false;
    const auto &w = frame->withObjects.last();
    p.isProperty = true;
    p.object = w.first;
    p.path = w.second.isEmpty() ? n.name : w.second + QLatin1Char('.') + n.name;
    return true;
}

QVariant Interpreter::readPlace(const Node &n, const Place &p)
{
    if (!p.isProperty)
        return p.value;
    QVariant out;
    bool found = ctx().getProperty(p.object, p.path, out);
    check();
    if (!found && m_frames.last()->script)
        fail(n, QStringLiteral("свойство %1.%2 недоступно").arg(p.object, p.path));
    return out;
}

QVariant Interpreter::callNode(const Node &n)
{
    if (!n.kids[0]) { // set constructor [a, b]
        QVariantList list;
        for (int i = 1; i < n.kids.size(); ++i)
            list << eval(*n.kids[i]);
        return list;
    }
    const Node &base = *n.kids[0];
    const auto argNodes = n.kids.mid(1);
    if (base.kind == NodeKind::Name) {
        const QString &key = base.key;
        if (auto r = m_unit->routines.value(key))
            return callRoutine(n, *r, argNodes);
        QVariant out;
        if (builtin(n, key, out))
            return out;
        QVariantList args;
        for (const NodePtr &a : argNodes)
            args << eval(*a);
        const Frame *frame = m_frames.last();
        for (int i = frame->withObjects.size() - 1; i >= 0; --i) {
            const auto &w = frame->withObjects.at(i);
            QString method = w.second.isEmpty() ? base.name : w.second + QLatin1Char('.') + base.name;
            bool found = ctx().callMethod(w.first, method, args, out);
            check();
            if (found)
                return out;
        }
        // A typecast such as TfrxMemoView(Sender) leaves the value as it is.
        static const QSet<QString> casts = {
            QStringLiteral("tobject"), QStringLiteral("tcomponent"), QStringLiteral("tstrings"),
            QStringLiteral("tstringlist"), QStringLiteral("variant"), QStringLiteral("string"),
            QStringLiteral("integer"), QStringLiteral("double"), QStringLiteral("extended"),
            QStringLiteral("boolean"), QStringLiteral("tdatetime")};
        if (args.size() == 1 && (key.startsWith(QLatin1String("tfrx")) || casts.contains(key)))
            return args.at(0);
        fail(n, QStringLiteral("неизвестная функция «%1»").arg(base.name));
    }
    if (base.kind == NodeKind::Member) {
        Place p = resolve(base);
        if (p.isProperty) {
            QVariantList args;
            for (const NodePtr &a : argNodes)
                args << eval(*a);
            return objectMethod(n, p.object, p.path, args);
        }
    }
    fail(n, QStringLiteral("это выражение нельзя вызвать"));
}

QVariant Interpreter::objectMethod(const Node &at, const QString &object, const QString &method, const QVariantList &args)
{
    if (object.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0) {
        if (method.compare(QLatin1String("Calc"), Qt::CaseInsensitive) == 0 && args.size() == 1)
            return calc(at, frToText(args.at(0), *m_fs));
        if (method.compare(QLatin1String("FindObject"), Qt::CaseInsensitive) == 0 && args.size() == 1) {
            QString name = frToText(args.at(0), *m_fs);
            bool found = ctx().hasObject(name);
            check();
            return found ? QVariant::fromValue(FrObjectRef{name}) : QVariant();
        }
    }
    QVariant out;
    bool found = ctx().callMethod(object, method, args, out);
    check();
    if (!found)
        fail(at, QStringLiteral("метод %1.%2 не поддерживается").arg(object, method));
    return out;
}

QVariant Interpreter::callRoutine(const Node &at, const Routine &r, const QVector<NodePtr> &argNodes)
{
    if (argNodes.size() > r.params.size())
        fail(at, QStringLiteral("«%1» принимает %2 аргумент(ов), передано %3").arg(r.name).arg(r.params.size()).arg(argNodes.size()));
    QVariantList args;
    for (const NodePtr &a : argNodes)
        args << eval(*a);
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
        v.value = i >= args.size() && def ? eval(*def) : args.value(i);
        frame.locals.insert(lower(r.params[i]), v);
    }
    for (const VarDecl &d : r.locals) {
        Variable v;
        v.value = d.initial;
        v.isArray = d.isArray;
        v.low = d.low;
        if (d.isArray)
            v.items = QVector<QVariant>(d.high - d.low + 1, d.initial);
        frame.locals.insert(lower(d.name), v);
    }
    m_frames.append(&frame);
    ++m_depth;
    struct Pop { QVector<Frame *> &f; int &d; ~Pop() { f.removeLast(); --d; } } pop{m_frames, m_depth};
    exec(*r.body);
    if (byRefOut) {
        for (int i = 0; i < r.params.size(); ++i)
            byRefOut->append(frame.locals.value(lower(r.params[i])).value);
    }
    return frame.locals.value(QStringLiteral("result")).value;
}

QVariant Interpreter::aggregate(const Node &n)
{
    QVariant out;
    bool found = ctx().aggregate(n.aggregate, out);
    check();
    if (found)
        return out;
    if (n.aggregate.function == QLatin1String("SUM") || n.aggregate.function == QLatin1String("COUNT"))
        return qlonglong(0);
    return QVariant();
}

} // namespace fr::detail
