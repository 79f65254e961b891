#pragma once

#include "report/designer/FrDesignDocument.h"
#include "report/designer/FrDesignGeometry.h"

#include <QWidget>

namespace fr {

// One page of the template at real scale: the sheet, its scan, margins, grid, band strips and the
// objects drawn by the engine's painting routine. Mouse and keys select, move, resize and add;
// every change goes to the document, the canvas only shows the drag in progress.
class FrDesignCanvas : public QWidget
{
    Q_OBJECT
public:
    enum Tool { SelectTool, TextTool, LineTool, RectangleTool };

    explicit FrDesignCanvas(FrDesignDocument *doc, QWidget *parent = nullptr);

    void setPage(FrComponent *page);
    FrComponent *page() const { return m_page; }
    // 1.0 is the sheet's real size on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    double scale() const;   // pixels per unit
    void setTool(Tool tool);
    Tool tool() const { return m_tool; }
    void setGridVisible(bool on);
    void setSnap(bool on) { m_snap = on; }
    bool snapOn() const { return m_snap; }
    void setGridStep(double mm);
    double gridStep() const { return m_gridMm; }
    void setBackgroundVisible(bool on);

    // The sheet's corner in widget pixels, and the conversions.
    QPointF sheetOrigin() const;
    QPointF toSheet(const QPointF &widgetPos) const;
    QPointF toWidget(const QPointF &sheetPos) const;
    QSize sizeHint() const override;
    // The keys of the page, for a status line.
    static QString hint();
    // What a band is for, in words: "Данные 1 уровня", "Низ страницы".
    static QString bandCaption(const FrComponent *band);

signals:
    void cursorMoved(const QPointF &sheetUnits, bool inside);
    void editTextRequested(FrComponent *memo);
    void contextMenuRequested(const QPoint &globalPos);
    void toolFinished();
    void zoomStepRequested(int steps);
    void geometryChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum Drag { NoDrag, MoveDrag, ResizeDrag, RubberDrag, CreateDrag };
    // Handles: 0..7 clockwise from top-left for boxes; 0 and 1 the ends of a line.
    QVector<QRectF> handles(const FrComponent *c) const;
    int handleAt(const QPointF &widgetPos) const;
    FrComponent *bandCaptionAt(const QPointF &widgetPos) const;
    double snapped(double units, bool snap) const;
    QRectF resizedRect(const QPointF &sheetPos, bool snap) const;
    void paintGrid(QPainter &p, const QRectF &sheet);
    void paintBands(QPainter &p);
    void paintSelection(QPainter &p);
    void updateSize();

    FrDesignDocument *m_doc;
    FrComponent *m_page = nullptr;
    double m_zoom = 1.0;
    Tool m_tool = SelectTool;
    bool m_grid = true;
    bool m_snap = true;
    double m_gridMm = 1.0;
    bool m_showBackground = true;

    Drag m_drag = NoDrag;
    QPointF m_pressSheet;
    QPointF m_pressWidget;
    bool m_dragStarted = false;
    int m_handle = -1;
    FrComponent *m_dragObject = nullptr;
    QRectF m_dragStart;            // sheet rect of the object being moved or resized
    QPointF m_moveDelta;
    QRectF m_resizeRect;
    QRectF m_rubber;               // sheet units
    QList<FrComponent *> m_rubberBase;
    FrDesignGeometry::Overrides m_overrides;
};

} // namespace fr
