#include "parameters/CalibrationSheet.h"

#include "parameters/LayoutModel.h"
#include "report/model/FrUnits.h"

#include <memory>

namespace CalibrationSheet {

namespace {

using fr::mmToUnits;

std::shared_ptr<const fr::FrViewStyle> lineStyle(double widthUnits)
{
    auto s = std::make_shared<fr::FrViewStyle>();
    s->frame.top.width = widthUnits;
    return s;
}

std::shared_ptr<const fr::FrViewStyle> textStyle(int heightUnits, bool bold, fr::FrViewStyle::HAlign align)
{
    auto s = std::make_shared<fr::FrViewStyle>();
    s->font.name = QStringLiteral("Arial");
    s->font.height = heightUnits;
    s->font.style = bold ? fr::FrFont::Bold : 0;
    s->hAlign = align;
    s->gapX = 0;
    s->gapY = 0;
    return s;
}

struct Sheet
{
    fr::FrPreparedPage page;
    std::shared_ptr<const fr::FrViewStyle> thin = lineStyle(0.5), thick = lineStyle(1.0);

    void line(double x1, double y1, double x2, double y2, bool bold = false)
    {
        fr::FrPreparedItem item;
        item.type = fr::FrPreparedItem::Line;
        item.rect = QRectF(QPointF(mmToUnits(x1), mmToUnits(y1)), QPointF(mmToUnits(x2), mmToUnits(y2)));
        item.style = bold ? thick : thin;
        page.items << item;
    }
    void text(double x, double y, double w, double h, const QString &t, const std::shared_ptr<const fr::FrViewStyle> &style)
    {
        fr::FrPreparedItem item;
        item.type = fr::FrPreparedItem::Text;
        item.rect = QRectF(mmToUnits(x), mmToUnits(y), mmToUnits(w), mmToUnits(h));
        item.text = t;
        item.style = style;
        page.items << item;
    }
};

QString mm(double v) { return LayoutModel::FormatMm(v); }

} // namespace

QVector<QPointF> CrossCentres()
{
    return {{20, 20}, {190, 20}, {105, 148.5}, {20, 277}, {190, 277}};
}

fr::FrPreparedPage Make(const QPointF &shiftMm)
{
    Sheet s;
    s.page.paperMm = QSizeF(210, 297);
    const auto label = textStyle(13, false, fr::FrViewStyle::Left);
    const auto small = textStyle(10, false, fr::FrViewStyle::Center);
    const auto title = textStyle(20, true, fr::FrViewStyle::Center);

    const QString letters = QStringLiteral("АБВГД");
    const QVector<QPointF> crosses = CrossCentres();
    for (int i = 0; i < crosses.size(); ++i) {
        const QPointF c = crosses.at(i);
        s.line(c.x() - 8, c.y(), c.x() + 8, c.y(), true);
        s.line(c.x(), c.y() - 8, c.x(), c.y() + 8, true);
        const bool rightSide = c.x() > 150;
        s.text(rightSide ? c.x() - 56 : c.x() + 2, c.y() + 1.5, 54, 10,
               QStringLiteral("%1: X %2 мм, Y %3 мм").arg(letters.at(i)).arg(mm(c.x()), mm(c.y())), label);
    }

    // Rulers from the sheet's edges: every millimetre, longer every 5 and numbered every 10.
    for (int x = 10; x <= 200; ++x) {
        const double len = x % 10 == 0 ? 5 : x % 5 == 0 ? 3.5 : 2;
        s.line(x, 40, x, 40 + len);
        if (x % 10 == 0)
            s.text(x - 5, 46, 10, 4, QString::number(x), small);
    }
    s.line(10, 40, 200, 40);
    for (int y = 50; y <= 260; ++y) {
        const double len = y % 10 == 0 ? 5 : y % 5 == 0 ? 3.5 : 2;
        s.line(40, y, 40 + len, y);
        if (y % 10 == 0)
            s.text(46, y - 2, 10, 4, QString::number(y), small);
    }
    s.line(40, 50, 40, 260);

    s.text(60, 60, 130, 8, QStringLiteral("Калибровочный лист принтера"), title);
    s.text(60, 72, 130, 80,
           QStringLiteral("1. Измерьте линейкой расстояние от левого края листа до вертикальной линии креста А "
                          "и от верхнего края листа до его горизонтальной линии. Должно быть ровно 20,0 мм.\n"
                          "2. Сдвиг по горизонтали = текущий сдвиг + (20,0 − измеренное расстояние от левого края).\n"
                          "   Сдвиг по вертикали = текущий сдвиг + (20,0 − измеренное расстояние от верхнего края).\n"
                          "   Пример: крест напечатан в 21,5 мм от левого края, текущий сдвиг 0,0 — введите −1,5.\n"
                          "3. Введите сдвиги в группе «Калибровка принтера» окна «Параметры» и напечатайте лист ещё раз: "
                          "кресты Б, В, Г и Д проверяют, что сдвиг одинаков по всему листу.\n"
                          "Шкалы размечены в миллиметрах от краёв листа."),
           label);
    s.text(60, 160, 130, 6,
           QStringLiteral("Лист напечатан со сдвигом: по горизонтали %1 мм, по вертикали %2 мм.")
               .arg(mm(shiftMm.x()), mm(shiftMm.y())),
           label);
    return s.page;
}

} // namespace CalibrationSheet
