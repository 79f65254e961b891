/*
 * Turns a technical error text into one that a Russian-speaking user can read. ReadableErrorText
 * passes blank or Cyrillic text through; for the rest it looks up a known English fragment in a
 * table and puts the Russian sentence before the original. The result itself holds Cyrillic, so
 * passing it through a second time changes nothing.
 */
#include "common/ErrorText.h"

namespace {

bool hasCyrillic(const QString &text)
{
    // One Cyrillic letter is enough, so a Russian sentence that quotes an English table name still
    // counts as Russian.
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    return false;
}

struct Known
{
    const char *english;   // matched without regard to case, anywhere in the text
    // UTF-8 bytes, decoded with fromUtf8 when the row is chosen.
    const char *russian;
};

// SQLite's own messages first, then those of our query class and of the file system.
const Known known[] = {
    {"file is not a database", "Файл не является журналом Острела или повреждён."},
    {"database disk image is malformed", "Файл журнала повреждён."},
    {"no such table", "В файле нет нужной таблицы: это не журнал Острела, или журнал повреждён."},
    {"no such column", "В журнале нет нужного столбца: журнал сделан другой программой или повреждён."},
    {"has no column named", "В журнале нет нужного столбца: журнал сделан другой программой или повреждён."},
    {"database is locked", "Журнал занят другой программой. Повторите попытку позже."},
    {"readonly database", "Журнал открыт только для чтения: изменения записать нельзя."},
    {"unable to open database", "Не удалось открыть файл базы данных."},
    {"database or disk is full", "На диске не хватает места."},
    {"disk i/o error", "Ошибка чтения или записи на диске."},
    {"constraint failed", "Изменение не принято: оно нарушает правила журнала."},
    {"syntax error", "Внутренняя ошибка запроса к журналу."},
    {"value too high", "Значение слишком велико."},
    {"value too low", "Значение слишком мало."},
    {"not found", "В журнале нет нужного поля."},
    {"no current record", "Нет текущей записи."},
    {"already exists", "Такое значение уже есть в списке."},
    {"permission denied", "Нет доступа к файлу."},
    {"no such file or directory", "Файл или папка не найдены."},
    {"driver not loaded", "Не загружен драйвер базы данных SQLite."},
};

} // namespace

QString ReadableErrorText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || hasCyrillic(trimmed))
        return text;
    // Stands when no fragment matches, so an unknown error still gets a Russian lead-in.
    QString sentence = QStringLiteral("Произошла ошибка.");
    for (const Known &k : known) {
        if (trimmed.contains(QLatin1String(k.english), Qt::CaseInsensitive)) {
            sentence = QString::fromUtf8(k.russian);
            // The first match wins, so the higher row decides when a text holds two fragments:
            // "unable to open database: permission denied" gets the sentence about opening the
            // file.
            break;
        }
    }
    return sentence + QStringLiteral("\n\nТехнические подробности: ") + trimmed;
}
