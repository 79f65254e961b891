#pragma once

// Report positions are in the format's units: 96 per inch (one pixel at 96 dpi).
namespace fr {
constexpr double UnitsPerInch = 96.0;
constexpr double UnitsPerMm = UnitsPerInch / 25.4;
// The application's own millimetre conversion (layout tab, corrector) uses this constant exactly.
constexpr double AppUnitsPerMm = 3.7795;
inline double mmToUnits(double mm) { return mm * UnitsPerMm; }
inline double unitsToMm(double u) { return u / UnitsPerMm; }
} // namespace fr
