#include "report/designer/FrDesignCanvas.h"

#include "report/model/FrUnits.h"
#include "report/render/FrPageBackground.h"
#include "report/render/FrPagePainter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>
#include <cmath>

namespace fr {

namespace {

constexpr int kPad = 24;          // desk around the sheet
constexpr int kGutter = 150;      // room left of the sheet for band captions
constexpr double kHandle = 7;     // handle size, pixels
const QColor kDesk(0x83, 0x89, 0x90);
const QColor kSelection(0x1a, 0x73, 0xe8);

QColor bandColor(const FrComponent *band)
{
    switch (band->bandType()) {
    case FrBandType::PageHeader: case FrBandType::PageFooter: return QColor(0x6d, 0x9e, 0xd6);
    case FrBandType::ReportTitle: case FrBandType::ReportSummary: return QColor(0x9b, 0x7c, 0xc9);
    case FrBandType::Data: return QColor(0x4c, 0xaf, 0x7a);
    case FrBandType::Header: case FrBandType::Footer: return QColor(0xd9, 0xa4, 0x41);
    case FrBandType::GroupHeader: case FrBandType::GroupFooter: return QColor(0xd9, 0x72, 0x4f);
    default: return QColor(0x8a, 0x8f, 0x98);
    }
}

} // namespace

FrDesignCanvas::FrDesignCanvas(FrDesignDocument *doc, QWidget *parent)
    : QWidget(parent), m_doc(doc)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Страница макета"));
    setAccessibleDescription(hint());
    connect(doc, &FrDesignDocument::changed, this, [this] {
        updateSize();
        update();
    });
    connect(doc, &FrDesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
}

QString FrDesignCanvas::hint()
{
    return QStringLiteral("Tab — следующий объект, стрелки — сдвиг на 0,1 мм (с Ctrl — на 1 мм), "
                          "Shift+стрелки — размер, Enter — текст, Ctrl+Tab — к панели свойств");
}

void FrDesignCanvas::setPage(FrComponent *page)
{
    m_page = page;
    m_drag = NoDrag;
    m_overrides.clear();
    updateSize();
    update();
}

void FrDesignCanvas::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    updateSize();
    update();
}

double FrDesignCanvas::scale() const
{
    return m_zoom * logicalDpiX() / UnitsPerInch;
}

void FrDesignCanvas::setTool(Tool tool)
{
    m_tool = tool;
    setCursor(tool == SelectTool ? Qt::ArrowCursor : Qt::CrossCursor);
}

void FrDesignCanvas::setGridVisible(bool on)
{
    m_grid = on;
    update();
}

void FrDesignCanvas::setGridStep(double mm)
{
    m_gridMm = mm;
    update();
}

void FrDesignCanvas::setBackgroundVisible(bool on)
{
    m_showBackground = on;
    update();
}

QSize FrDesignCanvas::sizeHint() const
{
    if (!m_page)
        return QSize(400, 400);
    const QSizeF sheet = FrDesignGeometry::paperUnits(m_page) * scale();
    const int gutter = FrDesignGeometry::bandsOf(m_page).isEmpty() ? kPad : kGutter;
    return QSize(gutter + qCeil(sheet.width()) + kPad, kPad + qCeil(sheet.height()) + kPad);
}

void FrDesignCanvas::updateSize()
{
    setMinimumSize(sizeHint());
    emit geometryChanged();
}

QPointF FrDesignCanvas::sheetOrigin() const
{
    if (!m_page)
        return {};
    const QSize need = sizeHint();
    const int gutter = FrDesignGeometry::bandsOf(m_page).isEmpty() ? kPad : kGutter;
    const double extra = qMax(0, width() - need.width());
    return QPointF(std::round(gutter + extra / 2), kPad);
}

QPointF FrDesignCanvas::toSheet(const QPointF &w) const
{
    return (w - sheetOrigin()) / scale();
}

QPointF FrDesignCanvas::toWidget(const QPointF &s) const
{
    return sheetOrigin() + s * scale();
}

