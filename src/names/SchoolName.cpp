#include "names/SchoolName.h"

#include <QStringList>

namespace {

// Nouns a school's name is built on, and their prepositional forms.
const char *const Nouns[][2] = {
    {"учреждение", "учреждении"}, {"организация", "организации"}, {"школа", "школе"},
    {"гимназия", "гимназии"},     {"лицей", "лицее"},             {"школа-интернат", "школе-интернате"},
    {"центр", "центре"},          {"комплекс", "комплексе"},      {"колледж", "колледже"},
};

// Adjective endings (nominative → prepositional), longest first.
const char *const Endings[][2] = {
    {"ое", "ом"}, {"ее", "ем"}, {"ая", "ой"}, {"яя", "ей"}, {"ый", "ом"}, {"ий", "ем"}, {"ой", "ом"},
};

QString keepCase(const QString &source, const QString &lower)
{
    if (!source.isEmpty() && source.at(0).isUpper())
        return lower.left(1).toUpper() + lower.mid(1);
    return lower;
}

} // namespace

QString ProposePrepositionalSchoolName(const QString &name)
{
    QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words) {
        if (word.startsWith(QChar(0x00AB)) || word.startsWith(QLatin1Char('"')) || word.contains(QChar(0x2116)))
            break;
        const QString lower = word.toLower();
        bool noun = false;
        for (const auto &n : Nouns)
            if (lower == QString::fromUtf8(n[0])) {
                word = keepCase(word, QString::fromUtf8(n[1]));
                noun = true;
                break;
            }
        if (noun)
            break;
        bool declined = false;
        for (const auto &e : Endings) {
            const QString ending = QString::fromUtf8(e[0]);
            if (lower.size() > 3 && lower.endsWith(ending)) {
                word = word.left(word.size() - 2) + QString::fromUtf8(e[1]);
                declined = true;
                break;
            }
        }
        // A word neither adjective nor a known noun: leave the rest as written.
        if (!declined)
            break;
    }
    return words.join(QLatin1Char(' '));
}
