#pragma once

#include <QWidget>

namespace fr {

// A millimetre ruler along the page: ticks every millimetre where there is room, numbers every
// centimetre, and a mark where the mouse is.
class FrDesignRuler : public QWidget
{
    Q_OBJECT
public:
    explicit FrDesignRuler(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Pixels of the sheet's edge in this widget and pixels per unit.
    void setMapping(double originPx, double scale, double lengthMm);
    void setMarker(double units, bool shown = true);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    double m_origin = 0;
    double m_scale = 1;
    double m_lengthMm = 210;
    double m_marker = 0;
    bool m_markerShown = false;
};

} // namespace fr
