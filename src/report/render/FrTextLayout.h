#pragma once

#include "report/model/FrPreparedPage.h"

#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace fr {

// Lays text out as its author set it. The font is drawn at the whole points its em height stands
// for (FrFont::points) and measured by the font's own unhinted design advances at that size; a
// line may take the object's whole width, gaps included, and breaks between words when the next
// word does not fit, inside a word only when that word alone is wider than the line. The same
// layout measures and paints, so line breaks are the same on screen, paper, PDF and PNG.
// The line count against the room a box has (lineCount, textHeight, objectHeight) is what the
// engine's fitting reads.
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
