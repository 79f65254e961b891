#pragma once

#include "report/model/FrComponent.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QVector>
#include <memory>

class QUndoStack;

namespace fr {

class FrReport;
struct FrAttrChange;

// The designer's editing model: the template tree of a report the caller holds, edited in place
// through undoable commands, the selection, saving and a return to the last saved state. Knows
// nothing of widgets, so every edit can be tested without a screen.
class FrDesignDocument : public QObject
{
    Q_OBJECT
public:
    enum ObjectType { TextObject, LineObject, RectangleObject };
    enum Edge { LeftEdge, TopEdge, WidthEdge, HeightEdge };

    explicit FrDesignDocument(FrReport &report, QObject *parent = nullptr);
    ~FrDesignDocument() override;

    FrReport &report() const { return m_report; }
    QUndoStack *undoStack() const { return m_undo; }
    QList<FrComponent *> pages() const;
    bool isModified() const;

    // Writes the report through the engine's writer and marks this state as saved.
    bool save(const QString &path, QString *error = nullptr);
    // Puts the tree back as it was last saved (or opened) and forgets the edits; see treeReplaced().
    void revertToSaved();

    // ---- Selection (objects or one band)
    const QList<FrComponent *> &selection() const { return m_selection; }
    void setSelection(const QList<FrComponent *> &components);
    void toggleSelected(FrComponent *component);
    void clearSelection() { setSelection({}); }
    bool isSelected(const FrComponent *c) const { return m_selection.contains(const_cast<FrComponent *>(c)); }

    // ---- Edits; each is one step of undo
    void moveBy(const QList<FrComponent *> &objects, const QPointF &delta);
    // Moves the selection by millimetres; repeated nudges join into one step.
    void nudge(double dxMm, double dyMm);
    // Grows the selection by millimetres, from its top-left corner.
    void grow(double dwMm, double dhMm);
    // Left, top, width and height in units relative to the object's band or page.
    void setRect(FrComponent *object, const QRectF &rect);
    // One geometry field in millimetres for all of them.
    void setEdgeMm(const QList<FrComponent *> &components, Edge edge, double mm, int mergeKey = 0);
    void setAttribute(const QList<FrComponent *> &components, const QString &name, const QString &value,
                      const QString &undoText, int mergeKey = 0);
    void setText(FrComponent *memo, const QString &text, int mergeKey = 0);
    void setFontName(const QList<FrComponent *> &objects, const QString &name);
    void setFontSize(const QList<FrComponent *> &objects, double points, int mergeKey = 0);
    void setFontStyle(const QList<FrComponent *> &objects, int styleBit, bool on);
    void setFrameSide(const QList<FrComponent *> &objects, int sideBit, bool on);
    void setFrameWidth(const QList<FrComponent *> &objects, double units, int mergeKey = 0);
    // False with a reason when the name is empty, not an identifier or taken.
    bool rename(FrComponent *component, const QString &name, QString *error = nullptr);

    // A new object on a band or directly on a page, in units relative to it; selected.
    FrComponent *addObject(ObjectType type, FrComponent *container, const QRectF &rect);
    void remove(const QList<FrComponent *> &objects);
    // The objects as clipboard bytes, and back: pasted onto their band when it is on this page,
    // else onto the page itself; selected.
    QByteArray copy(const QList<FrComponent *> &objects) const;
    QList<FrComponent *> paste(const QByteArray &data, FrComponent *page);
    static bool isClipboardData(const QByteArray &data);
    static const char *clipboardMimeType() { return "application/x-ostrel-report-objects"; }

    // ---- Page
    // A new A4 report page at the end of the report; for a template that has none.
    FrComponent *addPage();
    // Paper in millimetres as the page lies (already turned for landscape); sizeCode as the
    // format stores it (9 = A4, 256 = custom).
    void setPaper(FrComponent *page, double widthMm, double heightMm, int sizeCode);
    void setLandscape(FrComponent *page, bool landscape);
    void setMargin(FrComponent *page, Edge edge, double mm, int mergeKey = 0);
    void setBackground(FrComponent *page, const QByteArray &imageFile);
    void clearBackground(FrComponent *page);
    void setBackgroundOffset(FrComponent *page, double xMm, double yMm, int mergeKey = 0);

    // Prepares the report with each page's scan under it as an object that is not printed.
    bool preparePreview();

    // A name no component of the report has: prefix and the smallest free number.
    QString uniqueName(const QString &prefix) const;
    int newMergeKey() { return ++m_mergeCounter; }
    int saveGeneration() const { return m_saveGeneration; }
    // Called by the commands after they change the tree.
    void notifyChanged();

signals:
    // The whole tree was put back: components held from before are gone.
    void treeReplaced();
    void changed();
    void selectionChanged();
    void modifiedChanged(bool modified);

private:
    void push(const QString &text, QVector<FrAttrChange> changes, int mergeKey);
    static FrAttrChange change(FrComponent *c, const QString &name, const QString &value);
    // The font attributes an object must carry once it stops taking its parent's font.
    static void ownFont(FrComponent *c, QVector<FrAttrChange> &changes);
    void pruneSelection();
    bool inTree(const FrComponent *c) const;

    FrReport &m_report;
    QUndoStack *m_undo;
    std::unique_ptr<FrComponent> m_saved;
    QList<FrComponent *> m_selection;
    int m_mergeCounter = 0;
    int m_saveGeneration = 0;
    int m_nudgeKey = 0;
    int m_nudgeIndex = -1;
};

} // namespace fr
