#include "report/designer/FrDesignRuler.h"

#include "report/model/FrUnits.h"

#include <QPainter>

namespace fr {

FrDesignRuler::FrDesignRuler(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent), m_orientation(orientation)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (orientation == Qt::Horizontal)
        setFixedHeight(sizeHint().height());
    else
        setFixedWidth(sizeHint().width());
}

QSize FrDesignRuler::sizeHint() const
{
    const int thick = fontMetrics().height() + 8;
    return m_orientation == Qt::Horizontal ? QSize(200, thick) : QSize(thick + 6, 200);
}

void FrDesignRuler::setMapping(double originPx, double scale, double lengthMm)
{
    m_origin = originPx;
    m_scale = scale;
    m_lengthMm = lengthMm;
    update();
}

void FrDesignRuler::setMarker(double units, bool shown)
{
    m_marker = units;
    m_markerShown = shown;
    update();
}

void FrDesignRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const QColor face = palette().color(QPalette::Window);
    p.fillRect(rect(), face.darker(104));
    const double pxPerMm = mmToUnits(1) * m_scale;
    const double start = m_origin, end = m_origin + m_lengthMm * pxPerMm;
    const int thick = horizontal ? height() : width();
    // The sheet's part of the ruler is white, as paper.
    const QRectF paper = horizontal ? QRectF(start, 0, end - start, thick) : QRectF(0, start, thick, end - start);
    p.fillRect(paper, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    if (horizontal)
        p.drawLine(0, thick - 1, width(), thick - 1);
    else
        p.drawLine(thick - 1, 0, thick - 1, height());

    // Numbers every 10 mm, or every 50 mm when they would crowd.
    const int labelStep = pxPerMm * 10 >= fontMetrics().horizontalAdvance(QStringLiteral("000")) + 6 ? 10 : 50;
    const bool everyMm = pxPerMm >= 3;
    QFont small = font();
    small.setPointSizeF(qMax(6.0, font().pointSizeF() - 1));
    p.setFont(small);
    p.setPen(palette().color(QPalette::Text));
    for (int mm = 0; mm <= int(m_lengthMm); ++mm) {
        int len = 0;
        if (mm % 10 == 0) len = thick / 2;
        else if (mm % 5 == 0) len = thick / 3;
        else if (everyMm) len = thick / 6;
        if (!len)
            continue;
        const double at = start + mm * pxPerMm;
        if (horizontal)
            p.drawLine(QPointF(at, thick - len), QPointF(at, thick - 1));
        else
            p.drawLine(QPointF(thick - len, at), QPointF(thick - 1, at));
        if (mm % labelStep == 0 && mm > 0) {
            const QString label = QString::number(mm);
            if (horizontal) {
                p.drawText(QPointF(at + 2, small.pointSizeF() + 3), label);
            } else {
                p.save();
                p.translate(2 + fontMetrics().ascent() - 2, at + 2);
                p.rotate(90);
                p.drawText(QPointF(0, 0), label);
                p.restore();
            }
        }
    }
    if (m_markerShown) {
        const double at = m_origin + m_marker * m_scale;
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        if (horizontal)
            p.drawLine(QPointF(at, 0), QPointF(at, thick));
        else
            p.drawLine(QPointF(0, at), QPointF(thick, at));
    }
}

} // namespace fr
