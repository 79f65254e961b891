/*
 * Checks how a band's objects are laid out once their growth is known: where each one ends up and
 * how high the band becomes. Each table row describes the objects as a short string, which
 * objectsOf() turns into input for frFitBand(); the resulting rectangles are written back as a
 * string of the same style and compared with the row. All numbers are in the same plain units, and
 * objects share one column, so only vertical effects matter.
 */
#include "report/engine/FrBandFit.h"

#include <QTest>

using namespace fr;

// Objects as "top,height,growth[,M]" separated by ";" (M: MaxHeight); all 100 units wide at left 0.
static QVector<FrFitObject> objectsOf(const QString &text)
{
    // An empty string gives an empty list. Otherwise each part needs at least three fields, since
    // they are read by index without a check.
    QVector<FrFitObject> objects;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.trimmed().split(QLatin1Char(','));
        FrFitObject o;
        o.rect = QRectF(0, f[0].toDouble(), 100, f[1].toDouble());
        o.growth = f[2].toDouble();
        o.maxHeight = f.size() > 3 && f[3] == QLatin1String("M");
        objects.append(o);
    }
    return objects;
}

class TestFrBandFit : public QObject
{
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<QString>("objects");
        QTest::addColumn<double>("designHeight");
        QTest::addColumn<bool>("stretched");
        QTest::addColumn<QString>("expected");   // "top,height" per object, in the order given
        QTest::addColumn<double>("height");

        QTest::newRow("nothing grows") << "0,10,0; 20,10,0" << 40.0 << false << "0,10; 20,10" << 40.0;
        QTest::newRow("growth pushes the object below") << "0,10,15; 20,10,0" << 40.0 << false << "0,25; 35,10" << 40.0;
        // The second object moves from 20 to 35 and is 10 high, so the band ends at 45, not at its
        // design height of 40.
        QTest::newRow("stretched band ends at its lowest object") << "0,10,15; 20,10,0" << 40.0 << true << "0,25; 35,10" << 45.0;
        QTest::newRow("stretched band may end above its design height") << "0,10,0" << 40.0 << true << "0,10" << 10.0;
        QTest::newRow("overlapping objects do not push each other") << "0,10,15; 5,10,0" << 40.0 << false << "0,25; 5,10" << 40.0;
        QTest::newRow("touching objects do") << "0,10,15; 10,10,0" << 40.0 << false << "0,25; 25,10" << 40.0;
        // Growths of 5 and 20 lie side by side above the third object, so it moves by 20, from 30
        // to 50, and not by their sum.
        QTest::newRow("the largest growth above wins") << "0,10,5; 0,10,20; 30,10,0" << 40.0 << false << "0,15; 0,30; 50,10" << 40.0;
        // The second object moves by 10 and grows by 10, so the third moves by 20, from 20 to 40.
        QTest::newRow("growth adds up down a chain") << "0,10,10; 10,10,10; 20,10,0" << 40.0 << true << "0,20; 20,20; 40,10" << 50.0;
        QTest::newRow("a shrunk object leaves the next one where it is") << "0,10,-10; 10,10,0" << 20.0 << true << "0,0; 10,10" << 20.0;
        QTest::newRow("never a negative height") << "0,10,-30" << 20.0 << false << "0,0" << 20.0;
        QTest::newRow("MaxHeight reaches the stretched bottom") << "0,10,30; 0,5,0,M" << 20.0 << true << "0,40; 0,40" << 40.0;
        QTest::newRow("MaxHeight never shortens an object") << "0,50,0,M" << 20.0 << false << "0,50" << 20.0;
        QTest::newRow("order given is the order returned") << "20,10,0; 0,10,5" << 40.0 << false << "25,10; 0,15" << 40.0;
        QTest::newRow("no objects: the design height") << "" << 25.0 << true << "" << 25.0;
    }
    void fit()
    {
        QFETCH(QString, objects);
        QFETCH(double, designHeight);
        QFETCH(bool, stretched);
        QFETCH(QString, expected);
        QFETCH(double, height);

        const FrFitResult result = frFitBand(objectsOf(objects), designHeight, stretched);
        QStringList got;
        // arg() prints whole numbers without decimals, which is why the expected text can say
        // "0,25".
        for (const QRectF &r : result.rects)
            got << QStringLiteral("%1,%2").arg(r.top()).arg(r.height());
        QCOMPARE(got.join(QLatin1String("; ")), expected);
        QCOMPARE(result.height, height);
    }

    // A line drawn upwards (negative height) counts by its lower end when the band stretches.
    void lineDrawnUpwards()
    {
        FrFitObject line;
        // Built from two corner points, so the top is 30 and the height -20. The lower end is
        // therefore the top value, 30, and the rectangle must come back without being normalized.
        line.rect = QRectF(QPointF(0, 30), QPointF(100, 10));
        const FrFitResult result = frFitBand({line}, 50, true);
        QCOMPARE(result.height, 30.0);
        QCOMPARE(result.rects.first(), line.rect);
    }
};

QTEST_APPLESS_MAIN(TestFrBandFit)
#include "tst_frbandfit.moc"
