#include "printing/Corrector.h"

#include "report/engine/FrReport.h"

#include <cmath>

namespace Corrector {

double MmToUnits(int mm) { return mm * UnitsPerMm; }

int UnitsToMm(double units)
{
    const double mm = units / UnitsPerMm;
    // n * 3.7795 stored with 15 digits may come back a hair below n: that is still n.
    const double nearest = std::round(mm);
    if (std::fabs(mm - nearest) < 1e-7)
        return int(nearest);
    return int(std::trunc(mm));
}

// The inscription wraps within the width set for it, in the blank's Times New Roman 11.
void MakeBuiltInDesign(fr::FrReport &report)
{
    report.loadFromData(QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<TfrxReport Version=\"6.4.1\" ScriptLanguage=\"PascalScript\">"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
        "<TfrxMemoView Name=\"MainMemo\" Left=\"147.40167\" Top=\"154.96073\" Width=\"196.53556\""
        " Height=\"49.13389\" Font.Charset=\"204\" Font.Height=\"-15\" Font.Name=\"Times New Roman\""
        " ParentFont=\"False\" WordWrap=\"True\" Text=\"\"/>"
        "</TfrxReportPage></TfrxReport>"));
}

fr::FrComponent *MainMemo(const fr::FrReport &report)
{
    const fr::FrComponent *page = report.firstPage();
    return page ? page->find(QStringLiteral("MainMemo")) : nullptr;
}

QString NoMainMemoMessage()
{
    return QStringLiteral("В макете корректора на первой странице нет надписи MainMemo. "
                          "Добавьте её в редакторе или восстановите макет \"Корректор\" из папки Blanks/Defaults.");
}

bool Read(const fr::FrReport &report, TInscription *inscription)
{
    const fr::FrComponent *memo = MainMemo(report);
    if (!memo)
        return false;
    QString text = memo->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    inscription->lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    inscription->fontName = memo->fontName();
    inscription->fontSize = int(std::lround(memo->fontSize()));
    inscription->x = UnitsToMm(memo->left());
    inscription->y = UnitsToMm(memo->top());
    inscription->width = UnitsToMm(memo->width());
    inscription->height = UnitsToMm(memo->height());
    return true;
}

bool Write(fr::FrReport &report, const TInscription &inscription)
{
    fr::FrComponent *memo = MainMemo(report);
    if (!memo)
        return false;
    memo->setFontName(inscription.fontName);
    memo->setFontSize(inscription.fontSize);
    memo->setText(inscription.lines.join(QStringLiteral("\r\n")));
    memo->setLeft(MmToUnits(inscription.x));
    memo->setTop(MmToUnits(inscription.y));
    memo->setWidth(MmToUnits(inscription.width));
    memo->setHeight(MmToUnits(inscription.height));
    return true;
}

} // namespace Corrector
