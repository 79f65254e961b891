#include "parameters/ShippedOptions.h"

#include "common/SharedTypes.h"
#include "printing/ParameterOptions.h"

#include <QFileInfo>

namespace ShippedOptions {

void Fill(TSettings &settings)
{
    for (const char *key : {"AutoLoadStudent", "AutoDisc", "AutoPrim"})
        settings.SetValue(QLatin1String(key), QStringLiteral("1"));
    TParameterOptions defaults;
    defaults.RestoreZDefaults();
    defaults.WriteZ(settings);
}

bool WriteIfMissing(const QString &path, QString *error)
{
    if (error)
        error->clear();
    if (QFileInfo::exists(path))
        return false;
    TSettings settings;
    Fill(settings);
    if (!settings.SaveToIni(path, QStringLiteral("main"))) {
        if (error)
            *error = QStringLiteral("Не удалось записать %1").arg(path);
        return false;
    }
    return true;
}

} // namespace ShippedOptions
