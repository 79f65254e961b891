// SUM, AVG, MIN, MAX and COUNT: found in memos and scripts before a run, added up per data row.

#include "report/engine/FrEngine_p.h"

#include "report/expression/FrExpressionValue.h"

namespace fr {

namespace {

bool counts(const FrAggregateCall &call)
{
    return call.function.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Each aggregate call found in a memo gets an accumulator of its own, so the same SUM written in a
// group footer and in a page footer is two entries, told apart later by owner. Entries are only
// appended here; what m_accumulators already holds stays.
void FrEngine::collectAggregates()
{
    QList<FrComponent *> memos;
    std::function<void(FrComponent *)> walk = [&](FrComponent *c) {
        for (FrComponent *ch : c->children()) {
            if (ch->kind() == FrKind::Memo)
                memos.append(ch);
            walk(ch);
        }
    };
    walk(m_tpl.get());
    for (FrComponent *memo : memos) {
        const QString text = memo->text();
        // A cheap test that spares most memos the parse. It may let through a word such as
        // "Summary", which costs a parse and adds nothing.
        if (!text.contains(QLatin1String("SUM"), Qt::CaseInsensitive) && !text.contains(QLatin1String("AVG"), Qt::CaseInsensitive)
            && !text.contains(QLatin1String("MIN"), Qt::CaseInsensitive) && !text.contains(QLatin1String("MAX"), Qt::CaseInsensitive)
            && !text.contains(QLatin1String("COUNT"), Qt::CaseInsensitive))
            continue;
        FrComponent *owner = memo->band();
        for (const FrTextSegment &seg : scannerOf(memo).split(text)) {
            if (!seg.isExpression)
                continue;
            const FrExpression expr = FrExpression::parse(seg.text);
            for (const FrAggregateCall &call : expr.aggregates()) {
                Accumulator acc;
                acc.call = call;
                acc.counting = counts(call);
                acc.owner = owner;
                if (!call.band.isEmpty()) {
                    // A band named in the call wins. If no object has that name, dataBand stays
                    // null and no row is ever added.
                    acc.dataBand = object(call.band);
                } else if (owner && owner->page()) {
                    const FrBandTree tree(*owner->page());
                    const FrDataNode *node = tree.nodeOf(owner);
                    // A memo on a band outside the data nodes adds up the first root data band of
                    // its page.
                    if (!node && !tree.roots.empty())
                        node = tree.roots.front().get();
                    // The tree ends with this block, so the accumulator keeps the band, a
                    // component of m_tpl, and not the node.
                    acc.dataBand = node ? node->band : nullptr;
                }
                m_accumulators.append(acc);
            }
        }
    }
}

void FrEngine::collectScriptAggregates()
{
    // Read by the script, mostly in a footer's handler: they start again after that footer.
    for (const FrAggregateCall &call : m_script->aggregates()) {
        Accumulator acc;
        acc.call = call;
        acc.counting = counts(call);
        FrComponent *page = nullptr;
        if (!call.band.isEmpty()) {
            acc.dataBand = object(call.band);
            page = acc.dataBand ? acc.dataBand->page() : nullptr;
        } else {
            for (FrComponent *c : m_tpl->children())
                if (c->kind() == FrKind::ReportPage && !FrBandTree(*c).roots.empty()) {
                    page = c;
                    break;
                }
        }
        // With a named band the node is looked up again, so that the accumulator takes the node's
        // data band and footer. If there is no node, owner stays null.
        if (page) {
            const FrBandTree tree(*page);
            const FrDataNode *node = acc.dataBand ? tree.nodeOf(acc.dataBand) : tree.roots.front().get();
            if (node) {
                acc.dataBand = node->band;
                acc.owner = node->footer;
            }
        }
        if (acc.dataBand)
            m_accumulators.append(acc);
    }
}

// Must run while the row is still current in its data set, because the expressions are evaluated
// against it.
void FrEngine::accumulate(FrComponent *dataBand)
{
    for (Accumulator &acc : m_accumulators) {
        if (acc.dataBand != dataBand)
            continue;
        // Bit 1 of the flags adds rows of invisible bands too. Visibility is peeked anew for each
        // accumulator, since evaluate() below may end the life of an earlier reference.
        if (!(acc.call.flags & 1) && !peekInfo(dataBand).visible)
            continue;
        if (acc.counting) {
            ++acc.count;
            continue;
        }
        const double v = frToDouble(evaluate(acc.call.expression));
        acc.sum += v;
        // The first value sets both limits: starting from 0, the values 5 and 3 would give a
        // minimum of 0 instead of 3.
        acc.min = acc.count == 0 ? v : qMin(acc.min, v);
        acc.max = acc.count == 0 ? v : qMax(acc.max, v);
        ++acc.count;
    }
}

// Call it after the band's memos were read. Bit 2 keeps a running total: rows 10 and 20, then 5
// after the footer, give 35 with it and 5 without.
void FrEngine::resetAggregates(FrComponent *band)
{
    for (Accumulator &acc : m_accumulators)
        if (acc.owner == band && !(acc.call.flags & 2)) {
            acc.sum = acc.min = acc.max = 0;
            acc.count = 0;
        }
}

bool FrEngine::aggregate(const FrAggregateCall &call, QVariant &out)
{
    const Accumulator *found = nullptr;
    // The first equal call is a fallback; one owned by the band being printed replaces it.
    for (const Accumulator &acc : m_accumulators)
        if (acc.call == call && (acc.owner == m_currentBand || !found))
            found = &acc;
    if (!found) {
        // A call nobody collected reads as 0 and not as an error.
        out = 0;
        return true;
    }
    const QString f = call.function.toUpper();
    if (f == QLatin1String("COUNT"))
        out = qlonglong(found->count);
    else if (f == QLatin1String("AVG"))
        out = found->count ? found->sum / double(found->count) : 0.0;
    else if (f == QLatin1String("MIN"))
        out = found->min;
    else if (f == QLatin1String("MAX"))
        out = found->max;
    else
        out = found->sum;
    return true;
}

} // namespace fr
