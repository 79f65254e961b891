/*
 * Stacks prepared pages vertically at one scale and paints those touching the exposed area. Sizes,
 * page tops, hit tests and painting share pageSizePx and Gap, so they must change together.
 */
#include "report/preview/FrPageView.h"

#include "report/model/FrUnits.h"
#include "report/render/FrPagePainter.h"

#include <QPaintEvent>
#include <QPainter>

namespace fr {

FrPageView::FrPageView(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FrPageView::setPages(const QVector<FrPreparedPage> *pages)
{
    // The vector is not owned and must outlive its use here. Call again when its pages change, as
    // the widget size is computed now.
    m_pages = pages;
    updateSize();
}

void FrPageView::setScale(double scale)
{
    m_scale = qBound(0.05, scale, 8.0);
    updateSize();
}

// Needs pages set and a valid index. A4 at scale 1 gives 794 by 1123 pixels.
QSize FrPageView::pageSizePx(int index) const
{
    const FrPreparedPage &p = m_pages->at(index);
    return QSize(qRound(mmToUnits(p.paperMm.width()) * m_scale), qRound(mmToUnits(p.paperMm.height()) * m_scale));
}

int FrPageView::pageTop(int index) const
{
    int y = Gap;
    for (int i = 0; i < index && m_pages && i < m_pages->size(); ++i)
        y += pageSizePx(i).height() + Gap;
    return y;
}

int FrPageView::pageAt(int y) const
{
    if (!m_pages || m_pages->isEmpty())
        return -1;
    int top = Gap;
    for (int i = 0; i < m_pages->size(); ++i) {
        const int bottom = top + pageSizePx(i).height();
        // The gap is split between neighbours: its upper half belongs to the page above.
        if (y < bottom + Gap / 2)
            return i;
        top = bottom + Gap;
    }
    return m_pages->size() - 1;
}

QSize FrPageView::sizeHint() const
{
    int w = 0;
    int h = Gap;
    for (int i = 0; m_pages && i < m_pages->size(); ++i) {
        const QSize s = pageSizePx(i);
        w = qMax(w, s.width());
        h += s.height() + Gap;
    }
    return QSize(w + 2 * Gap, h);
}

void FrPageView::updateSize()
{
    // Filling at least the parent keeps the desk visible around small pages.
    resize(sizeHint().expandedTo(parentWidget() ? parentWidget()->size() : QSize()));
    update();
}

void FrPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_pages)
        return;
    int top = Gap;
    for (int i = 0; i < m_pages->size(); ++i) {
        const QSize s = pageSizePx(i);
        const QRect rect((width() - s.width()) / 2, top, s.width(), s.height());
        top += s.height() + Gap;
        // The four extra pixels cover the shadow, which is drawn three pixels down and right.
        if (!rect.adjusted(0, 0, 4, 4).intersects(event->rect()))
            continue;
        painter.fillRect(rect.translated(3, 3), QColor(60, 60, 60));
        painter.fillRect(rect, Qt::white);
        painter.save();
        painter.translate(rect.topLeft());
        painter.scale(m_scale, m_scale);
        FrPagePainter::paint(painter, m_pages->at(i), m_pages->size());
        painter.restore();
    }
}

} // namespace fr
