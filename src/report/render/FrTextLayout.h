#pragma once

#include "report/model/FrPreparedPage.h"

#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace fr {

// Lays text out the way the format's engine does. Widths are measured at 96 units per inch with
// every character's advance rounded to a whole unit, as Windows measures text on the screen; a
// line breaks between words when the next word does not fit, and inside a word only when that
// word alone is wider than the line. So line breaks are the same on screen, paper, PDF and PNG.
class FrTextLayout
{
public:
    // width: between the side gaps of the object.
    FrTextLayout(const QString &text, const FrViewStyle &style, double width);

    // Height of the text lines without the gaps.
    double textHeight() const { return m_height; }
    int lineCount() const { return m_lineCount; }
    // Width of the widest line.
    double textWidth() const { return m_width; }
    // The lines as laid out, for tests and diagnostics.
    QStringList lines() const;
    // Height of an object holding the text: lines plus both vertical gaps.
    static double objectHeight(const QString &text, const FrViewStyle &style, double width);
    // Width of an object that holds every paragraph on one line: the widest plus both side gaps.
    static double objectWidth(const QString &text, const FrViewStyle &style);
    // Width of one line of text in units, as the format measures it.
    static double measure(const QString &line, const FrViewStyle &style);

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
