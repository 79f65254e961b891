#pragma once

#include "report/engine/FrBandTree.h"
#include "report/expression/FrExpressionContext.h"
#include "report/expression/FrScript.h"
#include "report/expression/FrTextScanner.h"
#include "report/model/FrPreparedPage.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace fr {

class FrDataSet;
class FrReport;

// One preparation of a report: walks the template's pages and bands over the registered data,
// runs the template's script, and appends prepared pages to the report. It works on a copy of
// the template so that what scripts change during the run does not stay in the loaded template.
class FrEngine : public FrExprContext
{
public:
    explicit FrEngine(FrReport &report);
    ~FrEngine() override;

    // False when an error stopped the run; the report's errors() then hold it.
    bool run();

    // FrExprContext
    bool resolveField(const QString &dataSet, const QString &field, QVariant &out) override;
    bool resolveName(const QString &name, QVariant &out) override;
    bool aggregate(const FrAggregateCall &call, QVariant &out) override;
    bool hasObject(const QString &name) override;
    bool getProperty(const QString &object, const QString &property, QVariant &out) override;
    void showMessage(const QString &text) override;
    bool setProperty(const QString &object, const QString &property, const QVariant &value) override;
    bool callMethod(const QString &object, const QString &method, const QVariantList &args, QVariant &out) override;
    bool setVariable(const QString &name, const QVariant &value) override;

private:
    struct RunError;
    struct Source;
    struct Accumulator;
    struct BandLayout;
    struct ViewInfo;
    struct Highlight;

    void runPass();
    void runReportPage(FrComponent *page);
    void runPageBody();
    void runNode(const FrDataNode &node);
    void newPage();
    void finishPage(bool last);
    // The next page column, or a new page after the last one; carries along what is kept together.
    void breakColumnOrPage();
    void overlay(bool onTop);
    // Starts keeping what prints from here on together (true when this call started it).
    bool keepBegin();
    void keepEnd(bool started);
    bool detailsEmpty(const FrDataNode &node);
    // Prints a band at the current position, starting a new page when it does not fit.
    void showBand(FrComponent *band, bool pageBand = false);
    BandLayout layoutBand(FrComponent *band);
    // The band's child band; a chain of children that closes on itself stops the run.
    FrComponent *childOf(FrComponent *band);
    void place(const BandLayout &layout, double y, double x = 0);
    // Counts layout work (records, bands, objects) and memo text; a template that asks for far
    // more than any real document stops with a message instead of running for minutes.
    void spend(qint64 work, qint64 text = 0);
    // The same, moving the items onto the page instead of copying them; the rest of the layout stays.
    void place(BandLayout &&layout, double y, double x = 0);
    // The items of a view; info is what infoOf() gave for it, held by the caller.
    void makeItems(FrComponent *view, const ViewInfo &info, BandLayout &layout);
    void warnUnsupported(FrComponent *c);
    void addBackPicture();
    void warnMissingGlyphs(const QString &text, const FrFont &font);
    // Room left on the page above the page and column footers, units.
    double freeSpace();
    QString memoText(FrComponent *memo);
    QString memoText(FrComponent *memo, const ViewInfo &info);
    // The style of a memo with its first highlight whose condition holds, or null.
    std::shared_ptr<const FrViewStyle> highlighted(FrComponent *memo);
    QImage pictureOf(FrComponent *picture);
    std::shared_ptr<const FrViewStyle> styleOf(FrComponent *c);
    const FrTextScanner &scannerOf(FrComponent *memo);
    void fire(FrComponent *c, const char *event);
    void fireHandler(FrComponent *c, const QString &handler);
    // What is read once of a view or band; held while handlers run, which may drop it.
    std::shared_ptr<const ViewInfo> infoOf(FrComponent *view);
    // The same for reading at once: valid only until a handler or expression runs.
    const ViewInfo &peekInfo(FrComponent *view);
    const std::shared_ptr<const void> &cachedInfo(FrComponent *view);
    QVariant evaluate(const QString &expression);
    void checkFatal();
    // Runs the application's code (a data set, the value callback): its failure ends the run
    // with its message; false then.
    bool runOutside(const std::function<void()> &work);
    void collectAggregates();
    void collectScriptAggregates();
    void accumulate(FrComponent *dataBand);
    void resetAggregates(FrComponent *band);
    FrDataSet *dataSetOf(const FrComponent *c);
    FrDataSet *dataSetNamed(const QString &name);
    FrDataSet *lookUpDataSet(const QString &name);
    // The registered data set a band reads, by the name it is registered under; empty for none.
    QString dataSetNameOf(const FrComponent *band);
    FrComponent *object(const QString &name) const;
    // The <Variables> item of a name, in any case, or null.
    FrComponent *variableItem(const QString &name);
    void invalidate(FrComponent *c);

