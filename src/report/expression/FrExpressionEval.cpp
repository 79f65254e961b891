/*
 * Computes the value of expression nodes by dispatching on their kind. Names, members and indexes
 * pass through resolve(), which yields either a value or an object with a property path still to
 * be read; readPlace() then fetches it. The frame on top of the stack decides the rules: script
 * code looks at its own variables first and stops on unknown names, while a report expression asks
 * the report first and gets null. Calls to the context are followed by check(), so that a failure
 * it raised is noticed before the answer is used.
 */
#include "report/expression/FrExpressionInterp.h"

#include "report/expression/FrExpressionValue.h"

#include <QSet>

#include <algorithm>

// Evaluating expressions: names in the report's or the script's lookup order, objects' properties,
// indexing and calls.
namespace fr::detail {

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
        // Resolved first and read once, so that a chain of members reaches the context as a single
        // path.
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

// Finds a variable that can be indexed or changed in place: the locals of the top frame, then the
// globals. Locals of calling routines are not visible. Null when there is none.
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

// Constants declared by the script hide built-in ones of the same name.
bool Interpreter::constant(const QString &key, QVariant &out) const
{
    auto c = m_unit->constants.constFind(key);
    if (c != m_unit->constants.constEnd()) {
        out = c.value();
        return true;
    }
    return builtinConstant(key, out);
}

// The lookup order of report expressions: the context's names win over the script's globals, which
// are asked last.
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
    // A dotted text such as <DS.F> may be a field or just a name with a dot in it. When the
    // context has no such data set, the whole text is looked up as a name below.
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

// Lets Date, Time and Now stand without parentheses. It wraps the name in a call node without
// arguments, so that the same built-in answers both forms; the line is carried over for error
// messages.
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

// Reads a bare name in the order its frame calls for. A frame must be on the stack, since the top
// one is used without a test.
QVariant Interpreter::name(const Node &n)
{
    const QString &key = n.key;
    Frame *frame = m_frames.last();
    QVariant out;
    auto asObject = [&](QVariant &v) {
        // These two count as objects without asking the context.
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
            // Also true for a routine without parameters. One parameter lacking a default is
            // enough to prevent the call: F(a; b = 2) is not run by a bare F.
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
        // Innermost "with" object first. Inside "with Memo1.Font do", the name Size is asked of
        // Memo1 as "Font.Size".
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
        // Asked after the context, so a value the report gives for the same name wins.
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
    // Reached only when the report lookup found nothing. An array without an index is an error
    // even here, where other unknown names give null.
    auto global = m_globals.constFind(key);
    if (global != m_globals.constEnd() && global->isArray)
        fail(n, QStringLiteral("массив «%1» нужен с индексом").arg(n.name));
    if (constant(key, out) || asObject(out) || zeroArgument(out))
        return out;
    return QVariant();
}

// Finds what a node refers to without reading an object's property yet. For Memo1.Font.Size, the
// name gives the object Memo1, the first member the path "Font", and the second extends it to
// "Font.Size". Assembling the path this way means that no intermediate value such as Font has to
// exist on its own.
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
            // Climbs down from the last member to the name, prepending each part: ".Text", then
            // "Edit1.Text". A chain with an index or a call in it is no plain name, so the text is
            // cleared and the result stays null.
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
        // Must come before the base is resolved, because name() refuses an array that has no
        // index.
        if (base.kind == NodeKind::Name) {
            Variable *v = variable(base.key);
            if (v && v->isArray) {
                qlonglong i = frToInteger(index.value(0));
                // An array with low bound 1 and five items takes 1 to 5; index 5 reads item 4 of
                // the list. Exactly one index is accepted.
                if (index.size() != 1 || i < v->low || i >= v->low + v->items.size())
                    fail(n, QStringLiteral("индекс %1 вне границ массива «%2»").arg(i).arg(base.name));
                p.value = v->items.at(int(i - v->low));
                return p;
            }
        }
        Place b = resolve(base);
        // An object indexed directly becomes a property whose path starts with the bracket.
        if (!b.isProperty && isObject(b.value)) {
            b.isProperty = true;
            b.object = b.value.value<FrObjectRef>().name;
        }
        if (b.isProperty) {
            // Report.Variables['x'] is no property of an object: it goes through the same lookup
            // as the name x in a report expression, and an unknown variable gives null.
            if (b.object.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0
                && b.path.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
                reportLookup(frToText(index.value(0), *m_fs), p.value);
                return p;
            }
            QStringList parts;
            // Text is quoted to keep it apart from numbers: Items['a'] and Cells[1,2] keep those
            // forms in the path.
            for (const QVariant &v : index)
                parts << (isText(v) ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'') : frToText(v, *m_fs));
            b.path += QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
            return b;
        }
        QVariant value = readPlace(base, b);
        qlonglong i = frToInteger(index.value(0));
        // Characters count from 1, as in Pascal, while the list below counts from 0: 'abc'[1] is
        // "a".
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
        // A missing value stays null in a report expression but is an error in a script.
        if (isNull(value) && !m_frames.last()->script)
            return p;
        fail(n, QStringLiteral("значение нельзя индексировать"));
    }
    if (n.kind == NodeKind::Name) {
        if (!withPart(n, p))
            p.value = name(n);
        return p;
    }
    // Members and indexes have returned or failed by now, so eval() cannot come back here with the
    // same node.
    p.value = eval(n);
    return p;
}

