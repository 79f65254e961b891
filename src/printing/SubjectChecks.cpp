#include "printing/SubjectChecks.h"

#include "persistence/Discipline.h"
#include "persistence/LumoMarksList.h"
#include "persistence/Student.h"

#include <QRegularExpression>

namespace {

TPrintFinding finding(const QString &text, TPrintFinding::Severity severity)
{
    TPrintFinding f;
    f.severity = severity;
    f.text = text;
    return f;
}

const QString Excellent = QStringLiteral("отлично");

// Marks that are grades below «отлично»; «зачтено» and the like are no grade.
bool isLowerGrade(const QString &word)
{
    return word == QStringLiteral("хорошо") || word == QStringLiteral("удовлетворительно")
        || word == QStringLiteral("неудовлетворительно");
}

} // namespace

bool IsPlaceholderMark(const QString &word)
{
    static const QRegularExpression placeholder(QStringLiteral("^\\s*Пользовательское\\s*\\d*\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    return placeholder.match(word).hasMatch();
}

QString ShortSubjectName(const QString &name)
{
    static const char *const forms[][2] = {
        {"Информатика и ИКТ", "Информатика"},
        {"Физическая культура", "Физкультура"},
        {"Мировая художественная культура", "МХК"},
        {"Изобразительное искусство", "ИЗО"},
    };
    const QString n = name.simplified();
    for (const auto &f : forms)
        if (n.compare(QString::fromUtf8(f[0]), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(f[1]);
    return QString();
}

QList<TPrintFinding> CheckSubjects(const TStudent &s, const TLumoMarksList &marks)
{
    QList<TPrintFinding> found;
    static const char *const languages[] = {"Родной язык", "Родная литература", "Иностранный язык",
                                            "Второй иностранный язык"};
    int excellent = 0, lower = 0;
    QString firstLower;
    for (int i = 0; i < s.disciplines().Count(); ++i) {
        const auto *d = s.disciplines().ItemAs<TDiscipline>(i);
        const QString name = d->name().simplified();
        const QString word = marks.MarkText(d->ball());
        if (IsPlaceholderMark(word))
            found << finding(QStringLiteral("Предмет «%1»: для оценки с кодом %2 в списке оценок журнала стоит "
                                            "заготовка «%3» вместо слова")
                                 .arg(name)
                                 .arg(d->ball())
                                 .arg(word.trimmed()),
                             TPrintFinding::Error);
        if (word == Excellent)
            ++excellent;
        else if (isLowerGrade(word) && lower++ == 0)
            firstLower = QStringLiteral("«%1» — «%2»").arg(name, word);
        if (!name.isEmpty() && name.at(0).isLower())
            found << finding(QStringLiteral("Предмет «%1» начинается со строчной буквы").arg(name), TPrintFinding::Warning);
        for (const char *language : languages)
            if (name.compare(QString::fromUtf8(language), Qt::CaseInsensitive) == 0)
                found << finding(QStringLiteral("Предмет «%1»: язык не указан в скобках, например «%1 (английский)»").arg(name),
                                 TPrintFinding::Warning);
    }
    if (s.diplom_otl() && lower > 0)
        found << finding(QStringLiteral("Отмечено «С отличием», но не все оценки «отлично»: %1").arg(firstLower),
                         TPrintFinding::Error);
    else if (!s.diplom_otl() && excellent > 0 && lower == 0)
        found << finding(QStringLiteral("Все итоговые оценки «отлично», а «С отличием» не отмечено"), TPrintFinding::Note);
    return found;
}
