/*
 * Gives registration numbers to the graduates who lack one and works out the order in which the
 * register walks the list. PrepareRegistrationNumbers ties this together before a print: it
 * numbers, reloads the list query and only then reads the order, because the order consists of
 * record positions in the reloaded list.
 */
#include "printing/RegistrationNumbers.h"

#include "common/SharedTypes.h"
#include "journal/Journal.h"
#include "journal/LumoQueryUnit.h"
#include "persistence/GraduateStore.h"
#include "printing/DocumentCatalogue.h"
#include "printing/ReportCallbacks.h"

#include <algorithm>
#include <climits>

QString AlphabeticalKey(const QString &fullName)
{
    QString key = fullName.simplified().toUpper();
    key.replace(QChar(0x0401), QChar(0x0415));   // Ё → Е
    return key;
}

int AssignRegistrationNumbers(const QString &connectionName, int firstNumber)
{
    TLumoZQuery q(connectionName);
    q.SetSQL(QStringLiteral("select coalesce(max(diplom_regnum), 0) as top from students"));
    q.Open();
    // The largest of the three wins: first number 100 with nothing given yet starts at 100, with
    // 120 already given at 121, and a first number of 0 in an empty journal at 1.
    int next = std::max({firstNumber, 1, q.FieldValue(QStringLiteral("top")).toInt() + 1});

    struct Unnumbered { int id; QString key; };
    QList<Unnumbered> pending;
    // NULL, zero and negative numbers all count as not numbered.
    q.SetSQL(QStringLiteral("select id, FIO from students where coalesce(diplom_regnum, 0) <= 0"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        pending.append({q.FieldValue(QStringLiteral("id")).toInt(), AlphabeticalKey(q.FieldAsString(QStringLiteral("FIO")))});
    q.Close();
    if (pending.isEmpty())
        return 0;
    // Cyrillic capitals А…Я stand in alphabetical order once «Ё» is «Е»; namesakes by their order of entry.
    std::stable_sort(pending.begin(), pending.end(), [](const Unnumbered &a, const Unnumbered &b) {
        const int c = QString::compare(a.key, b.key);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    QList<QPair<int, int>> numbers;
    for (const Unnumbered &u : std::as_const(pending))
        numbers.append({u.id, next++});
    TGraduateStore(connectionName).SetRegistrationNumbers(numbers);
    return pending.size();
}

QList<int> RecordsByRegistrationNumber(TLumoZQuery &listQuery)
{
    const int saved = listQuery.RecNo();
    struct Row { int recNo, number; };
    QList<Row> rows;
    for (int i = 1; i <= listQuery.RecordCount(); ++i) {
        listQuery.SetRecNo(i);
        const int n = listQuery.FieldValue(QStringLiteral("diplom_regnum")).toInt();
        // INT_MAX sends the unnumbered to the end, and the stable sort keeps their list order:
        // numbers 7, 0, 3 give records 3, 1, 2.
        rows.append({i, n > 0 ? n : INT_MAX});
    }
    if (saved > 0)
        listQuery.SetRecNo(saved);
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.number < b.number; });
    QList<int> order;
    for (const Row &r : std::as_const(rows))
        order << r.recNo;
    return order;
}

int PrepareRegistrationNumbers(const TPrintDocument &document, TJournal &journal, TReportCallbacks &callbacks)
{
    // The blanks that carry the number: the title and the front of the attachment.
    const bool blank = document.batchName == QLatin1String("title") || document.batchName == QLatin1String("attachment-front");
    const bool registerBook = document.batchName == QLatin1String("register");
    int numbered = 0;
    if (blank || registerBook) {
        const TSettings *properties = callbacks.Sources().properties;
        // A missing or non-numeric setting reads as 0, which AssignRegistrationNumbers raises to
        // at least 1.
        const int first = properties ? properties->Value(QStringLiteral("first_number")).trimmed().toInt() : 0;
        numbered = AssignRegistrationNumbers(journal.ConnectionName(), first);
        if (numbered > 0) {
            TLumoZQuery &list = journal.ListQuery();
            // Reloading loses the place, so the same position is taken again if the list still
            // reaches that far.
            const int recNo = list.RecNo();
            journal.LoadList();
            if (recNo > 0 && recNo <= list.RecordCount())
                list.SetRecNo(recNo);
        }
    }
    // Set for each document, with an empty list for the others, so that the register's order does
    // not linger into the next print.
    callbacks.SetListOrder(registerBook ? RecordsByRegistrationNumber(journal.ListQuery()) : QList<int>());
    return numbered;
}