QString FrDesignCanvas::bandCaption(const FrComponent *band)
{
    QString kind;
    switch (band->bandType()) {
    case FrBandType::ReportTitle: kind = QStringLiteral("Заголовок отчёта"); break;
    case FrBandType::ReportSummary: kind = QStringLiteral("Итог отчёта"); break;
    case FrBandType::PageHeader: kind = QStringLiteral("Верх страницы"); break;
    case FrBandType::PageFooter: kind = QStringLiteral("Низ страницы"); break;
    case FrBandType::ColumnHeader: kind = QStringLiteral("Заголовок колонки"); break;
    case FrBandType::ColumnFooter: kind = QStringLiteral("Низ колонки"); break;
    case FrBandType::Data: kind = QStringLiteral("Данные %1 уровня").arg(band->dataLevel()); break;
    case FrBandType::Header: kind = QStringLiteral("Заголовок данных"); break;
    case FrBandType::Footer: kind = QStringLiteral("Подвал данных"); break;
    case FrBandType::GroupHeader: kind = QStringLiteral("Заголовок группы"); break;
    case FrBandType::GroupFooter: kind = QStringLiteral("Подвал группы"); break;
    case FrBandType::Child: kind = QStringLiteral("Дочерняя полоса"); break;
    case FrBandType::Overlay: kind = QStringLiteral("Фоновая полоса"); break;
    default: kind = QStringLiteral("Полоса"); break;
    }
    return kind;
}

// ---- Painting

void FrDesignCanvas::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), kDesk);
    if (!m_page)
        return;
    const double s = scale();
    const QRectF sheetPx(sheetOrigin(), FrDesignGeometry::paperUnits(m_page) * s);
    p.fillRect(sheetPx.translated(3, 3), QColor(0, 0, 0, 70));
    p.fillRect(sheetPx, Qt::white);

    p.save();
    p.translate(sheetOrigin());
    p.scale(s, s);
    const QRectF sheet(QPointF(0, 0), FrDesignGeometry::paperUnits(m_page));
    p.setClipRect(sheet);
    if (m_showBackground && FrPageBackground::has(m_page)) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(FrPageBackground::rect(m_page), FrPageBackground::image(m_page));
    }
    if (m_grid)
        paintGrid(p, sheet);
    paintBands(p);
    QPen margin(QColor(0x5b, 0x9b, 0xd5), 1, Qt::DashLine);
    margin.setCosmetic(true);
    p.setPen(margin);
    p.setBrush(Qt::NoBrush);
    p.drawRect(FrDesignGeometry::printableRect(m_page));

    FrPagePainter::paint(p, FrDesignGeometry::designPage(m_page, m_overrides), 1);

    // Bounds of what the painter leaves unseen: frameless texts, hidden and placeholder objects.
    QPen outline(QColor(0x9a, 0xa0, 0xa8), 1, Qt::DotLine);
    outline.setCosmetic(true);
    QFont small = font();
    small.setPixelSize(qMax(6, int(9 / s)));
    for (const FrComponent *c : FrDesignGeometry::objectsOf(m_page)) {
        const QRectF r = m_overrides.value(c, FrDesignGeometry::objectRect(c)).normalized();
        if (c->kind() == FrKind::Line)
            continue;
        if (c->frame().typ != 15 && c->kind() != FrKind::Shape) {
            p.setPen(outline);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        const bool placeholder = c->kind() == FrKind::Subreport || c->kind() == FrKind::BarCode
                                 || c->kind() == FrKind::Rich || c->kind() == FrKind::OtherView
                                 || (c->kind() == FrKind::Picture && c->attr(QStringLiteral("Picture.PropData")).isEmpty());
        if (placeholder) {
            p.setPen(QColor(0x70, 0x76, 0x7e));
            p.setFont(small);
            p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap,
                       c->kind() == FrKind::Subreport ? QStringLiteral("Вложенный отчёт: ") + c->attr(QStringLiteral("Page"))
                                                      : c->name());
        }
        if (!c->visible())
            p.fillRect(r, QBrush(QColor(120, 120, 120, 90), Qt::BDiagPattern));
    }
    if (m_drag == CreateDrag && m_dragStarted) {
        QPen pen(kSelection, 1, Qt::DashLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(QColor(26, 115, 232, 25));
        if (m_tool == LineTool)
            p.drawLine(m_resizeRect.topLeft(), m_resizeRect.bottomRight());
        else
            p.drawRect(m_resizeRect.normalized());
    }
    p.restore();

    p.setPen(QColor(0, 0, 0, 60));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheetPx.adjusted(-0.5, -0.5, 0.5, 0.5));
    paintSelection(p);
    if (m_drag == RubberDrag && m_dragStarted) {
        const QRectF r(toWidget(m_rubber.topLeft()), toWidget(m_rubber.bottomRight()));
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        p.setBrush(QColor(26, 115, 232, 30));
        p.drawRect(r.normalized());
    }
}

