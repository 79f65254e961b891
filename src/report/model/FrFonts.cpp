#include "report/model/FrFonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <algorithm>

namespace fr {

namespace {

// An unused second slot in faces is null and is skipped. The sameMetrics flag holds for the whole
// row, whichever face is chosen.
struct Substitution {
    const char *windowsName;
    const char *faces[2];      // first installed one wins
    bool sameMetrics;
};

// The one table of stand-ins. Liberation faces have the widths of the fonts they replace;
// the rest are the nearest in look, and texts set in them may break differently.
const Substitution substitutions[] = {
    {"Arial", {"Liberation Sans", nullptr}, true},
    {"Arial Narrow", {"Liberation Sans Narrow", nullptr}, true},
    {"Times New Roman", {"Liberation Serif", nullptr}, true},
    {"Courier New", {"Liberation Mono", nullptr}, true},
    {"Microsoft Sans Serif", {"Liberation Sans", nullptr}, false},
    {"MS Sans Serif", {"Liberation Sans", nullptr}, false},
    {"Verdana", {"DejaVu Sans", nullptr}, false},
    {"Tahoma", {"DejaVu Sans Condensed", "DejaVu Sans"}, false},
    // Windows faces of right-to-left scripts.
    {"Traditional Arabic", {"Noto Naskh Arabic", nullptr}, false},
    {"Simplified Arabic", {"Noto Naskh Arabic", nullptr}, false},
    {"Arabic Typesetting", {"Noto Naskh Arabic", nullptr}, false},
    {"Sakkal Majalla", {"Noto Naskh Arabic", nullptr}, false},
    {"Arabic Transparent", {"Noto Sans Arabic", nullptr}, false},
    {"Andalus", {"Noto Sans Arabic", nullptr}, false},
    {"David", {"Noto Serif Hebrew", nullptr}, false},
    {"Narkisim", {"Noto Serif Hebrew", nullptr}, false},
    {"FrankRuehl", {"Noto Serif Hebrew", nullptr}, false},
    {"Miriam", {"Noto Sans Hebrew", nullptr}, false},
    {"Gisha", {"Noto Sans Hebrew", nullptr}, false},
};

// Faces for the scripts our Latin faces lack, serif ones for serif faces; tried in this order
// before whatever the system would pick, so that a text prints alike on every machine.
const char *const serifFallbacks[] = {"Noto Naskh Arabic", "Noto Serif Hebrew"};
const char *const sansFallbacks[] = {"Noto Sans Arabic", "Noto Sans Hebrew"};

bool installed(const QString &family)
{
    // Read once and kept in lower case for matching without regard to case; a font installed while
    // the program runs is not noticed.
    static const QStringList families = [] {
        QStringList f = QFontDatabase::families();
        for (QString &s : f)
            s = s.toLower();
        return f;
    }();
    return families.contains(family.toLower());
}

} // namespace

FrFonts::Face FrFonts::face(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, Face> cache;
    // Held until the return, as the cache is shared between threads. The result is returned by
    // value, so later insertions cannot disturb it.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    Face f{name, true};
    if (!installed(name)) {
        f.sameMetrics = false;
        for (const Substitution &s : substitutions) {
            if (name.compare(QLatin1String(s.windowsName), Qt::CaseInsensitive) != 0)
                continue;
            // For a missing Tahoma this tries DejaVu Sans Condensed, then DejaVu Sans.
            for (const char *candidate : s.faces) {
                if (candidate && installed(QLatin1String(candidate))) {
                    f = Face{QLatin1String(candidate), s.sameMetrics};
                    break;
                }
            }
            // Only the first row for a name is used, so a second row for the same font would have
            // no effect.
            break;
        }
    }
    cache.insert(name, f);
    return f;
}

QStringList FrFonts::fallbacks(const QString &family)
{
    // Judged by the words in the name: "Liberation Serif" is serif, "Microsoft Sans Serif" is not.
    // "Times New Roman" contains neither word and gets the sans list.
    const bool serif = family.contains(QLatin1String("Serif"), Qt::CaseInsensitive)
        && !family.contains(QLatin1String("Sans"), Qt::CaseInsensitive);
    QStringList out;
    for (const char *f : serif ? serifFallbacks : sansFallbacks)
        if (installed(QLatin1String(f)))
            out.append(QLatin1String(f));
    return out;
}

QStringList FrFonts::substitutionWarnings(const QSet<QString> &names)
{
    // A QSet has no fixed order; sorting keeps the messages in the same order from run to run.
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (const QString &name : sorted) {
        if (name.isEmpty())
            continue;
        const Face f = face(name);
        if (f.sameMetrics)
            continue;
        out.append(f.family != name
                       ? QStringLiteral("Шрифт «%1» заменён шрифтом «%2» с другими размерами знаков: строки могут переноситься иначе")
                             .arg(name, f.family)
                       : QStringLiteral("Шрифт «%1» не установлен и заменён другим с иными размерами знаков: строки могут переноситься иначе")
                             .arg(name));
    }
    return out;
}

} // namespace fr
