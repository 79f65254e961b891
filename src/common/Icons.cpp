/*
 * Draws the program's icons and splash picture with QPainter in fixed pixel coordinates.
 * CommandIcon picks a drawing by command name on a 32-pixel canvas and builds it from the shared
 * pieces sheet, person and badge, painted back to front. RowIcon and TemplateIcon draw on smaller
 * canvases of their own. The splash is painted by one function for both a pixmap and a caller's
 * device. The coordinates do not scale, so a new canvas size means new numbers.
 */
#include "common/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Ink(0x2b, 0x4a, 0x7a);
const QColor Paper(0xfd, 0xfd, 0xf7);

// A page with its top right corner cut off by 7 pixels and grey lines of text. It leaves its own
// pen and brush set, so a caller that draws on must choose its own.
void sheet(QPainter &p, const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 7, r.top());
    path.lineTo(r.right(), r.top() + 7);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Paper);
    p.drawPath(path);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xbf), 1.2));
    // The lines keep clear of the edges. For the 20 by 26 sheet at (6, 3) they run from x 10 to 22
    // at y 13, 17.5 and 22; the next, 26.5, is past the limit of 25.
    for (qreal y = r.top() + 10; y < r.bottom() - 4; y += 4.5)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// A head and shoulders around the centre c, with all measures as fractions of the size s. For c
// (13, 16) and s 22 the head is centred at y 8.3 and the body spans y 14.24 to 25.24, which leaves
// the lower right corner to a badge or pencil.
void person(QPainter &p, const QPointF &c, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3f, 0x7c, 0xc4));
    p.drawEllipse(QPointF(c.x(), c.y() - s * 0.35), s * 0.22, s * 0.22);
    QPainterPath body;
    body.addRoundedRect(QRectF(c.x() - s * 0.38, c.y() - s * 0.08, s * 0.76, s * 0.5), s * 0.2, s * 0.2);
    p.drawPath(body);
}

// A coloured disc in the lower right corner of a 32-pixel icon, centred on (24.5, 24.5). It must
// be drawn after the picture it marks, since it covers what lies beneath. A sign other than "+" or
// "x" leaves the disc bare.
void badge(QPainter &p, const QColor &color, const QString &sign)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(18, 18, 13, 13));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    if (sign == QLatin1String("+")) {
        p.drawLine(QPointF(24.5, 21), QPointF(24.5, 28));
        p.drawLine(QPointF(21, 24.5), QPointF(28, 24.5));
    } else if (sign == QLatin1String("x")) {
        p.drawLine(QPointF(21.8, 21.8), QPointF(27.2, 27.2));
        p.drawLine(QPointF(27.2, 21.8), QPointF(21.8, 27.2));
    }
}

} // namespace

QIcon CommandIcon(const QString &command)
{
    QPixmap pm(32, 32);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (command == QLatin1String("FileNew")) {
        sheet(p, QRectF(6, 3, 20, 26));
        badge(p, QColor(0x2e, 0x9e, 0x4f), QStringLiteral("+"));
    } else if (command == QLatin1String("FileOpen")) {
        p.setPen(QPen(QColor(0x9c, 0x6b, 0x14), 1.5));
        p.setBrush(QColor(0xf4, 0xc8, 0x5a));
        p.drawRoundedRect(QRectF(3, 8, 26, 19), 2, 2);
        p.setBrush(QColor(0xfb, 0xde, 0x8a));
        QPainterPath flap;
        // The folder's front, leaning to the right and painted over the back in a lighter colour,
        // with the outline pen still set from above.
        flap.moveTo(3, 27);
        flap.lineTo(8, 14);
        flap.lineTo(30, 14);
        flap.lineTo(26, 27);
        flap.closeSubpath();
        p.drawPath(flap);
    } else if (command == QLatin1String("FileSave")) {
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(0x4a, 0x6f, 0xa8));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(0xdd, 0xe4, 0xef));
        p.drawRect(QRectF(8, 17, 16, 11));
    } else if (command == QLatin1String("StudentCreate")) {
        person(p, QPointF(13, 16), 22);
        badge(p, QColor(0x2e, 0x9e, 0x4f), QStringLiteral("+"));
    } else if (command == QLatin1String("StudentEdit")) {
        person(p, QPointF(13, 16), 22);
        p.setPen(Qt::NoPen);
        // The pencil is drawn upright around the origin, then moved and turned by this transform:
        // its point (0, 8) lands near (18.3, 29.7), at the lower left. The transform is not
        // undone, so anything added to this branch after it would be turned too.
        p.translate(24, 24);
        p.rotate(45);
        p.setBrush(QColor(0xe0, 0x8a, 0x1e));
        p.drawRect(QRectF(-2.5, -10, 5, 14));
        p.setBrush(QColor(0x55, 0x55, 0x55));
        QPainterPath tip;
        tip.moveTo(-2.5, 4);
        tip.lineTo(2.5, 4);
        tip.lineTo(0, 8);
        tip.closeSubpath();
        p.drawPath(tip);
    } else if (command == QLatin1String("StudentDelete")) {
        person(p, QPointF(13, 16), 22);
        badge(p, QColor(0xc6, 0x28, 0x28), QStringLiteral("x"));
    } else if (command == QLatin1String("FileProperties")) {
        sheet(p, QRectF(6, 3, 20, 26));
        // Thicker blue strokes over the sheet's grey lines, the second one shorter, set this icon
        // apart from the plain sheet.
        p.setPen(QPen(QColor(0x3f, 0x7c, 0xc4), 3));
        p.drawLine(QPointF(10, 12), QPointF(22, 12));
        p.drawLine(QPointF(10, 18), QPointF(18, 18));
    } else if (command == QLatin1String("Help")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3f, 0x7c, 0xc4));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::white);
        QFont f(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the sign in proportion to the disc whatever the screen's
        // resolution; a size in points would vary with it.
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
    } else {
        // An unknown command still gets a visible icon, the bare sheet without a badge.
        sheet(p, QRectF(6, 3, 20, 26));
    }
    return QIcon(pm);
}