void FrDesignCanvas::paintGrid(QPainter &p, const QRectF &sheet)
{
    const double s = scale();
    double stepMm = m_gridMm;
    // Never denser than one line every six pixels.
    while (mmToUnits(stepMm) * s < 6)
        stepMm *= stepMm < 5 ? 2 : 5;
    QPen minor(QColor(0xe4, 0xe9, 0xef), 1);
    minor.setCosmetic(true);
    QPen major(QColor(0xcf, 0xd8, 0xe2), 1);
    major.setCosmetic(true);
    const int nx = int(sheet.width() / mmToUnits(stepMm));
    const int ny = int(sheet.height() / mmToUnits(stepMm));
    const double alpha = FrPageBackground::has(m_page) && m_showBackground ? 0.5 : 1.0;
    p.save();
    p.setOpacity(alpha);
    for (int i = 1; i <= nx; ++i) {
        const double mm = i * stepMm;
        p.setPen(std::fmod(mm + 1e-6, 10) < 1e-3 ? major : minor);
        p.drawLine(QPointF(mmToUnits(mm), 0), QPointF(mmToUnits(mm), sheet.height()));
    }
    for (int i = 1; i <= ny; ++i) {
        const double mm = i * stepMm;
        p.setPen(std::fmod(mm + 1e-6, 10) < 1e-3 ? major : minor);
        p.drawLine(QPointF(0, mmToUnits(mm)), QPointF(sheet.width(), mmToUnits(mm)));
    }
    p.restore();
}

void FrDesignCanvas::paintBands(QPainter &p)
{
    for (const FrComponent *band : FrDesignGeometry::bandsOf(m_page)) {
        const QRectF r = FrDesignGeometry::bandRect(band);
        QColor tint = bandColor(band);
        tint.setAlpha(m_doc->isSelected(band) ? 45 : 20);
        p.fillRect(r, tint);
        QPen edge(bandColor(band), 1);
        edge.setCosmetic(true);
        p.setPen(edge);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        edge.setStyle(Qt::DotLine);
        p.setPen(edge);
        p.drawLine(r.topLeft(), r.topRight());
    }
}

