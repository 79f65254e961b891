#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fr { class FrReport; }
class TReportCallbacks;

// What one print command did; the window (or the command line) shows it.
struct TPrintOutcome
{
    QString missingTemplate;   // full path, when the working copy is missing
    QString loadError;         // a template that could not be read
    int runs = 0;              // preparations started
    QStringList errors;        // raised while the template ran, every run's, in order
    QStringList warnings;
    // The preview opens when at least one run was started.
    bool ShowPreview() const { return runs > 0; }
};

// Prepares a document into the report: one run per graduate, joined in list order, or one run
// over the whole list. Knows no windows.
class TDocumentPrinter
{
public:
    TDocumentPrinter(fr::FrReport &report, TReportCallbacks &callbacks);

    // Ticked list rows (1-based, list order) take precedence over the selected row (0: none).
    // oneSheetEach: a numbered blank per graduate; whatever a graduate's run puts past its first
    // sheet is left out (the checks before printing name it), never printed on a second blank.
    TPrintOutcome PrintPerGraduate(const QString &templatePath, const QList<int> &ticked, int selected,
                                   bool oneSheetEach = false);
    TPrintOutcome PrintList(const QString &templatePath);

    static QString PreviewTitle(const QString &name) { return QStringLiteral("Предварительный просмотр - ") + name; }
    // The preview's and the PDF's title: "Титул аттестата — 3 выпускника".
    static QString DocumentTitle(const QString &document, int graduates);

private:
    bool load(const QString &templatePath, TPrintOutcome &outcome);
    void run(bool startAnew, TPrintOutcome &outcome);

    fr::FrReport &m_report;
    TReportCallbacks &m_callbacks;
};