    FrReport &m_report;
    std::unique_ptr<FrComponent> m_tpl;
    QHash<QString, FrComponent *> m_names;   // lower-case name → component of the copy
    std::unique_ptr<FrScript> m_script;
    QHash<FrComponent *, std::shared_ptr<const FrViewStyle>> m_styles;
    QHash<QString, std::shared_ptr<FrTextScanner>> m_scanners; // by delimiters; objects keep pointers to them
    QHash<FrComponent *, QImage> m_pictures;
    QHash<QString, FrDataSet *> m_dataSetCache;   // by name as written
    struct RecentDataSet {
        QString name;                              // shares the asker's text
        FrDataSet *dataSet = nullptr;
        bool known = false;
    };
    RecentDataSet m_recentDataSets[4];             // see dataSetNamed
    int m_nextRecentDataSet = 0;
    QHash<FrComponent *, QList<Highlight>> m_highlights;
    QVariant m_memoValue;                          // "Value" in highlight conditions
    const FrFormatSettings *m_fs = nullptr;        // the locale's, read once per pass
    QList<Accumulator> m_accumulators;
    QSet<QString> m_warned;
    QVector<FrComponent *> m_subreportPages; // pages of the subreports being printed
    QHash<QString, int> m_variableDepth;
    QHash<QString, FrComponent *> m_variables; // lower-case name → the first <Variables> item of it
    bool m_variablesIndexed = false;
    int m_variableNesting = 0;                 // report variables being evaluated inside each other
    qint64 m_nestedVariables = 0;              // variables evaluated for the outermost one
    QSet<FrComponent *> m_chainChecked;        // bands whose chain of child bands ends
    qint64 m_work = 0, m_text = 0;             // see spend()
    QString m_fatal;

    // Current page flow
    FrComponent *m_page = nullptr;
    std::unique_ptr<FrBandTree> m_tree;
    double m_pageHeight = 0;     // printable height, units
    double m_leftMargin = 0, m_topMargin = 0;
    double m_curY = 0;
    double m_xOffset = 0;
    int m_pageIndex = -1;        // in the report's prepared pages
    int m_pagesOfReportPage = 0;
    int m_pageNo = 0;            // logical page number
    bool m_contentOnPage = false;
    bool m_silent = false;       // events already fired for this band
    int m_line = 0;
    int m_lineAll = 0;
    FrComponent *m_currentBand = nullptr;
    QList<const FrDataNode *> m_activeNodes;
    // Page columns and endless pages
    QVector<double> m_columnPositions; // units from the left margin; empty: no columns
    int m_column = 0;
    double m_columnX = 0;
    double m_columnTop = 0;     // where columns start below the page header
    bool m_titleOnPage = false; // the report title (or a previous report page) stands above the columns
    bool m_endless = false;
    // The last sheet of the previous report page, for PrintOnPreviousPage
    int m_lastPage = -1;
    double m_lastY = 0;
    // Output kept together (KeepTogether, KeepChild, KeepHeader, KeepFooter)
    struct Keep {
        bool active = false;
        int page = -1;
        int item = 0;
        double top = 0;
    } m_keep;
    // The row of a data band in columns
    struct BandRow {
        FrComponent *band = nullptr;
        int page = -1;
        int column = 0;
        double top = 0, height = 0;
    } m_bandRow;
    QHash<FrComponent *, QString> m_lastShown; // SuppressRepeated: what a memo printed last
    int m_totalPages = 0;
    int m_allPages = 0;          // [TotalPages#] in a two-pass run: every prepared page, as painting counts them
    bool m_doublePass = false;
    bool m_finalPass = true;
};

} // namespace fr