void FrDesignCanvas::paintSelection(QPainter &p)
{
    // Band captions in the gutter, each a tab pointing at its strip.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont small = font();
    small.setPointSizeF(qMax(7.0, font().pointSizeF() - 1));
    p.setFont(small);
    const QFontMetrics fm(small);
    const double gutterLeft = sheetOrigin().x() - kGutter + 8;
    for (FrComponent *band : FrDesignGeometry::bandsOf(m_page)) {
        const QRectF r = FrDesignGeometry::bandRect(band);
        const QPointF tl = toWidget(r.topLeft());
        const double h = qMax(fm.height() + 2.0, r.height() * scale());
        const QRectF tab(gutterLeft, tl.y(), sheetOrigin().x() - gutterLeft - 4, h);
        const QColor c = bandColor(band);
        const bool selected = m_doc->isSelected(band);
        p.fillRect(tab, selected ? c : c.lighter(165));
        p.fillRect(QRectF(tab.right() - 3, tab.top(), 3, tab.height()), c.darker(115));
        p.setPen(selected ? Qt::white : QColor(0x20, 0x24, 0x28));
        // Kind and name on two lines where the strip has room, else on one.
        const bool twoLines = h >= 2 * fm.height() + 2;
        const QString first = twoLines ? bandCaption(band) : bandCaption(band) + QStringLiteral(": ") + band->name();
        p.drawText(tab.adjusted(5, 1, -6, 0), Qt::AlignLeft | Qt::AlignTop,
                   fm.elidedText(first, Qt::ElideRight, int(tab.width()) - 10));
        if (twoLines)
            p.drawText(tab.adjusted(5, fm.height() + 1, -6, 0), Qt::AlignLeft | Qt::AlignTop,
                       fm.elidedText(band->name(), Qt::ElideRight, int(tab.width()) - 10));
    }

    p.setRenderHint(QPainter::Antialiasing, true);
    for (FrComponent *c : m_doc->selection()) {
        if (!c->isView() || c->page() != m_page)
            continue;
        QRectF r = m_overrides.value(c, FrDesignGeometry::objectRect(c));
        if (c->kind() == FrKind::Line) {
            FrPreparedItem item;
            FrDesignGeometry::designItem(c, r, &item);
            p.setPen(QPen(kSelection, 1, Qt::DashLine));
            p.drawLine(toWidget(item.rect.topLeft()), toWidget(item.rect.bottomRight()));
        } else {
            r = r.normalized();
            p.setPen(QPen(kSelection, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(toWidget(r.topLeft()), toWidget(r.bottomRight())).adjusted(-1, -1, 1, 1));
        }
        p.setPen(QPen(kSelection, 1));
        p.setBrush(m_doc->selection().size() == 1 ? QBrush(Qt::white) : QBrush(kSelection));
        for (const QRectF &h : handles(c))
            p.drawRect(h);
    }
}

QVector<QRectF> FrDesignCanvas::handles(const FrComponent *c) const
{
    QVector<QRectF> out;
    const QRectF r = m_overrides.value(c, FrDesignGeometry::objectRect(c));
    auto box = [](const QPointF &at) { return QRectF(at.x() - kHandle / 2, at.y() - kHandle / 2, kHandle, kHandle); };
    if (c->kind() == FrKind::Line) {
        FrPreparedItem item;
        FrDesignGeometry::designItem(c, r, &item);
        out << box(toWidget(item.rect.topLeft())) << box(toWidget(item.rect.bottomRight()));
        return out;
    }
    const QRectF w(toWidget(r.normalized().topLeft()), toWidget(r.normalized().bottomRight()));
    const QPointF pts[8] = {w.topLeft(), QPointF(w.center().x(), w.top()), w.topRight(), QPointF(w.right(), w.center().y()),
                            w.bottomRight(), QPointF(w.center().x(), w.bottom()), w.bottomLeft(), QPointF(w.left(), w.center().y())};
    for (const QPointF &pt : pts)
        out << box(pt);
    return out;
}

int FrDesignCanvas::handleAt(const QPointF &pos) const
{
    if (m_doc->selection().size() != 1 || !m_doc->selection().first()->isView())
        return -1;
    const QVector<QRectF> hs = handles(m_doc->selection().first());
    for (int i = 0; i < hs.size(); ++i)
        if (hs[i].adjusted(-2, -2, 2, 2).contains(pos))
            return i;
    return -1;
}

FrComponent *FrDesignCanvas::bandCaptionAt(const QPointF &pos) const
{
    if (pos.x() >= sheetOrigin().x())
        return nullptr;
    const QFontMetrics fm(font());
    for (FrComponent *band : FrDesignGeometry::bandsOf(m_page)) {
        const QRectF r = FrDesignGeometry::bandRect(band);
        const double top = toWidget(r.topLeft()).y();
        if (pos.y() >= top && pos.y() < top + qMax(double(fm.height()), r.height() * scale()))
            return band;
    }
    return nullptr;
}

// ---- Mouse

double FrDesignCanvas::snapped(double units, bool snap) const
{
    return snap ? FrDesignGeometry::snap(units, m_gridMm) : units;
}

void FrDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (!m_page || event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    const bool snap = m_snap && !(event->modifiers() & Qt::AltModifier);
    m_pressWidget = pos;
    m_pressSheet = toSheet(pos);
    m_dragStarted = false;
    m_overrides.clear();

    if (m_tool != SelectTool) {
        m_drag = CreateDrag;
        const QPointF start(snapped(m_pressSheet.x(), snap), snapped(m_pressSheet.y(), snap));
        m_pressSheet = start;
        m_resizeRect = QRectF(start, start);
        return;
    }
    m_handle = handleAt(pos);
    if (m_handle >= 0) {
        m_drag = ResizeDrag;
        m_dragObject = m_doc->selection().first();
        m_dragStart = FrDesignGeometry::objectRect(m_dragObject);
        m_resizeRect = m_dragStart;
        return;
    }
    if (FrComponent *band = bandCaptionAt(pos)) {
        m_doc->setSelection({band});
        m_drag = NoDrag;
        return;
    }
    FrComponent *hit = FrDesignGeometry::objectAt(m_page, m_pressSheet, 3 / scale());
    const bool shift = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (hit) {
        if (shift) {
            m_doc->toggleSelected(hit);
            m_drag = NoDrag;
            return;
        }
        if (!m_doc->isSelected(hit))
            m_doc->setSelection({hit});
        m_drag = MoveDrag;
        m_dragObject = hit;
        m_dragStart = FrDesignGeometry::hitRect(hit, 0);
        m_moveDelta = QPointF();
        return;
    }
    m_drag = RubberDrag;
    m_rubberBase = shift ? m_doc->selection() : QList<FrComponent *>();
    if (!shift)
        m_doc->clearSelection();
    m_rubber = QRectF(m_pressSheet, m_pressSheet);
}

QRectF FrDesignCanvas::resizedRect(const QPointF &sheetPos, bool snap) const
{
    const QPointF pt(snapped(sheetPos.x(), snap), snapped(sheetPos.y(), snap));
    QRectF r = m_dragStart;
    if (m_dragObject->kind() == FrKind::Line) {
        FrPreparedItem item;
        FrDesignGeometry::designItem(m_dragObject, m_dragStart, &item);
        QPointF a = item.rect.topLeft(), b = item.rect.bottomRight();
        const bool horizontal = m_dragStart.height() == 0 && !m_dragObject->flag(QStringLiteral("Diagonal"), false);
        const bool vertical = m_dragStart.width() == 0 && !m_dragObject->flag(QStringLiteral("Diagonal"), false);
        QPointF &end = m_handle == 0 ? a : b;
        if (!vertical)
            end.setX(pt.x());
        if (!horizontal)
            end.setY(pt.y());
        return QRectF(a, QSizeF(b.x() - a.x(), b.y() - a.y()));
    }
    r = r.normalized();
    switch (m_handle) {
    case 0: r.setTopLeft(pt); break;
    case 1: r.setTop(pt.y()); break;
    case 2: r.setTopRight(pt); break;
    case 3: r.setRight(pt.x()); break;
    case 4: r.setBottomRight(pt); break;
    case 5: r.setBottom(pt.y()); break;
    case 6: r.setBottomLeft(pt); break;
    case 7: r.setLeft(pt.x()); break;
    }
    return r.normalized();
}

void FrDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const QPointF sheetPos = toSheet(pos);
    if (m_page) {
        const QSizeF paper = FrDesignGeometry::paperUnits(m_page);
        emit cursorMoved(sheetPos, QRectF(QPointF(0, 0), paper).contains(sheetPos));
    }
    if (m_drag == NoDrag || !(event->buttons() & Qt::LeftButton)) {
        if (m_tool == SelectTool && m_page) {
            static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                      Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                      Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            const int h = handleAt(pos);
            if (h >= 0)
                setCursor(m_doc->selection().first()->kind() == FrKind::Line ? Qt::CrossCursor : shapes[h]);
            else if (FrDesignGeometry::objectAt(m_page, sheetPos, 3 / scale()))
                setCursor(Qt::SizeAllCursor);
            else
                setCursor(Qt::ArrowCursor);
        }
        return;
    }
    if (!m_dragStarted && (pos - m_pressWidget).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragStarted = true;
    const bool snap = m_snap && !(event->modifiers() & Qt::AltModifier);
    switch (m_drag) {
    case MoveDrag: {
        // The grabbed object's corner lands on the grid; the others keep their distance to it.
        const QPointF raw = sheetPos - m_pressSheet;
        const QPointF corner(snapped(m_dragStart.left() + raw.x(), snap), snapped(m_dragStart.top() + raw.y(), snap));
        m_moveDelta = corner - m_dragStart.topLeft();
        m_overrides.clear();
        for (FrComponent *c : m_doc->selection())
            if (c->isView())
                m_overrides.insert(c, FrDesignGeometry::objectRect(c).translated(m_moveDelta));
        break;
    }
    case ResizeDrag:
        m_resizeRect = resizedRect(sheetPos, snap);
        m_overrides.clear();
        m_overrides.insert(m_dragObject, m_resizeRect);
        break;
    case RubberDrag: {
        m_rubber = QRectF(m_pressSheet, sheetPos);
        QList<FrComponent *> list = m_rubberBase;
        list += FrDesignGeometry::objectsIn(m_page, m_rubber);
        m_doc->setSelection(list);
        break;
    }
    case CreateDrag:
        m_resizeRect = QRectF(m_pressSheet, QPointF(snapped(sheetPos.x(), snap), snapped(sheetPos.y(), snap)));
        break;
    case NoDrag:
        break;
    }
    update();
}

void FrDesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == NoDrag)
        return;
    const Drag drag = m_drag;
    m_drag = NoDrag;
    m_overrides.clear();
    switch (drag) {
    case MoveDrag:
        if (m_dragStarted)
            m_doc->moveBy(m_doc->selection(), m_moveDelta);
        break;
    case ResizeDrag:
        if (m_dragStarted)
            m_doc->setRect(m_dragObject, m_resizeRect.translated(-FrDesignGeometry::originOf(m_dragObject->band())));
        break;
    case CreateDrag: {
        QRectF r = m_resizeRect;
        if (!m_dragStarted || (r.width() * scale() < 4 && r.height() * scale() < 4)) {
            // A click: an object of a usual size at that point.
            const double u = FrDesignGeometry::UserUnitsPerMm;
            if (m_tool == TextTool) r.setSize(QSizeF(50 * u, 6 * u));
            else if (m_tool == LineTool) r.setSize(QSizeF(50 * u, 0));
            else r.setSize(QSizeF(30 * u, 20 * u));
        }
        if (m_tool != LineTool)
            r = r.normalized();
        FrComponent *container = FrDesignGeometry::bandAt(m_page, m_pressSheet);
        if (!container)
            container = m_page;
        const FrDesignDocument::ObjectType type = m_tool == TextTool ? FrDesignDocument::TextObject
                                                  : m_tool == LineTool ? FrDesignDocument::LineObject
                                                                       : FrDesignDocument::RectangleObject;
        FrComponent *added = m_doc->addObject(type, container, r.translated(-FrDesignGeometry::originOf(container)));
        setTool(SelectTool);
        emit toolFinished();
        if (added && type == FrDesignDocument::TextObject)
            emit editTextRequested(added);
        break;
    }
    default:
        break;
    }
    m_dragStarted = false;
    update();
}

void FrDesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_page || m_tool != SelectTool)
        return;
    FrComponent *hit = FrDesignGeometry::objectAt(m_page, toSheet(event->position()), 3 / scale());
    if (hit && hit->kind() == FrKind::Memo) {
        m_doc->setSelection({hit});
        emit editTextRequested(hit);
    }
}

void FrDesignCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_page)
        return;
    if (event->reason() == QContextMenuEvent::Mouse) {
        FrComponent *hit = FrDesignGeometry::objectAt(m_page, toSheet(event->pos()), 3 / scale());
        if (hit && !m_doc->isSelected(hit))
            m_doc->setSelection({hit});
    }
    emit contextMenuRequested(event->globalPos());
}

void FrDesignCanvas::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        emit zoomStepRequested(event->angleDelta().y() > 0 ? 1 : -1);
        event->accept();
        return;
    }
    event->ignore();
}

// ---- Keys

void FrDesignCanvas::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const double step = ctrl ? 1.0 : 0.1;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Escape:
        if (m_drag != NoDrag) {
            m_drag = NoDrag;
            m_overrides.clear();
            update();
            return;
        }
        if (m_tool != SelectTool) {
            setTool(SelectTool);
            emit toolFinished();
            return;
        }
        if (!m_doc->selection().isEmpty()) {
            m_doc->clearSelection();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab walks the objects; Ctrl+Tab leaves the page for the next control.
        if (ctrl) {
            QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !shift);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_doc->selection().size() == 1 && m_doc->selection().first()->kind() == FrKind::Memo) {
            emit editTextRequested(m_doc->selection().first());
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_doc->selection().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (shift)
        m_doc->grow(dx, dy);
    else
        m_doc->nudge(dx, dy);
}

bool FrDesignCanvas::focusNextPrevChild(bool next)
{
    // Tab walks through the page's objects, as a keyboard user picks one to move.
    if (!m_page || !hasFocus())
        return QWidget::focusNextPrevChild(next);
    const QList<FrComponent *> objects = FrDesignGeometry::objectsOf(m_page);
    if (objects.isEmpty())
        return QWidget::focusNextPrevChild(next);
    int i = m_doc->selection().isEmpty() ? -1 : objects.indexOf(m_doc->selection().constLast());
    i = next ? i + 1 : (i <= 0 ? objects.size() - 1 : i - 1);
    m_doc->setSelection({objects.at(i % objects.size())});
    return true;
}

} // namespace fr
