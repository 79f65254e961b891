#include "report/designer/FrDesignCommands.h"

#include "report/designer/FrDesignDocument.h"

#include <algorithm>
#include <functional>

namespace fr {

FrAttrCommand::FrAttrCommand(FrDesignDocument *doc, const QString &text, QVector<FrAttrChange> changes, int mergeKey)
    : m_doc(doc), m_changes(std::move(changes)), m_mergeKey(mergeKey), m_generation(doc->saveGeneration())
{
    setText(text);
}

void FrAttrCommand::redo()
{
    for (const FrAttrChange &c : m_changes) {
        if (c.hasNew)
            c.component->setAttr(c.name, c.newValue);
        else
            c.component->removeAttr(c.name);
    }
    m_doc->notifyChanged();
}

void FrAttrCommand::undo()
{
    for (int i = m_changes.size() - 1; i >= 0; --i) {
        const FrAttrChange &c = m_changes[i];
        if (c.hadOld)
            c.component->setAttr(c.name, c.oldValue);
        else
            c.component->removeAttr(c.name);
    }
    m_doc->notifyChanged();
}

bool FrAttrCommand::mergeWith(const QUndoCommand *other)
{
    const auto *o = static_cast<const FrAttrCommand *>(other);
    if (o->m_mergeKey != m_mergeKey || o->m_generation != m_generation || o->m_changes.size() != m_changes.size())
        return false;
    for (int i = 0; i < m_changes.size(); ++i)
        if (o->m_changes[i].component != m_changes[i].component || o->m_changes[i].name != m_changes[i].name)
            return false;
    for (int i = 0; i < m_changes.size(); ++i) {
        m_changes[i].hasNew = o->m_changes[i].hasNew;
        m_changes[i].newValue = o->m_changes[i].newValue;
    }
    return true;
}

FrTreeCommand::FrTreeCommand(FrDesignDocument *doc, const QString &text, Mode mode, std::vector<Entry> entries)
    : m_doc(doc), m_mode(mode), m_entries(std::move(entries))
{
    setText(text);
}

void FrTreeCommand::redo()
{
    if (m_mode == Insert)
        insertAll();
    else
        removeAll();
    m_doc->notifyChanged();
}

void FrTreeCommand::undo()
{
    if (m_mode == Insert)
        removeAll();
    else
        insertAll();
    m_doc->notifyChanged();
}

void FrTreeCommand::insertAll()
{
    // Lowest positions first, so each goes back where it was.
    std::vector<Entry *> order;
    for (Entry &e : m_entries)
        order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const Entry *a, const Entry *b) {
        if (a->parent != b->parent)
            return std::less<FrComponent *>()(a->parent, b->parent);
        return a->index < b->index;
    });
    for (Entry *e : order) {
        const int at = e->index < 0 ? e->parent->childCount() : e->index;
        e->parent->insertChild(at, std::move(e->owned));
    }
}

void FrTreeCommand::removeAll()
{
    for (Entry &e : m_entries)
        e.index = e.parent->indexOf(e.component);
    std::vector<Entry *> order;
    for (Entry &e : m_entries)
        order.push_back(&e);
    // Highest positions first, so the recorded positions stay true.
    std::sort(order.begin(), order.end(), [](const Entry *a, const Entry *b) { return a->index > b->index; });
    for (Entry *e : order)
        e->owned = e->parent->takeChild(e->parent->indexOf(e->component));
}

} // namespace fr
