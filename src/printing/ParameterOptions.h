#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

class TSettings;

// The options of the parameters dialog as they travel to and from the application settings:
// fourteen switches ("1" on, anything else off) and twelve Z measures in millimetres with one
// decimal, written as decimal text with the locale's separator.
class TParameterOptions
{
public:
    static constexpr int SwitchCount = 14;
    static constexpr int MeasureCount = 12;

    // Reading order: AutoLoadStudent, AutoDisc, AutoKurs, AutoPract, AutoGos, AutoPrim,
    // KursOborot, GosOborot, PractOborot, DiscZLeft, DiscZRight, DopsvZ, DiscLineZ, DopsvLineZ.
    static const QStringList &SwitchKeys();
    // Writing order: the reading order with DopsvZ before DiscZRight.
    static const QStringList &SwitchWriteOrder();
    // DiscZLeft, DopsvZ, DiscZRight: the Z switches the apply-layout step writes.
    static const QStringList &ZSwitchKeys();
    // DiscZLW … DopZL, in reading and writing order.
    static const QStringList &MeasureKeys();
    // What "По умолчанию" restores, by measure index.
    static double MeasureDefault(int index);
    // Widths and bottom indents do not go below 0.
    static bool MeasureHasFloor(int index);

    // A measure's stored text: "," or "." as the separator, nothing else (no exponent, no
    // infinity). False for an empty or unreadable text.
    static bool ParseMeasure(const QString &text, double *value);
    // The general decimal form, at most 15 significant digits, the locale's separator.
    static QString FormatMeasure(double value);

    bool Switch(const QString &key) const;
    void SetSwitch(const QString &key, bool on);
    double Measure(int index) const { return m_measures.at(index); }
    void SetMeasure(int index, double value) { m_measures[index] = value; }

    // Opening the dialog: every switch from its key; the measures in order until the first key
    // that is absent or unreadable, which with every later one keeps its value. Returns how many
    // measures were read.
    void ReadSwitches(const TSettings &settings);
    int ReadMeasures(const TSettings &settings);
    // "ОК": the fourteen switches in writing order, then the twelve measures.
    void WriteAll(TSettings &settings) const;
    // The apply-layout step: the three Z switches, then the twelve measures.
    void WriteZ(TSettings &settings) const;
    // The three Z switches on and the measures at their defaults; the line switches stay.
    void RestoreZDefaults();

private:
    bool m_switches[SwitchCount] = {};
    QVector<double> m_measures = QVector<double>(MeasureCount, 0.0);
};

// Printer calibration: how far every page sent to a printer is moved, in millimetres with one
// decimal (keys PrintShiftX, PrintShiftY; absent or unreadable reads as 0).
namespace PrintShift {
QString KeyX();
QString KeyY();
QPointF Read(const TSettings &settings);
void Write(TSettings &settings, const QPointF &shiftMm);
} // namespace PrintShift
