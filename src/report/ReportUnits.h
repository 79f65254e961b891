#pragma once

// Report positions are in the format's units: 96 per inch.
namespace fr {
constexpr double UnitsPerInch = 96.0;
constexpr double UnitsPerMm = UnitsPerInch / 25.4;
inline double mmToUnits(double mm) { return mm * UnitsPerMm; }
inline double unitsToMm(double u) { return u / UnitsPerMm; }
} // namespace fr
