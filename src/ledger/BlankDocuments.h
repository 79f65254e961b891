#pragma once

#include "report/engine/FrTableDataSet.h"

#include <QDate>
#include <QString>

class TBlankLedger;
namespace fr {
class FrReport;
}

// The two documents of the ledger, printed through our templates in Blanks/: the write-off act
// of spoiled blanks (data set "Испорченные": Вид, Номер, Дата, Причина, Выпускник) and the book
// of strict-accounting blanks ("Пачки": Дата, Источник, Вид, Первый, Последний, Количество;
// "Бланки": Номер, Вид, Выпускник, Дата, Отметка; "Остаток": Вид, Получено, Выдано, Испорчено,
// Осталось). Variables: Учебное_заведение, ФИО_директора, Период_с, Период_по, Дата_отчета.
enum class TBlankDocument { Act, Book };

QString BlankDocumentBaseName(TBlankDocument document);

struct TBlankDocumentSource
{
    QString school;
    QString director;
    QDate from, to; // the act's period
    QDate today;
};

class TBlankDocumentData
{
public:
    void Fill(const TBlankLedger &ledger, const TBlankDocumentSource &source);
    // Registers the data sets and answers the variables; this object must outlive the preparation.
    void Attach(fr::FrReport &report);
    int SpoiledCount() const { return m_spoiled.rowCount(); }

private:
    TBlankDocumentSource m_source;
    fr::FrTableDataSet m_spoiled, m_packs, m_blanks, m_balance;
};

// Loads the template and prepares it over the data; empty on success, else why not.
QString PrepareBlankDocument(fr::FrReport &report, TBlankDocumentData &data, const QString &templatePath);
