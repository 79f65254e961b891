#pragma once

#include "report/FrPreparedPage.h"

#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace fr {

// Lays text out the way the format's engine does: at 96 units per inch with linear metrics,
// so line breaks are the same on screen, paper, PDF and PNG.
class FrTextLayout
{
public:
    FrTextLayout(const QString &text, const FrViewStyle &style, double width);

    // Height of the text lines without the gaps.
    double textHeight() const { return m_height; }
    int lineCount() const { return m_lineCount; }
    // Height of an object holding the text: lines plus both vertical gaps.
    static double objectHeight(const QString &text, const FrViewStyle &style, double width);

    // Draws into rect (units), honouring the gaps, alignment, rotation, underlines and clipping.
    static void draw(QPainter &painter, const QRectF &rect, const QString &text, const FrViewStyle &style);

    // Text without the tags a memo with AllowHTMLTags may hold.
    static QString stripTags(const QString &text);

private:
    void paint(QPainter &painter, const QPointF &origin) const;

    double m_lineHeight = 0;
    double m_width = 0;       // widest line
    double m_ascent = 0;
    double m_height = 0;
    int m_lineCount = 0;
    std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
};

} // namespace fr
