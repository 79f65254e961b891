/*
 * Renders the printed act of spoiled blanks and the blank book from a ledger filled once, then
 * looks for expected wording in the prepared pages. initTestCase builds that ledger and the source
 * details; act and book only read them, so neither depends on the other having run. Each fills its
 * own TBlankDocumentData, prepares a report from the matching template, checks its text and
 * exports it as PDF. An empty string from PrepareBlankDocument means success, otherwise it is the
 * error message.
 */
#include "ledger/BlankDocuments.h"
#include "ledger/BlankLedger.h"
#include "report/engine/FrReport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QString templatePath(TBlankDocument document)
{
    // The template comes from the source tree, through a path fixed at build time, so the test
    // checks the .fr3 files kept there.
    return QStringLiteral(OSTREL_SOURCE_DIR "/data/Blanks/") + BlankDocumentBaseName(document) + QStringLiteral(".fr3");
}

// All the text a prepared report holds, page by page.
QStringList pageTexts(const fr::FrReport &report)
{
    QStringList pages;
    for (const fr::FrPreparedPage &page : report.preparedPages()) {
        QString text;
        for (const fr::FrPreparedItem &item : page.items)
            text += item.text + QLatin1Char('\n');
        pages << text;
    }
    return pages;
}

} // namespace

class TestBlankDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ledger = std::make_unique<TBlankLedger>(m_dir.filePath(TBlankLedger::FileName));
        const QDate day(2026, 6, 26);
        const int title = m_ledger->AddPack({TBlankKind::Title, 11, false}, 6924000003180, 6924000003229, day.addDays(-30),
                                            QStringLiteral("Управление образования г. Твери"));
        m_ledger->AddPack({TBlankKind::Attachment, 11, false}, 6924000013180, 6924000013229, day.addDays(-30),
                          QStringLiteral("Управление образования г. Твери"));
        QStringList names;
        for (int i = 1; i <= 30; ++i)
            names << QStringLiteral("Выпускник Номер %1").arg(i);
        m_ledger->Assign(title, names, QStringLiteral("11а.db3"), day);
        // The 30 names took 6924000003180 to 6924000003209. Spoiling 3182 and 3190 gives their
        // holders the next free numbers, 3210 and 3211, which makes the 32 used blanks that book
        // relies on.
        m_ledger->Spoil(6924000003182, day, QStringLiteral("ошибка в отчестве"));
        m_ledger->Spoil(6924000003190, day.addDays(1), QStringLiteral("замятие бланка в принтере"));
        // The period covers both spoil dates, 26 and 27 June, so the act must list two blanks. The
        // last date is the one printed beside the remaining balance.
        m_source = {QStringLiteral("муниципальное бюджетное общеобразовательное учреждение «Средняя "
                                   "общеобразовательная школа № 12 имени А. С. Пушкина» города Твери"),
                    QStringLiteral("Ирина Владимировна Соколова"), QDate(2026, 1, 1), QDate(2026, 12, 31), day};
    }

    void act()
    {
        TBlankDocumentData data;
        data.Fill(*m_ledger, m_source);
        QCOMPARE(data.SpoiledCount(), 2);
        fr::FrReport report;
        QCOMPARE(PrepareBlankDocument(report, data, templatePath(TBlankDocument::Act)), QString());
        const QStringList pages = pageTexts(report);
        QCOMPARE(pages.size(), 1);
        // Numbers are stored without their leading zero but printed with 14 digits, hence
        // 06924000003182. The text sought doubles as the failure message.
        for (const char *text : {"06924000003182", "ошибка в отчестве", "06924000003190", "Всего списано бланков: 2",
                                 "Ирина Владимировна Соколова", "за период с 01.01.2026 по 31.12.2026"})
            QVERIFY2(pages.first().contains(QString::fromUtf8(text)), text);
        exportPdf(report, "act.pdf");
    }

    void book()
    {
        TBlankDocumentData data;
        data.Fill(*m_ledger, m_source);
        fr::FrReport report;
        QCOMPARE(PrepareBlankDocument(report, data, templatePath(TBlankDocument::Book)), QString());
        const QString all = pageTexts(report).join(QLatin1Char('\n'));
        QVERIFY(report.preparedPageCount() >= 2); // 32 used blanks after the packs
        for (const char *text : {"Управление образования г. Твери", "06924000003229", "Выпускник Номер 30",
                                 "испорчен: замятие бланка в принтере", "Остаток бланков на 26.06.2026"})
            QVERIFY2(all.contains(QString::fromUtf8(text)), text);
        exportPdf(report, "book.pdf");
    }

    void missingTemplate()
    {
        // Unfilled data is enough here, because the missing template must be reported by message.
        TBlankDocumentData data;
        fr::FrReport report;
        QVERIFY(PrepareBlankDocument(report, data, m_dir.filePath("нет.fr3")).contains(QStringLiteral("Не найден")));
    }

private:
    // OSTREL_TEST_PDF_DIR keeps the PDFs for a look.
    void exportPdf(const fr::FrReport &report, const char *name)
    {
        const QString folder = qEnvironmentVariable("OSTREL_TEST_PDF_DIR", m_dir.path());
        QString error;
        QVERIFY2(report.exportPdf(folder + QLatin1Char('/') + QLatin1String(name), &error), qPrintable(error));
    }

    // Declared before the ledger, so it is destroyed after it: the ledger is gone before its
    // folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<TBlankLedger> m_ledger;
    TBlankDocumentSource m_source;
};

QTEST_MAIN(TestBlankDocuments)
#include "tst_blankdocuments.moc"