// Yields the path unread, which lets a following member extend it. Only the innermost object is
// considered; when this returns false, resolve() falls back to name(), which searches the outer
// ones too.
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

// Turns a resolved place into a value. A property the context does not know stops a script, but
// leaves a report expression with null.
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

// Tries the meanings of a call in a fixed order: routine of the script, built-in function, method
// of a "with" object, typecast. A routine therefore hides a built-in of the same name.
QVariant Interpreter::callNode(const Node &n)
{
    if (!n.kids[0]) { // set constructor [a, b]
        QVariantList list;
        for (int i = 1; i < n.kids.size(); ++i)
            list << eval(*n.kids[i]);
        return list;
    }
    const Node &base = *n.kids[0];
    // The arguments are kids[1..]: copied into a list only for a routine of the script.
    const auto evalArgs = [&] {
        QVariantList args;
        args.reserve(n.kids.size() - 1);
        for (int i = 1; i < n.kids.size(); ++i)
            args << eval(*n.kids[i]);
        return args;
    };
    if (base.kind == NodeKind::Name) {
        const QString &key = base.key;
        const auto routine = m_unit->routines.constFind(key);
        if (routine != m_unit->routines.constEnd() && *routine) {
            // Holds its own reference, so that the routine lives until the call returns.
            const std::shared_ptr<Routine> r = *routine;
            // Passes the argument nodes, not their values; nothing has been evaluated at this
            // point.
            return callRoutine(n, *r, n.kids.mid(1));
        }
        QVariant out;
        // Gets the call node with its arguments unevaluated, which a lazy function such as IIF
        // needs to compute only the branch it picks.
        if (builtin(n, key, out))
            return out;
        // Evaluated only after the built-ins have declined, so that an argument with side effects
        // does not run for a name they handle and again here.
        const QVariantList args = evalArgs();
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
        // Tried last, and for one argument only, so a method of a "with" object that has such a
        // name comes first.
        if (args.size() == 1 && (key.startsWith(QLatin1String("tfrx")) || casts.contains(key)))
            return args.at(0);
        fail(n, QStringLiteral("неизвестная функция «%1»").arg(base.name));
    }
    if (base.kind == NodeKind::Member) {
        // Resolved instead of evaluated because the last name is a method, not a property to read:
        // Memo1.Lines.Add gives the object Memo1 and the path "Lines.Add".
        Place p = resolve(base);
        if (p.isProperty)
            return objectMethod(n, p.object, p.path, evalArgs());
    }
    fail(n, QStringLiteral("это выражение нельзя вызвать"));
}

// Answers Calc and FindObject of Report itself when they have one argument; whatever else is
// called goes to the context. An unsupported method is an error in report expressions too, unlike
// an unknown property.
QVariant Interpreter::objectMethod(const Node &at, const QString &object, const QString &method, const QVariantList &args)
{
    if (object.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0) {
        if (method.compare(QLatin1String("Calc"), Qt::CaseInsensitive) == 0 && args.size() == 1)
            return calc(at, frToText(args.at(0), *m_fs));
        if (method.compare(QLatin1String("FindObject"), Qt::CaseInsensitive) == 0 && args.size() == 1) {
            QString name = frToText(args.at(0), *m_fs);
            bool found = ctx().hasObject(name);
            check();
            // An absent object gives null, not an error, so the caller can test the result.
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

QVariant Interpreter::aggregate(const Node &n)
{
    QVariant out;
    bool found = ctx().aggregate(n.aggregate, out);
    check();
    if (found)
        return out;
    // A sum or count the context has no value for is zero; an average, minimum or maximum of
    // nothing has no value and stays null.
    if (n.aggregate.function == QLatin1String("SUM") || n.aggregate.function == QLatin1String("COUNT"))
        return qlonglong(0);
    return QVariant();
}

} // namespace fr::detail
