#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace fr {

// Windows font names in templates and the installed faces that stand for them.
class FrFonts
{
public:
    struct Face {
        QString family;            // the face to draw with
        bool sameMetrics = true;   // false: lines may break elsewhere than under Windows
    };
    // The face for a font name of a template: the font itself when installed, else the table's
    // stand-in, else whatever the system offers (then of other metrics).
    static Face face(const QString &name);
    // Installed faces that draw the right-to-left scripts a face may lack, best first.
    static QStringList fallbacks(const QString &family);
    // One message per font of the set drawn with a face of other metrics.
    static QStringList substitutionWarnings(const QSet<QString> &names);
};

} // namespace fr
