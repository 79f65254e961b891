/*
 * Copies the ledger's packs, used blanks, spoiled blanks and balance into four text tables and
 * lets a report template print them. The order of calls is Fill, then PrepareBlankDocument, which
 * loads the template, calls Attach and prepares the report. The report works with pointers into
 * the TBlankDocumentData object, so what it prints is what the last Fill left there. Failures of
 * the template come back as message text, while errors of the ledger queries leave Fill as
 * exceptions.
 */
#include "ledger/BlankDocuments.h"

#include "ledger/BlankLedger.h"
#include "report/engine/FrReport.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An invalid date becomes an empty cell or variable.
QString dateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

} // namespace

QString BlankDocumentBaseName(TBlankDocument document)
{
    return document == TBlankDocument::Act ? QStringLiteral("Акт о списании испорченных бланков")
                                           : QStringLiteral("Книга учета бланков строгой отчетности");
}

void TBlankDocumentData::Fill(const TBlankLedger &ledger, const TBlankDocumentSource &source)
{
    m_source = source;
    // Pack id to kind caption. A used blank stores just its pack id, so the loop over packs must
    // fill this before the two loops over blanks look captions up; an id not found gives an empty
    // caption.
    QHash<int, QString> kinds;
    const QList<TBlankPack> packs = ledger.Packs();
    m_packs = fr::FrTableDataSet({QStringLiteral("Дата"), QStringLiteral("Источник"), QStringLiteral("Вид"),
                                  QStringLiteral("Первый"), QStringLiteral("Последний"), QStringLiteral("Количество")},
                                 {});
    for (const TBlankPack &p : packs) {
        kinds.insert(p.id, p.kind.Caption());
        m_packs.addRow({dateText(p.received), p.source, p.kind.Caption(), TBlankLedger::NumberText(p.first),
                        TBlankLedger::NumberText(p.last), QString::number(p.Size())});
    }

    m_blanks = fr::FrTableDataSet({QStringLiteral("Номер"), QStringLiteral("Вид"), QStringLiteral("Выпускник"),
                                   QStringLiteral("Дата"), QStringLiteral("Отметка")},
                                  {});
    for (const TBlankUse &u : ledger.Uses()) {
        const bool spoiled = u.state == TBlankUse::Spoiled;
        // For an issued blank this is the graduate. For a spoiled one it becomes the reason, plus
        // the former holder if there was one: reason "клякса" and holder G give "испорчен: клякса
        // (G)".
        QString whom = u.graduate;
        if (spoiled)
            whom = QStringLiteral("испорчен: %1").arg(u.reason) + (u.graduate.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(u.graduate));
        m_blanks.addRow({TBlankLedger::NumberText(u.number), kinds.value(u.packId), whom, dateText(u.date),
                         spoiled ? QStringLiteral("списан по акту") : QString()});
    }

    m_spoiled = fr::FrTableDataSet({QStringLiteral("Вид"), QStringLiteral("Номер"), QStringLiteral("Дата"),
                                    QStringLiteral("Причина"), QStringLiteral("Выпускник")},
                                   {});
    // Both ends of the period are included. The other three tables ignore the period and cover the
    // whole ledger.
    for (const TBlankUse &u : ledger.Spoiled(source.from, source.to))
        m_spoiled.addRow({kinds.value(u.packId), TBlankLedger::NumberText(u.number), dateText(u.date), u.reason, u.graduate});

    m_balance = fr::FrTableDataSet({QStringLiteral("Вид"), QStringLiteral("Получено"), QStringLiteral("Выдано"),
                                    QStringLiteral("Испорчено"), QStringLiteral("Осталось")},
                                   {});
    for (const TBlankBalance &b : ledger.Balance())
        m_balance.addRow({b.kind.Caption(), QString::number(b.received), QString::number(b.issued),
                          QString::number(b.spoiled), QString::number(b.Left())});
}

void TBlankDocumentData::Attach(fr::FrReport &report)
{
    // The names must match the data set names used in the templates. The addresses are those of
    // members, so a later Fill replaces the contents without a new registration.
    report.registerDataSet(QStringLiteral("Испорченные"), &m_spoiled);
    report.registerDataSet(QStringLiteral("Пачки"), &m_packs);
    report.registerDataSet(QStringLiteral("Бланки"), &m_blanks);
    report.registerDataSet(QStringLiteral("Остаток"), &m_balance);
    // Runs when the engine asks for a variable, hence the copy of the source kept in m_source.
    // Names are compared without regard to case, and for an unknown name the value is left
    // untouched.
    report.setValueCallback([this](const QString &name, QVariant &value) {
        if (name.compare(QStringLiteral("Учебное_заведение"), Qt::CaseInsensitive) == 0)
            value = m_source.school;
        else if (name.compare(QStringLiteral("ФИО_директора"), Qt::CaseInsensitive) == 0)
            value = m_source.director;
        else if (name.compare(QStringLiteral("Период_с"), Qt::CaseInsensitive) == 0)
            value = dateText(m_source.from);
        else if (name.compare(QStringLiteral("Период_по"), Qt::CaseInsensitive) == 0)
            value = dateText(m_source.to);
        else if (name.compare(QStringLiteral("Дата_отчета"), Qt::CaseInsensitive) == 0)
            value = dateText(m_source.today);
    });
}

QString PrepareBlankDocument(fr::FrReport &report, TBlankDocumentData &data, const QString &templatePath)
{
    if (!QFileInfo(templatePath).isFile())
        return QStringLiteral("Не найден файл макета «%1».").arg(QDir::toNativeSeparators(templatePath));
    if (!report.load(templatePath))
        return QStringLiteral("Макет «%1» не читается: %2").arg(QDir::toNativeSeparators(templatePath), report.errorString());
    // Attached after both early returns, so a report whose template failed to load holds no
    // pointers into data.
    data.Attach(report);
    if (!report.prepare())
        return report.errors().join(QLatin1Char('\n'));
    return QString();
}
