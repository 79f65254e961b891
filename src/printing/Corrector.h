#pragma once

#include <QString>
#include <QStringList>

namespace fr { class FrComponent; class FrReport; }

// The corrector's inscription without its window: the object "MainMemo" on the first page of
// the template "Корректор", shown and entered in whole millimetres.
namespace Corrector {

constexpr double UnitsPerMm = 3.7795;

// n millimetres as engine units.
double MmToUnits(int mm);
// Units to whole millimetres, truncated toward zero; a value that is n * 3.7795 up to the
// template's 15 significant digits reads back as n.
int UnitsToMm(double units);

struct TInscription
{
    QStringList lines;
    QString fontName;
    int fontSize = 10;
    int x = 0, y = 0, width = 0, height = 0;   // mm
};

// What the window shows until a template file exists: an A4 page with an empty "MainMemo".
void MakeBuiltInDesign(fr::FrReport &report);
// "MainMemo" on the first report page; nullptr without one.
fr::FrComponent *MainMemo(const fr::FrReport &report);
// The message for a template that has no "MainMemo" on its first page.
QString NoMainMemoMessage();

bool Read(const fr::FrReport &report, TInscription *inscription);
// Font name, size, text, then left, top, width and height; false without "MainMemo".
bool Write(fr::FrReport &report, const TInscription &inscription);

} // namespace Corrector
