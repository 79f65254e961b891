/*
 * Keeps the parameter dialog's options in memory and carries them to and from the settings as
 * text. The key lists fix both the names and the order: a switch is stored at its key's position
 * in SwitchKeys, a measure at its position in MeasureKeys. Reading and writing go through
 * ParseMeasure and FormatMeasure, which must stay a matching pair so that a written measure can be
 * read back. The printer shift at the end uses the same pair for its two values.
 */
#include "printing/ParameterOptions.h"

#include "common/SharedTypes.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

const QStringList &TParameterOptions::SwitchKeys()
{
    static const QStringList keys = {
        QStringLiteral("AutoLoadStudent"), QStringLiteral("AutoDisc"), QStringLiteral("AutoKurs"),
        QStringLiteral("AutoPract"), QStringLiteral("AutoGos"), QStringLiteral("AutoPrim"),
        QStringLiteral("KursOborot"), QStringLiteral("GosOborot"), QStringLiteral("PractOborot"),
        QStringLiteral("DiscZLeft"), QStringLiteral("DiscZRight"), QStringLiteral("DopsvZ"),
        QStringLiteral("DiscLineZ"), QStringLiteral("DopsvLineZ")};
    return keys;
}

const QStringList &TParameterOptions::SwitchWriteOrder()
{
    // Built once from the reading order: DopsvZ moves from position 11 to 10 and pushes DiscZRight
    // to 11. Only the order of writing changes, since values are looked up by key.
    static const QStringList keys = [] {
        QStringList k = SwitchKeys();
        k.move(k.indexOf(QStringLiteral("DopsvZ")), k.indexOf(QStringLiteral("DiscZRight")));
        return k;
    }();
    return keys;
}

const QStringList &TParameterOptions::ZSwitchKeys()
{
    static const QStringList keys = {QStringLiteral("DiscZLeft"), QStringLiteral("DopsvZ"), QStringLiteral("DiscZRight")};
    return keys;
}

const QStringList &TParameterOptions::MeasureKeys()
{
    static const QStringList keys = {
        QStringLiteral("DiscZLW"), QStringLiteral("DiscZLH"), QStringLiteral("DiscZLT"), QStringLiteral("DiscZLL"),
        QStringLiteral("DiscZRW"), QStringLiteral("DiscZRH"), QStringLiteral("DiscZRT"), QStringLiteral("DiscZRL"),
        QStringLiteral("DopZW"), QStringLiteral("DopZH"), QStringLiteral("DopZT"), QStringLiteral("DopZL")};
    return keys;
}

double TParameterOptions::MeasureDefault(int index)
{
    // Rows of four in the order of MeasureKeys; the second row alone starts with 130 instead of
    // 100.
    static const double defaults[MeasureCount] = {100, 100, 0, 0, 130, 100, 0, 0, 100, 100, 0, 0};
    return index >= 0 && index < MeasureCount ? defaults[index] : 0;
}

bool TParameterOptions::MeasureHasFloor(int index)
{
    // Width and bottom indent are the first two of every row of four.
    return index % 4 < 2;
}

// Returns false without touching the target, so a caller's old value survives a bad text. The
// target may be null when only the form matters.
bool TParameterOptions::ParseMeasure(const QString &text, double *value)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = text.trimmed();
    if (t.size() > 30 || !form.match(t).hasMatch())
        return false;
    bool ok = false;
    double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (v == 0)
        v = 0;   // "-0" shows as 0
    if (value)
        *value = v;
    return true;
}

QString TParameterOptions::FormatMeasure(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    QLocale locale;
    // A group separator would spoil the way back: 1000 written as "1,000" would be read by
    // ParseMeasure as 1.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

bool TParameterOptions::Switch(const QString &key) const
{
    // The position in SwitchKeys is the index into m_switches, so that list must keep exactly
    // SwitchCount keys. An unknown key reads as off here and is ignored by SetSwitch.
    const int i = SwitchKeys().indexOf(key);
    return i >= 0 && m_switches[i];
}

void TParameterOptions::SetSwitch(const QString &key, bool on)
{
    const int i = SwitchKeys().indexOf(key);
    if (i >= 0)
        m_switches[i] = on;
}

void TParameterOptions::ReadSwitches(const TSettings &settings)
{
    for (const QString &key : SwitchKeys())
        SetSwitch(key, settings.Value(key) == QLatin1String("1"));
}

int TParameterOptions::ReadMeasures(const TSettings &settings)
{
    // If the fifth key is unreadable, measures 0 to 3 are replaced, 4 to 11 stay as they were, and
    // the result is 4.
    for (int i = 0; i < MeasureCount; ++i) {
        double v = 0;
        if (!ParseMeasure(settings.Value(MeasureKeys().at(i)), &v))
            return i;
        m_measures[i] = v;
    }
    return MeasureCount;
}

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}

void TParameterOptions::WriteAll(TSettings &settings) const
{
    for (const QString &key : SwitchWriteOrder())
        settings.SetValue(key, flag(Switch(key)));
    for (int i = 0; i < MeasureCount; ++i)
        settings.SetValue(MeasureKeys().at(i), FormatMeasure(m_measures.at(i)));
}

void TParameterOptions::WriteZ(TSettings &settings) const
{
    for (const QString &key : ZSwitchKeys())
        settings.SetValue(key, flag(Switch(key)));
    for (int i = 0; i < MeasureCount; ++i)
        settings.SetValue(MeasureKeys().at(i), FormatMeasure(m_measures.at(i)));
}

void TParameterOptions::RestoreZDefaults()
{
    for (const QString &key : ZSwitchKeys())
        SetSwitch(key, true);
    for (int i = 0; i < MeasureCount; ++i)
        m_measures[i] = MeasureDefault(i);
}

namespace PrintShift {

QString KeyX() { return QStringLiteral("PrintShiftX"); }
QString KeyY() { return QStringLiteral("PrintShiftY"); }

QPointF Read(const TSettings &settings)
{
    // The axes are independent: an unreadable X gives 0 without losing a good Y.
    double x = 0, y = 0;
    if (!TParameterOptions::ParseMeasure(settings.Value(KeyX()), &x))
        x = 0;
    if (!TParameterOptions::ParseMeasure(settings.Value(KeyY()), &y))
        y = 0;
    return QPointF(x, y);
}

void Write(TSettings &settings, const QPointF &shiftMm)
{
    settings.SetValue(KeyX(), TParameterOptions::FormatMeasure(shiftMm.x()));
    settings.SetValue(KeyY(), TParameterOptions::FormatMeasure(shiftMm.y()));
}

} // namespace PrintShift
