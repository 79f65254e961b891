/*
 * Sorts a page's bands into single slots, child bands by name and a tree of data nodes. One loop
 * fills the slots, a second goes through the remaining bands by Top. There a header waits for the
 * next data band to take it, while a footer looks back to nodes already built. The nodes own their
 * nested nodes but not the bands, so the page must outlive the tree.
 */
#include "report/engine/FrBandTree.h"

#include <algorithm>

namespace fr {

namespace {

void collect(const std::vector<std::unique_ptr<FrDataNode>> &nodes, QList<const FrDataNode *> &out)
{
    for (const auto &n : nodes) {
        out.append(n.get());
        collect(n->children, out);
    }
}

} // namespace

FrBandTree::FrBandTree(const FrComponent &page)
{
    QList<FrComponent *> dataBands;
    for (FrComponent *c : page.children()) {
        if (!c->isBand() || c->flag(QStringLiteral("Vertical"), false))
            continue;
        // The first band of a type in the page's own order fills its slot; a later one is ignored
        // even if it stands higher.
        switch (c->bandType()) {
        case FrBandType::ReportTitle: if (!title) title = c; break;
        case FrBandType::ReportSummary: if (!summary) summary = c; break;
        case FrBandType::PageHeader: if (!pageHeader) pageHeader = c; break;
        case FrBandType::PageFooter: if (!pageFooter) pageFooter = c; break;
        case FrBandType::ColumnHeader: if (!columnHeader) columnHeader = c; break;
        case FrBandType::ColumnFooter: if (!columnFooter) columnFooter = c; break;
        case FrBandType::Overlay: if (!overlay) overlay = c; break;
        case FrBandType::Child:
            if (!m_children.contains(c->name().toLower()))
                m_children.insert(c->name().toLower(), c);
            break;
        default: dataBands.append(c); break;
        }
    }
    std::stable_sort(dataBands.begin(), dataBands.end(),
                     [](const FrComponent *a, const FrComponent *b) { return a->top() < b->top(); });

    QList<FrComponent *> pendingGroups;
    FrComponent *pendingHeader = nullptr;
    QList<FrDataNode *> stack;
    FrDataNode *lastData = nullptr;
    QList<QPair<FrDataNode *, int>> groupsInOrder;

    for (FrComponent *b : dataBands) {
        switch (b->bandType()) {
        case FrBandType::GroupHeader:
            pendingGroups.append(b);
            break;
        case FrBandType::Header:
            // A second header before the next data band replaces the first, whereas group headers
            // pile up.
            pendingHeader = b;
            break;
        case FrBandType::Data: {
            auto node = std::make_unique<FrDataNode>();
            node->band = b;
            node->header = pendingHeader;
            for (FrComponent *g : pendingGroups)
                node->groups.append({g, nullptr});
            pendingHeader = nullptr;
            pendingGroups.clear();
            // The stack holds the path of nested nodes. With levels 1, 2, 2, 1 the second 2
            // removes its sibling and nests under the first 1, and the last 1 empties the stack
            // and becomes a root.
            while (!stack.isEmpty() && stack.last()->band->dataLevel() >= b->dataLevel())
                stack.removeLast();
            FrDataNode *raw = node.get();
            if (stack.isEmpty()) {
                roots.push_back(std::move(node));
            } else {
                raw->parent = stack.last();
                stack.last()->children.push_back(std::move(node));
            }
            for (int i = 0; i < raw->groups.size(); ++i)
                groupsInOrder.append({raw, i});
            stack.append(raw);
            lastData = raw;
            break;
        }
        case FrBandType::GroupFooter:
            // Searches backwards, so footers close the innermost open group first: with headers A
            // and B, the first footer goes to B, the second to A. A footer with no open group is
            // dropped.
            for (int i = groupsInOrder.size() - 1; i >= 0; --i) {
                FrBandGroup &g = groupsInOrder[i].first->groups[groupsInOrder[i].second];
                if (!g.footer) {
                    g.footer = b;
                    break;
                }
            }
            break;
        case FrBandType::Footer: {
            // The first footer below a detail band is the detail's own; the next one climbs to the
            // nearest parent without a footer.
            FrDataNode *n = lastData;
            while (n && n->footer)
                n = n->parent;
            if (n)
                n->footer = b;
            break;
        }
        default:
            break;
        }
    }
}

FrComponent *FrBandTree::childBand(const QString &name) const
{
    return name.isEmpty() ? nullptr : m_children.value(name.toLower());
}

QList<const FrDataNode *> FrBandTree::allNodes() const
{
    QList<const FrDataNode *> out;
    collect(roots, out);
    return out;
}

const FrDataNode *FrBandTree::nodeOf(const FrComponent *band) const
{
    for (const FrDataNode *n : allNodes()) {
        if (n->band == band || n->header == band || n->footer == band)
            return n;
        for (const FrBandGroup &g : n->groups)
            if (g.header == band || g.footer == band)
                return n;
    }
    return nullptr;
}

} // namespace fr
