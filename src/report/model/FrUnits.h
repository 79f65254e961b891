#pragma once

// Report positions are in the format's units: 96 per inch (one pixel at 96 dpi).
namespace fr {
constexpr double UnitsPerInch = 96.0;
constexpr double UnitsPerMm = UnitsPerInch / 25.4;
// The application's own millimetre conversion (layout tab, corrector) uses this constant exactly.
constexpr double AppUnitsPerMm = 3.7795;
inline double mmToUnits(double mm) { return mm * UnitsPerMm; }
inline double unitsToMm(double u) { return u / UnitsPerMm; }
// Whole millimetres of a position in units, truncated toward zero by the application's constant.
// A position written as n * 3.7795 reads back as n: the tolerance absorbs the representation
// error of the product and of its 15-digit text in the file.
inline int unitsToWholeMm(double units)
{
    const double mm = units / AppUnitsPerMm;
    return int(mm + (mm < 0 ? -1e-9 : 1e-9));
}
} // namespace fr
