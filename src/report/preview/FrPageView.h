#pragma once

#include "report/model/FrPreparedPage.h"

#include <QVector>
#include <QWidget>

namespace fr {

// Prepared pages one under another on a grey desk, drawn by the engine's page painter.
class FrPageView : public QWidget
{
    Q_OBJECT
public:
    explicit FrPageView(QWidget *parent = nullptr);

    void setPages(const QVector<FrPreparedPage> *pages);
    // Screen pixels per unit (1.0 = 100 % on a 96 dpi screen).
    void setScale(double scale);
    double scale() const { return m_scale; }
    // Top edge of a page in widget coordinates.
    int pageTop(int index) const;
    int pageAt(int y) const;
    QSize pageSizePx(int index) const;
    QSize sizeHint() const override;

    static constexpr int Gap = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSize();

    const QVector<FrPreparedPage> *m_pages = nullptr;
    double m_scale = 1.0;
};

} // namespace fr
