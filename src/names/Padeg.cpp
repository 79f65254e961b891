#include "names/Padeg.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

enum Sex { Undetermined = -1, Female = 0, Male = 1 };

QSet<QString> wordSet(const char *words)
{
    const QStringList list = QString::fromUtf8(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(list.cbegin(), list.cend());
}

// First names whose ending misleads (Никита, Любовь), frequent ones, diminutives and
// foreign names that a school meets; the endings cover the rest.
const QSet<QString> &maleNames()
{
    static const QSet<QString> names = wordSet(
        "александр алексей анатолий андрей антон аркадий арсений артем артемий артур богдан борис "
        "вадим валентин валерий василий венедикт вениамин виктор виталий владимир владислав "
        "всеволод вячеслав геннадий георгий герман глеб григорий давид даниил данил денис дмитрий "
        "евгений егор елисей захар иван игнат игорь илья кирилл климент константин лаврентий лев "
        "леонид макар максим марк матвей мирон михаил назар никита николай олег павел петр платон "
        "прохор роберт родион роман ростислав савелий святослав семен серафим сергей станислав "
        "степан тимофей тихон трофим федор филипп эдуард эмиль юлиан юрий ян ярослав "
        "данила гаврила кузьма фома лука савва иона "
        "дима миша паша гриша коля ваня петя вова сережа леша толя костя витя федя юра гоша "
        "азат айдар али алибек амир арслан булат дамир ильдар ильнур ильшат ислам камиль марат "
        "магомед мухаммад мурат нурлан рамиль ренат ринат рашид рафик рустам руслан тагир тимур "
        "фарид шамиль эльдар эльчин гусейн муса иса мустафа хамза "
        "ашот арам тигран гурген давит шота гия вано резо "
        "джон майкл питер томас том джеймс уильям хосе пьер жан ганс мартин пауль луи анри франц");
    return names;
}

const QSet<QString> &femaleNames()
{
    static const QSet<QString> names = wordSet(
        "любовь нинель рахиль юдифь эсфирь руфь ассоль адель жизель изабель "
        "анна мария елена ольга наталья наталия татьяна екатерина ирина светлана юлия анастасия "
        "дарья полина алина виктория ксения марина софья софия валерия вероника елизавета "
        "александра алена кристина людмила галина надежда нина вера евгения ангелина арина алиса "
        "варвара диана карина ульяна милана ева яна олеся оксана лариса зоя тамара валентина "
        "раиса антонина лидия маргарита эльвира инна жанна снежана злата василиса таисия кира "
        "майя стефания есения мирослава регина римма "
        "айгуль гульнур гульназ гульшат лейсан алсу айгерим айгюн нигяр гюльнар зейнаб "
        "гульнара диляра зарина фатима амина мадина лейла камила "
        "мари мэри натали софи николь жаклин кэтрин элизабет маргарет ирэн агнес кармен эдит");
    return names;
}

// Short forms used for both sexes.
const QSet<QString> &commonNames()
{
    static const QSet<QString> names = wordSet("саша женя валя шура слава мишель");
    return names;
}

bool endsWithAny(const QString &word, std::initializer_list<const char *> endings)
{
    for (const char *ending : endings)
        if (word.endsWith(QString::fromUtf8(ending)))
            return true;
    return false;
}

bool isFemalePatronymic(const QString &word)
{
    return word.size() >= 5 && endsWithAny(word, {"вна", "чна", "шна"});
}

bool isMalePatronymic(const QString &word)
{
    return word.size() >= 4 && endsWithAny(word, {"ич", "ыч"});
}

// "Ибрагим оглы", "Рафик кызы": the word after the father's name.
int turkicMarker(const QString &word)
{
    static const QSet<QString> male = wordSet("оглы оглу улы уулу угли");
    static const QSet<QString> female = wordSet("кызы гызы кизи");
    return male.contains(word) ? Male : female.contains(word) ? Female : Undetermined;
}

// A known first name only.
int knownName(const QString &word)
{
    if (commonNames().contains(word))
        return Undetermined;
    if (maleNames().contains(word))
        return Male;
    if (femaleNames().contains(word))
        return Female;
    return Undetermined;
}

int firstNameSex(const QString &word)
{
    if (commonNames().contains(word))
        return Undetermined;
    const int known = knownName(word);
    if (known != Undetermined)
        return known;
    // Анна-Мария: the first part decides.
    if (word.contains(QLatin1Char('-')))
        return firstNameSex(word.section(QLatin1Char('-'), 0, 0));
    if (word.size() < 3)
        return Undetermined;
    if (endsWithAny(word, {"а", "я"}))
        return Female;
    if (endsWithAny(word, {"ий", "ей", "ай"}))
        return Male;
    return Undetermined;
}

int surnameSex(const QString &word)
{
    // Петров-Водкин, Римская-Корсакова: any part that tells.
    if (word.contains(QLatin1Char('-'))) {
        const QStringList parts = word.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            const int sex = surnameSex(part);
            if (sex != Undetermined)
                return sex;
        }
        return Undetermined;
    }
    // Short words (Ли, Лин, Ов) are too short to tell by the ending.
    if (word.size() < 4)
        return Undetermined;
    if (endsWithAny(word, {"ова", "ева", "ина", "ына", "ая", "яя"}))
        return Female;
    if (endsWithAny(word, {"ов", "ев", "ин", "ын", "ий", "ый", "ой"}))
        return Male;
    return Undetermined;
}

QStringList words(const QString &fullName)
{
    QString text = fullName.toLower();
    text.replace(QChar(0x0451), QChar(0x0435)); // ё -> е
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    QStringList result;
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        // Initials ("И.", "И.И.") tell nothing.
        if (token.contains(QLatin1Char('.')))
            continue;
        result.append(token);
    }
    return result;
}

} // namespace

int GetSex(const QString &fullName)
{
    const QStringList w = words(fullName);
    if (w.isEmpty())
        return Undetermined;

    for (int i = 1; i < w.size(); ++i) {
        const int sex = turkicMarker(w.at(i));
        if (sex != Undetermined)
            return sex;
    }
    for (int i = 1; i < w.size(); ++i)
        if (isFemalePatronymic(w.at(i)))
            return Female;
    // Абрамович, Бабич are surnames too: after a known woman's name ("Анна Бабич") they
    // are not a patronymic.
    if (knownName(w.first()) != Female) {
        for (int i = 1; i < w.size(); ++i)
            if (isMalePatronymic(w.at(i)))
                return Male;
    }
    // Surname first: "Фамилия Имя".
    if (w.size() >= 2) {
        const int sex = firstNameSex(w.at(1));
        if (sex != Undetermined)
            return sex;
    }
    int sex = surnameSex(w.first());
    if (sex != Undetermined)
        return sex;
    // Name first: "Имя Фамилия".
    sex = knownName(w.first());
    if (sex != Undetermined)
        return sex;
    if (w.size() >= 2)
        return surnameSex(w.last());
    return Undetermined;
}
