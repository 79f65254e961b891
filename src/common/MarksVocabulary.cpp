/*
 * Builds the mark codes and their wordings anew on each call, in ascending order.
 */
#include "common/MarksVocabulary.h"

QList<QPair<int, QString>> BuiltInMarks()
{
    QList<QPair<int, QString>> marks = {
        {2, QStringLiteral("неудовлетворительно")},
        {3, QStringLiteral("удовлетворительно")},
        {4, QStringLiteral("хорошо")},
        {5, QStringLiteral("отлично")},
        {6, QStringLiteral("зачтено")},
        {7, QStringLiteral("не выполнял(а)")},
        {8, QStringLiteral("не защищал(а)")},
        {9, QStringLiteral("освобожден")},
    };
    // Codes 10 to 29 get numbered wordings, 10 reading "Пользовательское 10"; with the eight above
    // that makes 28 pairs.
    for (int n = 10; n <= 29; ++n)
        marks.append({n, QStringLiteral("Пользовательское %1").arg(n)});
    return marks;
}