QIcon RowIcon(const QString &name)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("AddItem")) {
        p.setPen(QPen(QColor(0x2e, 0x9e, 0x4f), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else if (name == QLatin1String("DeleteItem")) {
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else {
        // Names other than "AddItem", "DeleteItem" and "UpItem" all get the down arrow, so a
        // misspelt name shows up as that.
        const bool up = name == QLatin1String("UpItem");
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4a, 0x6f, 0xa8));
        QPolygonF arrow;
        if (up)
            arrow << QPointF(8, 2) << QPointF(14, 9) << QPointF(10, 9) << QPointF(10, 14) << QPointF(6, 14)
                  << QPointF(6, 9) << QPointF(2, 9);
        else
            arrow << QPointF(8, 14) << QPointF(14, 7) << QPointF(10, 7) << QPointF(10, 2) << QPointF(6, 2)
                  << QPointF(6, 7) << QPointF(2, 7);
        // The two outlines mirror each other about the middle of the canvas, y becoming 16 - y:
        // the tip at (8, 2) goes to (8, 14). A change to one needs the same change in the other.
        p.drawPolygon(arrow);
    }
    return QIcon(pm);
}

QIcon TemplateIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Paper);
    // The half pixels put the thin outline on pixel centres, which keeps it from blurring over two
    // rows.
    p.drawRect(QRectF(4.5, 2.5, 15, 19));
    p.setPen(QPen(QColor(0x3f, 0x7c, 0xc4), 1.6));
    // Four lines, at y 7, 10, 13 and 16.
    for (int y = 7; y < 19; y += 3)
        p.drawLine(7, y, 17, y);
    return QIcon(pm);
}

QPixmap SplashPicture()
{
    // Not cleared first, because the painting starts by covering the whole area with an opaque
    // gradient.
    QPixmap pm(SplashPictureSize);
    QPainter p(&pm);
    PaintSplashPicture(p);
    return pm;
}

// Paints in the painter's current coordinates, from (0, 0). Only the transform and settings of the
// certificate are restored; the smoothing hint and the last font and pen stay changed for the
// caller.
void PaintSplashPicture(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, SplashPictureSize.width(), SplashPictureSize.height());
    g.setColorAt(0, QColor(0x1f, 0x3b, 0x63));
    g.setColorAt(1, QColor(0x3f, 0x7c, 0xc4));
    p.fillRect(QRect(QPoint(0, 0), SplashPictureSize), g);
    // A stylised certificate blank on the right.
    p.save();
    // From here to the restore, coordinates count from the certificate's top left corner. The turn
    // is anticlockwise about that corner, so the blank stays right of x 640, clear of the text
    // boxes, which end at 630 and 634.
    p.translate(640, 70);
    p.rotate(-6);
    p.setPen(QPen(QColor(0xc9, 0xa5, 0x4b), 3));
    p.setBrush(QColor(0xfb, 0xf6, 0xe6));
    p.drawRoundedRect(QRectF(0, 0, 260, 340), 8, 8);
    p.setPen(QPen(QColor(0xc9, 0xa5, 0x4b), 1.5));
    p.drawRoundedRect(QRectF(12, 12, 236, 316), 5, 5);
    p.setPen(QPen(QColor(0x8a, 0x97, 0xad), 2));
    // Nine lines, at y 120 to 296, below the heading and inside the inner border that ends at 328.
    for (int y = 120; y < 300; y += 22)
        p.drawLine(40, y, 220, y);
    QFont tf(QStringLiteral("Liberation Serif"));
    tf.setPixelSize(30);
    tf.setBold(true);
    p.setFont(tf);
    p.setPen(QColor(0x1f, 0x3b, 0x63));
    p.drawText(QRectF(0, 40, 260, 50), Qt::AlignCenter, QStringLiteral("АТТЕСТАТ"));
    p.restore();

    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(96);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The text boxes are stacked by hand: this one ends at y 240, the next spans 250 to 370 and
    // the version starts at 420. A larger font needs the ones below moved.
    p.drawText(QRectF(70, 120, 560, 120), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Острел"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(26);
    p.setFont(sub);
    p.setPen(QColor(0xdd, 0xe8, 0xf6));
    // Three lines of their own, in a box tall enough for all three.
    p.drawText(QRectF(74, 250, 560, 120), Qt::AlignLeft,
               QStringLiteral("Документы об образовании\nдля учебных заведений\nсреднего общего образования"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(16);
    p.setFont(small);
    p.drawText(QRectF(74, 420, 560, 30), Qt::AlignLeft, QStringLiteral("Версия 1.0"));
}
