#pragma once

#include "report/model/FrComponent.h"

#include <QUndoCommand>
#include <QVector>
#include <memory>

namespace fr {

class FrDesignDocument;

// One attribute of one component before and after an edit; absent is not the same as empty.
struct FrAttrChange {
    FrComponent *component = nullptr;
    QString name;
    bool hadOld = false;
    QString oldValue;
    bool hasNew = true;
    QString newValue;
};

// Attribute edits of any number of components as one step. Edits with the same merge key
// (typing into one field, arrow-key nudges) on the same attributes join into one step.
class FrAttrCommand : public QUndoCommand
{
public:
    FrAttrCommand(FrDesignDocument *doc, const QString &text, QVector<FrAttrChange> changes, int mergeKey);
    void redo() override;
    void undo() override;
    int id() const override { return m_mergeKey ? 1 : -1; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    FrDesignDocument *m_doc;
    QVector<FrAttrChange> m_changes;
    int m_mergeKey;
    int m_generation;   // a save in between ends the joining
};

// Components put into the tree (add, paste) or taken out of it (delete, cut). Taken components
// stay alive in the command, so that undo puts back the very same objects.
class FrTreeCommand : public QUndoCommand
{
public:
    enum Mode { Insert, Remove };
    struct Entry {
        FrComponent *parent = nullptr;
        int index = -1;                        // -1: append
        FrComponent *component = nullptr;
        std::unique_ptr<FrComponent> owned;    // while out of the tree
    };
    FrTreeCommand(FrDesignDocument *doc, const QString &text, Mode mode, std::vector<Entry> entries);
    void redo() override;
    void undo() override;

private:
    void insertAll();
    void removeAll();

    FrDesignDocument *m_doc;
    Mode m_mode;
    std::vector<Entry> m_entries;
};

} // namespace fr
