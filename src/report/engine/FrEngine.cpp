// Preparing pages: passes, report pages, data bands and groups, page and column breaks, fitting
// a band's objects and placing them on the page.

#include "report/engine/FrEngine_p.h"

#include "report/engine/FrBandFit.h"
#include "report/engine/FrReport.h"
#include "report/expression/FrExpressionValue.h"
#include "report/model/FrFonts.h"
#include "report/model/FrPropData.h"
#include "report/model/FrUnits.h"
#include "report/model/FrValues.h"
#include "report/render/FrBarcode.h"
#include "report/render/FrPageBackground.h"
#include "report/render/FrTextLayout.h"

#include <QRawFont>
#include <QVarLengthArray>
#include <algorithm>
#include <exception>
#include <new>

namespace fr {

namespace {

// Bounds of one run, far above any real document: a damaged template stops with a message
// instead of filling the memory.
constexpr int kMaxPages = 100000;
constexpr int kMaxRowCount = 100000;
constexpr int kMaxColumns = 1000;
// Records, bands and objects laid out in one pass, and characters of memo text: the list and
// the register book of 5000 graduates take some 60000 and 500000, one graduate's attachment
// some 120 and 600, while a damaged template (data bands nested over many rows, subreports
// fanning out) would take hours. Runs that append to the same pages (a document for each of
// many graduates) share a bound of their own, which keeps the memory far below the machine's.
constexpr qint64 kMaxWork = 2000000;
constexpr qint64 kMaxText = 20000000;
// These two are compared with totals held in the report. The engine adds to them without a reset
// between passes, so the counting pass of a two-pass run uses them up as well.
constexpr qint64 kMaxPreparedWork = 10000000;
constexpr qint64 kMaxPreparedText = 100000000;
// Charged for one run of a subreport, on top of one unit per child of its page: a page with 30
// children costs 80 before its first band is laid out.
constexpr qint64 kSubreportWork = 50;
constexpr int kMaxMemoText = 1000000;

void indexNames(FrComponent *c, QHash<QString, FrComponent *> &names)
{
    for (FrComponent *ch : c->children()) {
        if (ch->className() != QLatin1String("item")) {
            const QString n = ch->name();
            if (!n.isEmpty() && !names.contains(n.toLower()))
                names.insert(n.toLower(), ch);
        }
        indexNames(ch, names);
    }
}

} // namespace

FrEngine::FrEngine(FrReport &report)
    : m_report(report)
{
}

FrEngine::~FrEngine() = default;

// Prepares the report in one or two passes and turns exceptions into entries of m_errors and a
// false result. Pages made before a failure are not taken back here, so a caller must look at the
// result and not just at the page count.
bool FrEngine::run()
{
    bool ok = true;
    try {
        if (m_report.m_beginDoc)
            m_report.m_beginDoc();
        m_doublePass = parseBool(m_report.root()->attr(QStringLiteral("EngineOptions.DoublePass")), false);
        if (m_doublePass) {
            // Pages of earlier runs stay in front. With 10 pages there and 4 made by the first
            // pass, m_totalPages becomes 4 and m_allPages 14; the report is then cut back to 10
            // and the final pass prepares its pages with these totals known.
            const int before = m_report.m_pages.size();
            m_finalPass = false;
            runPass();
            m_totalPages = m_report.m_pages.size() - before;
            m_allPages = m_report.m_pages.size();
            m_report.m_pages.resize(before);
            m_finalPass = true;
        }
        runPass();
    } catch (const RunError &e) {
        m_report.m_errors.append(e.message);
        ok = false;
    } catch (const std::bad_alloc &) {
        m_report.m_errors.append(QStringLiteral("Не хватило памяти для подготовки отчёта"));
        ok = false;
    } catch (const std::exception &e) {
        m_report.m_errors.append(QString::fromUtf8(e.what()));
        ok = false;
    } catch (...) {
        m_report.m_errors.append(QStringLiteral("Неизвестная ошибка при подготовке отчёта"));
        ok = false;
    }
    try {
        if (m_report.m_endDoc)
            m_report.m_endDoc();
    } catch (const std::exception &e) {
        m_report.m_errors.append(QString::fromUtf8(e.what()));
        ok = false;
    }
    return ok;
}

void FrEngine::runPass()
{
    // A fresh clone for each pass keeps the script's changes in the first pass out of the second.
    // Containers keyed by component pointers must be emptied along with it: their keys would point
    // to freed objects, and a new object could get an old address.
    m_tpl = m_report.root()->clone();
    m_names.clear();
    indexNames(m_tpl.get(), m_names);
    m_styles.clear();
    m_pictures.clear();
    m_highlights.clear();
    m_accumulators.clear();
    m_pageNo = 0;
    m_lineAll = 0;
    m_lastPage = -1;
    m_keep = Keep();
    m_bandRow = BandRow();
    m_lastShown.clear();
    m_chainChecked.clear();
    m_variables.clear();
    m_variablesIndexed = false;
    m_variableNesting = 0;
    m_work = m_text = 0;

    m_script = std::make_unique<FrScript>(this);
    m_fs = &FrFormatSettings::current();
    m_script->setFormatSettings(m_fs);
    m_script->setWarningHandler([this](const QString &w) {
        // A two-pass run executes the script twice; warning in the final pass alone keeps a
        // message from being given once per pass.
        if (m_finalPass)
            m_report.warn(w);
    });
    const QString language = m_report.scriptLanguage();
    if (language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0) {
        m_script->load(m_report.scriptText());
    } else {
        m_script->load(QString());
        if (m_finalPass)
            m_report.warn(QStringLiteral("Сценарий на языке %1 не поддерживается и не выполняется").arg(language));
    }
    collectAggregates();
    collectScriptAggregates();
    m_script->runMain();
    checkFatal();
    fire(m_tpl.get(), "OnStartReport");

    // A page named by a subreport prints inside the band that holds the subreport, so the loop
    // below must not print it again on sheets of its own.
    QSet<QString> subreportPages;
    for (FrComponent *c : m_names)
        if (c->kind() == FrKind::Subreport)
            subreportPages.insert(c->attr(QStringLiteral("Page")).toLower());
    for (FrComponent *c : m_tpl->children()) {
        const bool pageLike = c->kind() == FrKind::ReportPage
            // a delta page of an inherited template whose parent is missing: print what it adds
            || (c->className() == QLatin1String("inherited")
                && std::any_of(c->children().begin(), c->children().end(), [](FrComponent *b) { return b->isBand(); }));
        if (!pageLike && c->visible())
            warnUnsupported(c);
        if (!pageLike || !c->visible() || subreportPages.contains(c->name().toLower()))
            continue;
        runReportPage(c);
    }
    fire(m_tpl.get(), "OnStopReport");
}

// Sets up the band tree and the geometry that the sheets of one report page share. m_curY is
// measured from the top margin: 297 mm paper with margins of 10 mm gives m_pageHeight the units of
// 277 mm.
void FrEngine::runReportPage(FrComponent *page)
{
    m_page = page;
    m_tree = std::make_unique<FrBandTree>(*page);
    m_leftMargin = mmToUnits(page->leftMargin());
    m_topMargin = mmToUnits(page->topMargin());
    m_pageHeight = mmToUnits(page->paperHeight() - page->topMargin() - page->bottomMargin());
    // An endless page grows to what it holds: nothing breaks for want of room.
    m_endless = page->flag(QStringLiteral("EndlessHeight"), false);
    // So large that freeSpace() doesn't run out and showBand() finds no lack of room; finishPage()
    // sets the real paper height at the end.
    if (m_endless)
        m_pageHeight = 1e9;
    if (parseBool(page->attr(QStringLiteral("ResetPageNumbers")), false))
        m_pageNo = 0;
    // Page columns: positions in millimetres, one a line, or every ColumnWidth.
    m_columnPositions.clear();
    const int columns = page->integer(QStringLiteral("Columns"), 0);
    if (columns > kMaxColumns)
        throw RunError{QStringLiteral("На странице «%1» слишком много колонок (Columns = %2, не больше %3)")
                           .arg(page->name()).arg(columns).arg(kMaxColumns)};
    // With one column or none the list stays empty: value(0) then gives offset 0, and
    // breakColumnOrPage() goes straight to a new page.
    if (columns > 1) {
        const double printable = page->paperWidth() - page->leftMargin() - page->rightMargin();
        double width = page->number(QStringLiteral("ColumnWidth"), 0);
        if (width <= 0)
            width = printable / columns;
        const QStringList given = page->attr(QStringLiteral("ColumnPositions.Text")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Given positions count only when there is one for every column; a shorter list is ignored
        // as a whole. Three columns on 180 mm of printable width with no ColumnWidth start at 0,
        // 60 and 120 mm.
        for (int i = 0; i < columns; ++i)
            m_columnPositions.append(mmToUnits(given.size() >= columns ? parseNumber(given.at(i)) : i * width));
    }

    FrDataSet *pageData = dataSetOf(page);
    if (pageData) {
        // The whole page once per record.
        for (pageData->first(); !pageData->eof(); pageData->next())
            runPageBody();
    } else {
        runPageBody();
    }
    m_page = nullptr;
}

void FrEngine::runPageBody()
{
    // Reset for each body, so with a page data set every record counts its sheets from one and
    // prints the title again. The index of -1 also keeps newPage() from finishing the previous
    // record's sheet a second time.
    m_pagesOfReportPage = 0;
    m_pageIndex = -1;
    if (m_page->flag(QStringLiteral("PrintOnPreviousPage"), false) && m_lastPage >= 0
        && m_lastPage == m_report.m_pages.size() - 1) {
        // Goes on where the previous report page ended, on its last sheet.
        m_pageIndex = m_lastPage;
        // The shared sheet counts as this body's first, so the next newPage() takes itself for the
        // second and doesn't repeat the title printed here.
        m_pagesOfReportPage = 1;
        m_curY = m_lastY;
        m_contentOnPage = true;
        m_column = 0;
        m_columnX = m_columnPositions.value(0);
        m_titleOnPage = true; // what the previous report page printed stands above
        showBand(m_tree->title, true);
        m_columnTop = m_curY;
        showBand(m_tree->columnHeader, true);
    } else {
        newPage();
    }
    for (const auto &root : m_tree->roots)
        runNode(*root);
    if (m_tree->summary)
        showBand(m_tree->summary);
    finishPage(true);
}

// Tries DataSetName, then the whole DataSet text, then the part after its last dot, so
// "Module.Orders" can still find a data set registered as "Orders". A DataSetName that finds
// nothing does not end the search. Null when none matches.
FrDataSet *FrEngine::dataSetOf(const FrComponent *c)
{
    QString name = c->attr(QStringLiteral("DataSetName"));
    if (FrDataSet *ds = name.isEmpty() ? nullptr : dataSetNamed(name))
        return ds;
    name = c->attr(QStringLiteral("DataSet"));
    if (name.isEmpty())
        return nullptr;
    if (FrDataSet *ds = dataSetNamed(name))
        return ds;
    return dataSetNamed(name.section(QLatin1Char('.'), -1));
}

// Prints one data band over its records, or over RowCount rows without a data set, and calls
// itself for the nested bands on each record printed. Headers open with the first record that
// passes, group conditions are compared on each later one, and group footers close from the
// innermost outwards.
void FrEngine::runNode(const FrDataNode &node)
{
    FrComponent *band = node.band;
    Source src;
    src.ds = dataSetOf(band);
    if (!src.ds) {
        const bool bound = band->hasAttr(QStringLiteral("DataSet")) || band->hasAttr(QStringLiteral("DataSetName"));
        // A band bound to a data set that can't be found prints nothing; RowCount counts only for
        // a band with neither attribute.
        src.rowCount = bound ? 0 : band->integer(QStringLiteral("RowCount"), 0);
        if (src.rowCount <= 0)
            return;
        if (src.rowCount > kMaxRowCount)
            throw RunError{QStringLiteral("У полосы «%1» слишком много строк (RowCount = %2, не больше %3)")
                               .arg(band->name()).arg(src.rowCount).arg(kMaxRowCount)};
    }
    const QString filter = band->attr(QStringLiteral("Filter"));
    const bool footerAfterEach = band->flag(QStringLiteral("FooterAfterEach"), false);
    QVector<QString> groupValues(node.groups.size());
    bool printedAny = false;
    const int savedLine = m_line;
    int line = 0;
    // Until the node is removed at the end, newPage() finds it here and can repeat its headers.
    // Outer nodes stand first, so their headers come first too.
    m_activeNodes.append(&node);

    const bool keepTogether = band->flag(QStringLiteral("KeepTogether"), false);
    const bool keepHeader = node.header && band->flag(QStringLiteral("KeepHeader"), false);
    const bool keepFooter = node.footer && band->flag(QStringLiteral("KeepFooter"), false);
    const bool needDetail = !node.children.empty() && !band->flag(QStringLiteral("PrintIfDetailEmpty"), false);
    QVector<bool> groupKept(node.groups.size(), false);
    // Clearing m_lastShown makes memos that suppress repeats show their value again in the new
    // group. The keep mark is set before the header prints, so the header moves along with its
    // records.
    const auto openGroup = [&](int g) {
        groupValues[g] = frToText(evaluate(node.groups[g].header->attr(QStringLiteral("Condition"))));
        m_lastShown.clear();
        if (node.groups[g].header->flag(QStringLiteral("KeepTogether"), false))
            groupKept[g] = keepBegin();
        showBand(node.groups[g].header);
    };
    const auto closeGroup = [&](int g) {
        showBand(node.groups[g].footer);
        keepEnd(groupKept[g]);
        groupKept[g] = false;
    };
    bool headerKept = false, footerKept = false;

    for (src.first(); !src.eof(); src.next()) {
        spend(1);
        if (!filter.trimmed().isEmpty() && !frToBool(evaluate(filter)))
            continue;
        // A record whose details are all empty prints only when the band asks for it.
        if (needDetail && detailsEmpty(node))
            continue;
        // The footer stays with the last record: each record is kept until another one follows.
        keepEnd(footerKept);
        footerKept = false;
        // The headers wait for a record that gets this far. If the filter or empty details drop
        // every record, neither headers nor footers print.
        if (!printedAny) {
            if (keepHeader)
                headerKept = keepBegin();
            showBand(node.header);
            for (int g = 0; g < node.groups.size(); ++g)
                openGroup(g);
        } else {
            // The outermost changed group decides, because the groups inside it end with it. With
            // groups country and city, a new country gives 0: city closes, then country, and both
            // open again. A new city alone gives 1 and leaves country open.
            int changed = -1;
            for (int g = 0; g < node.groups.size() && changed < 0; ++g)
                if (frToText(evaluate(node.groups[g].header->attr(QStringLiteral("Condition")))) != groupValues[g])
                    changed = g;
            if (changed >= 0) {
                // The closing footers show the previous record.
                if (src.ds)
                    src.ds->prior();
                for (int g = node.groups.size() - 1; g >= changed; --g)
                    closeGroup(g);
                if (src.ds)
                    src.ds->next();
                for (int g = changed; g < node.groups.size(); ++g)
                    openGroup(g);
                line = 0;
            }
        }
        printedAny = true;
        m_line = ++line;
        ++m_lineAll;
        footerKept = keepFooter && keepBegin();
        const bool recordKept = keepTogether && keepBegin();
        showBand(band);
        // Records dropped by the filter or for empty details don't come this far, so accumulate()
        // isn't called for them.
        accumulate(band);
        for (const auto &child : node.children) {
            runNode(*child);
            m_line = line;
        }
        if (footerAfterEach)
            showBand(node.footer);
        keepEnd(recordKept);
        // With KeepHeader the header is held together with the first printed record and its
        // details, and no longer.
        keepEnd(headerKept);
        headerKept = false;
    }
    if (printedAny) {
        // The loop left the set at its end, where footers would find no record. One step back
        // shows them the last one, and the step forward restores the end, so a data set must come
        // back to the same place after prior() and next().
        if (src.ds)
            src.ds->prior();
        for (int g = node.groups.size() - 1; g >= 0; --g)
            closeGroup(g);
        if (!footerAfterEach)
            showBand(node.footer);
        if (src.ds)
            src.ds->next();
    }
    keepEnd(footerKept);
    m_activeNodes.removeLast();
    m_line = savedLine;
}

// Looks at the direct detail bands only, going by eof() on the first record or by RowCount; their
// filters are not consulted. It moves the details' data sets to the start, which runNode() does
// again before printing them.
bool FrEngine::detailsEmpty(const FrDataNode &node)
{
    for (const auto &child : node.children) {
        if (FrDataSet *ds = dataSetOf(child->band)) {
            ds->first();
            if (!ds->eof())
                return false;
        } else if (!child->band->hasAttr(QStringLiteral("DataSet")) && !child->band->hasAttr(QStringLiteral("DataSetName"))
                   && child->band->integer(QStringLiteral("RowCount"), 0) > 0) {
            return false;
        }
    }
    return true;
}

// Marks where a unit begins: its page, the index of its first item and its top. The result says
// whether this caller set the mark and must go to keepEnd(), or an inner unit would end the outer
// one. A kept record inside a kept group thus gets false.
bool FrEngine::keepBegin()
{
    // The outermost unit kept together wins; inner ones ride along.
    if (m_keep.active || m_pageIndex < 0)
        return false;
    m_keep.active = true;
    m_keep.page = m_pageIndex;
    m_keep.item = m_report.m_pages[m_pageIndex].items.size();
    m_keep.top = m_curY;
    return true;
}

void FrEngine::keepEnd(bool started)
{
    if (started)
        m_keep.active = false;
}

// Goes to the next column, or to a new page after the last one, and takes the marked unit along:
// its items are cut off, the break prints its footers and headers, and the items are put back
// below them. A unit at the very top of its column stays, since moving gains no room, unless a
// title stands above it.
void FrEngine::breakColumnOrPage()
{
    // What is kept together moves along when something stands above it in this column.
    const bool moving = m_keep.active && m_keep.page == m_pageIndex
        && (m_keep.top > m_columnTop + 0.01 || (m_column == 0 && m_titleOnPage && m_keep.top > 0.01));
    QVector<FrPreparedItem> moved;
    double movedTop = 0, movedHeight = 0, movedX = 0;
    if (moving) {
        QVector<FrPreparedItem> &items = m_report.m_pages[m_pageIndex].items;
        moved = items.mid(m_keep.item);
        items.resize(m_keep.item);
        movedTop = m_keep.top;
        movedHeight = m_curY - m_keep.top;
        movedX = m_columnX;
        // The column footer printed by the break now follows what stays behind, not the gap left
        // by the unit.
        m_curY = m_keep.top;
    }
    if (m_column + 1 < m_columnPositions.size()) {
        m_lastShown.clear();
        if (m_tree->columnFooter)
            place(layoutBand(m_tree->columnFooter), m_curY, m_columnX);
        ++m_column;
        m_columnX = m_columnPositions.at(m_column);
        m_curY = m_columnTop;
        showBand(m_tree->columnHeader, true);
    } else {
        newPage();
    }
    if (moving) {
        QVector<FrPreparedItem> &items = m_report.m_pages[m_pageIndex].items;
        m_keep.page = m_pageIndex;
        m_keep.item = items.size();
        m_keep.top = m_curY;
        for (FrPreparedItem &item : moved) {
            // A unit from 700 to 760 that lands at 100 is shifted up by 600, and m_curY ends at
            // 160. The x shift is the distance between the two columns.
            item.rect.translate(m_columnX - movedX, m_curY - movedTop);
            items.append(std::move(item));
        }
        m_curY += movedHeight;
        m_contentOnPage = true;
    }
}

// newPage() calls this before the content and finishPage() after it; PrintOnTop picks the call
// that prints. m_curY stays as it is, so an overlay takes no room from other bands.
void FrEngine::overlay(bool onTop)
{
    FrComponent *o = m_tree->overlay;
    if (!o || o->flag(QStringLiteral("PrintOnTop"), false) != onTop)
        return;
    fire(o, "OnBeforePrint");
    if (o->visible())
        place(layoutBand(o), 0);
}

// Finishes the open sheet, appends a new one and adds its items from the bottom layer up: back
// picture, page frame, overlay, the page's own objects, then title and headers. These bands pass
// pageBand as true, so showBand() doesn't test them for room or start another page for them.
void FrEngine::newPage()
{
    if (m_pageIndex >= 0)
        finishPage(false);
    if (m_report.m_pages.size() >= kMaxPages)
        throw RunError{QStringLiteral("В отчёте больше %1 страниц: подготовка остановлена").arg(kMaxPages)};
    FrPreparedPage page;
    page.paperMm = QSizeF(m_page->paperWidth(), m_page->paperHeight());
    page.landscape = m_page->landscape();
    m_report.m_pages.append(page);
    m_pageIndex = m_report.m_pages.size() - 1;
    ++m_pageNo;
    ++m_pagesOfReportPage;
    m_curY = 0;
    // showBand() breaks only when the sheet has content. With the flag cleared, a band taller than
    // the whole sheet prints here and runs over, where it would otherwise open new pages without
    // end.
    m_contentOnPage = false;
    m_column = 0;
    m_columnX = m_columnPositions.value(0);
    m_lastShown.clear();

    fire(m_page, "OnBeforePrint");
    addBackPicture();
    // The page's own frame and fill over the printable area, then the objects placed on it.
    const FrFrame frame = m_page->frame();
    const FrFill fill = m_page->fill();
    if (frame.typ != 0 || !fill.isEmpty()) {
        FrPreparedItem item;
        item.type = FrPreparedItem::Frame;
        item.rect = QRectF(m_leftMargin, m_topMargin,
                           mmToUnits(m_page->paperWidth() - m_page->leftMargin() - m_page->rightMargin()), m_pageHeight);
        item.style = styleOf(m_page);
        m_report.m_pages[m_pageIndex].items.append(item);
    }
    // A scanned blank under the page: shown in the preview, never printed or exported.
    if (FrPageBackground::has(m_page)) {
        static const auto scanStyle = [] {
            auto st = std::make_shared<FrViewStyle>();
            st->keepAspect = false;
            return std::shared_ptr<const FrViewStyle>(st);
        }();
        FrPreparedItem item;
        item.type = FrPreparedItem::Picture;
        item.rect = FrPageBackground::rect(m_page);
        item.image = FrPageBackground::image(m_page);
        item.style = scanStyle;
        item.printable = false;
        // Put in front of the items already there, so that even the back picture lies over the
        // scan.
        m_report.m_pages[m_pageIndex].items.prepend(item);
    }
    overlay(false);
    {
        BandLayout onPage = layoutBand(m_page);
        onPage.height = 0;
        place(onPage, 0);
    }
    const bool first = m_pagesOfReportPage == 1;
    FrComponent *header = m_tree->pageHeader;
    if (header && first && !header->flag(QStringLiteral("PrintOnFirstPage"), true))
        header = nullptr;
    // breakColumnOrPage() reads this: a unit right under the title gains the title's room by
    // moving to a page without one.
    m_titleOnPage = first && m_tree->title;
    if (first && m_page->flag(QStringLiteral("TitleBeforeHeader"), true)) {
        showBand(m_tree->title, true);
        showBand(header, true);
    } else {
        showBand(header, true);
        if (first)
            showBand(m_tree->title, true);
    }
    // Taken above the column header, because each further column starts at this height and prints
    // a column header of its own.
    m_columnTop = m_curY;
    showBand(m_tree->columnHeader, true);
    // Headers asked to repeat on every page.
    if (!first) {
        // A copy, because a header that holds a subreport runs other nodes, and these change
        // m_activeNodes during the loop.
        const QList<const FrDataNode *> active = m_activeNodes;
        for (const FrDataNode *n : active) {
            for (const FrBandGroup &g : n->groups)
                if (g.header && g.header->flag(QStringLiteral("ReprintOnNewPage"), false))
                    showBand(g.header, true);
            if (n->header && n->header->flag(QStringLiteral("ReprintOnNewPage"), false))
                showBand(n->header, true);
        }
    }
}

// Closes the open sheet with the column footer, the page footer and an overlay on top. With last
// set it also notes where the content ended, for a following page with PrintOnPreviousPage, and
// clears the index, so nothing is placed until a sheet is opened again.
void FrEngine::finishPage(bool last)
{
    if (m_pageIndex < 0)
        return;
    double end = m_curY;
    if (m_tree->columnFooter) {
        const BandLayout l = layoutBand(m_tree->columnFooter);
        place(l, m_curY, m_columnX);
        end += l.height;
    }
    if (last) {
        m_lastPage = m_pageIndex;
        m_lastY = end;
    }
    FrComponent *footer = m_tree->pageFooter;
    if (footer && footer->visible()) {
        const bool first = m_pagesOfReportPage == 1;
        // A sole page is both first and last, so turning off either flag removes its footer.
        const bool skip = (first && !footer->flag(QStringLiteral("PrintOnFirstPage"), true))
            || (last && !footer->flag(QStringLiteral("PrintOnLastPage"), true));
        if (!skip) {
            fire(footer, "OnBeforePrint");
            const BandLayout l = layoutBand(footer);
            // The footer is laid out first because its fitted height sets its top: 40 high on a
            // page of 1000, it starts at 960. On an endless sheet it follows the content.
            place(l, m_endless ? end : m_pageHeight - l.height);
            resetAggregates(footer);
            end += l.height;
        }
    }
    // An endless sheet ends below its page footer.
    if (m_endless)
        m_report.m_pages[m_pageIndex].paperMm.setHeight(m_page->topMargin() + unitsToMm(end) + m_page->bottomMargin());
    overlay(true);
    if (last)
        m_pageIndex = -1;
}

// Room between m_curY and the footers: with a page height of 1000, footers of 40 and 20 and m_curY
// at 900, 40 is left. A hidden page footer takes nothing. Without a band tree there is no page to
// measure, and the result is 0.
double FrEngine::freeSpace()
{
    if (!m_tree)
        return 0;
    const auto height = [this](FrComponent *band) { return band ? peekInfo(band).rect.height() : 0.0; };
    const double footer = (m_tree->pageFooter && peekInfo(m_tree->pageFooter).visible ? height(m_tree->pageFooter) : 0)
        + height(m_tree->columnFooter);
    return m_pageHeight - footer - m_curY;
}

// Prints a band with all that hangs on it: the handler before it, a break if it lacks room, its
// items, the handlers after it, its subreports and its child band. pageBand marks bands that
// belong to the sheet; they are placed without a test for room and don't count as content. A null
// band is accepted, so callers pass optional bands unchecked.
void FrEngine::showBand(FrComponent *band, bool pageBand)
{
    if (!band)
        return;
    FrComponent *saved = m_currentBand;
    m_currentBand = band;
    std::shared_ptr<const ViewInfo> info = infoOf(band);
    if (!info->onBeforePrint.isEmpty()) {
        fireHandler(band, info->onBeforePrint);
        // Read after the handler, which may change the band.
        info = infoOf(band);
    }
    if (!info->visible) {
        if (band->flag(QStringLiteral("PrintChildIfInvisible"), false))
            showBand(childOf(band), pageBand);
        m_currentBand = saved;
        return;
    }
    // Without content above, the sheet is already fresh, and another one would leave it empty.
    if (!pageBand && info->startNewPage && m_contentOnPage)
        newPage();
    // A data band in columns prints its records side by side, a row at a time.
    const int bandColumns = band->bandType() == FrBandType::Data ? info->columns : 0;
    // Any other band, or another page, ends the row.
    if (bandColumns < 2 ? !pageBand : m_bandRow.band != band || m_bandRow.page != m_pageIndex)
        m_bandRow = BandRow();
    // A cell that joins a row already begun isn't tested for room: the row's first cell made that
    // decision, and breaking now would tear the row apart.
    const bool inRow = m_bandRow.band == band && m_bandRow.column > 0;
    const bool keepChild = info->keepChild && band->hasAttr(QStringLiteral("Child"));
    // The mark is set before the band is laid out and lifted after its child has printed, so a
    // break caused by the child can take the band with it.
    const bool childKept = keepChild && keepBegin();
    BandLayout layout = layoutBand(band);
    if (!pageBand && !inRow) {
        // The tolerance of 0.01 lets a band that fits exactly stay despite rounding in the sums.
        if (layout.height > freeSpace() + 0.01 && m_contentOnPage) {
            FrFitProblem moved;
            moved.kind = FrFitProblem::BandMoved;
            moved.page = m_pageIndex;
            moved.object = band->name();
            m_report.m_movedBands.append(moved);
            breakColumnOrPage();
            m_currentBand = band;
            // Again on the new page, for [Page#] and the like; its events have run already.
            m_silent = true;
            layout = layoutBand(band);
            m_silent = false;
        }
    }
    // Page-wide bands ignore page columns; the rest print in the current one.
    const bool pageWide = band == m_tree->title || band == m_tree->pageHeader || band == m_tree->pageFooter
        || band == m_tree->overlay;
    double x = m_xOffset + (pageWide ? 0 : m_columnX);
    double top = m_curY;
    if (bandColumns >= 2) {
        if (!inRow) {
            m_bandRow.band = band;
            m_bandRow.page = m_pageIndex;
            m_bandRow.top = m_curY;
            m_bandRow.height = 0;
        }
        // A band 600 wide in 3 columns with a gap of 10 and no ColumnWidth has a step of 210, so
        // its records print at 0, 210 and 420. The column then wraps to 0, and the next record
        // finds inRow false and starts a new row.
        double step = band->number(QStringLiteral("ColumnWidth"), 0);
        if (step <= 0)
            step = band->width() / bandColumns;
        step += band->number(QStringLiteral("ColumnGap"), 0);
        top = m_bandRow.top;
        x += m_bandRow.column * step;
        m_bandRow.height = qMax(m_bandRow.height, layout.height);
        m_bandRow.column = (m_bandRow.column + 1) % bandColumns;
    }
    place(std::move(layout), top, x); // its printed objects and subreports stay for what follows
    // In columns m_curY goes below the tallest cell so far after each record, so whatever follows
    // an unfinished row starts beneath it.
    m_curY = bandColumns >= 2 ? m_bandRow.top + m_bandRow.height : m_curY + layout.height;
    // A title doesn't count, so a band that asks for a new page right after it stays on the
    // title's sheet.
    if (!pageBand && band->bandType() != FrBandType::ReportTitle)
        m_contentOnPage = true;
    for (FrComponent *c : layout.printed)
        if (!peekInfo(c).onAfterPrint.isEmpty())
            fireHandler(c, infoOf(c)->onAfterPrint);
    if (!peekInfo(band).onAfterPrint.isEmpty())
        fireHandler(band, infoOf(band)->onAfterPrint);
    resetAggregates(band);

    // Subreports print their page's data bands at their place in this band.
    for (FrComponent *sub : layout.subreports) {
        FrComponent *subPage = object(sub->attr(QStringLiteral("Page")));
        if (!subPage || subPage->kind() != FrKind::ReportPage)
            continue;
        // A page that holds its own subreport, directly or through others, would print forever.
        if (subPage == m_page || m_subreportPages.contains(subPage))
            throw RunError{QStringLiteral("Вложенный отчёт «%1» содержит сам себя (страница «%2»)")
                               .arg(sub->name(), subPage->name())};
        // Holds the pages now being printed as subreports. A page is removed once done, so two
        // subreports may use the same page one after the other.
        m_subreportPages.append(subPage);
        // Each run of a subreport sorts its page's bands anew: counted as that much layout.
        spend(kSubreportWork + subPage->childCount());
        // The tree changes but m_page stays the main page, so a break inside the subreport uses
        // the main page's paper, margins and columns.
        std::unique_ptr<FrBandTree> savedTree = std::move(m_tree);
        m_tree = std::make_unique<FrBandTree>(*subPage);
        // Page bands stay those of the main page.
        m_tree->pageHeader = savedTree->pageHeader;
        m_tree->pageFooter = savedTree->pageFooter;
        m_tree->columnFooter = savedTree->columnFooter;
        m_tree->columnHeader = savedTree->columnHeader;
        m_tree->overlay = savedTree->overlay;
        const double savedX = m_xOffset;
        const double bandBottom = m_curY;
        m_xOffset += sub->left();
        m_curY = top + sub->top();
        showBand(m_tree->title);
        for (const auto &root : m_tree->roots)
            runNode(*root);
        showBand(m_tree->summary);
        // A band from 100 to 160 whose subreport ends at 140 leaves m_curY at 160; one ending at
        // 300 leaves it at 300. Subreports side by side each start from the band's top, and the
        // deepest one sets where printing goes on.
        m_curY = qMax(m_curY, bandBottom);
        m_xOffset = savedX;
        m_tree = std::move(savedTree);
        m_subreportPages.removeLast();
    }

    showBand(childOf(band), pageBand);
    keepEnd(childKept);
    m_currentBand = saved;
}

// Adds first and compares afterwards, so a count equal to its limit still passes. run() turns the
// exception into a message.
void FrEngine::spend(qint64 work, qint64 text)
{
    m_work += work;
    m_text += text;
    m_report.m_preparedWork += work;
    m_report.m_preparedText += text;
    if (m_work > kMaxWork)
        throw RunError{QStringLiteral("Шаблон требует слишком много работы: больше %1 записей, полос и объектов "
                                      "(вложенные полосы данных или вложенные отчёты?) — подготовка остановлена")
                           .arg(kMaxWork)};
    if (m_text > kMaxText)
        throw RunError{QStringLiteral("В отчёте больше %1 знаков текста — подготовка остановлена").arg(kMaxText)};
    if (m_report.m_preparedWork > kMaxPreparedWork || m_report.m_preparedText > kMaxPreparedText)
        throw RunError{QStringLiteral("Подготовленные страницы превысили %1 объектов или %2 знаков текста — подготовка остановлена")
                           .arg(kMaxPreparedWork).arg(kMaxPreparedText)};
}

// Finds the child band by name in the current tree; null when there is no name or no such band. On
// the first call for a band with a child name it also follows the chain of names and throws if it
// loops.
FrComponent *FrEngine::childOf(FrComponent *band)
{
    const QString name = peekInfo(band).child;
    if (name.isEmpty())
        return nullptr;
    FrComponent *child = m_tree->childBand(name);
    // A chain that comes back to a band it passed would print forever. Each chain is walked
    // once: walking it again for every band made a thousand bands take seconds.
    if (m_chainChecked.contains(band))
        return child;
    QSet<FrComponent *> seen{band};
    // The walk may stop at a checked band, since its chain was already followed to the end. seen
    // starts with the band itself, so A naming B and B naming A throws at the second step.
    for (FrComponent *c = child; c && !m_chainChecked.contains(c); c = m_tree->childBand(c->attr(QStringLiteral("Child")))) {
        if (seen.contains(c))
            throw RunError{QStringLiteral("Дочерние полосы образуют цикл: полоса «%1» снова становится дочерней")
                               .arg(c->name())};
        seen.insert(c);
    }
    m_chainChecked.unite(seen);
    return child;
}

namespace {

// The items one object made, and its Align.
struct ObjectItems {
    // A half-open range in the layout's items. layoutBand() records an object only if it made an
    // item, so from is a valid index.
    int from, to;
    QString align;
};
// A band's objects, most bands having a few: kept on the stack.
using BandObjects = QVarLengthArray<ObjectItems, 16>;

// Align within the band as the format does it: baLeft and baRight objects stack from the sides
// in creation order, baBottom ones from the bottom; then baWidth takes the width left between
// them, baClient all the room left, baCenter is centred on the band. Lines keep their place.
void alignObjects(QVector<FrPreparedItem> &items, const BandObjects &objects, double width, double height)
{
    // These limits close in as the first pass stacks objects, and the second pass fills what
    // remains, so it doesn't matter when a baWidth object was created. In a band 700 wide with
    // baLeft 100 and baRight 150, it spans 100 to 550.
    double left = 0, right = width, bottom = height;
    const auto apply = [&](const ObjectItems &o, const QRectF &to) {
        for (int i = o.from; i < o.to; ++i)
            if (items[i].type != FrPreparedItem::Line)
                items[i].rect = to;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const ObjectItems &o : objects) {
            if (o.align.isEmpty() || items[o.from].type == FrPreparedItem::Line)
                continue;
            QRectF r = items[o.from].rect;
            if (pass == 0) {
                if (o.align == QLatin1String("baLeft")) {
                    r.moveLeft(left);
                    left += r.width();
                } else if (o.align == QLatin1String("baRight")) {
                    r.moveRight(right);
                    right -= r.width();
                } else if (o.align == QLatin1String("baBottom")) {
                    r.moveBottom(bottom);
                    bottom -= r.height();
                } else {
                    continue;
                }
            } else if (o.align == QLatin1String("baWidth")) {
                r.setLeft(left);
                r.setRight(qMax(left, right));
            } else if (o.align == QLatin1String("baClient")) {
                r = QRectF(left, 0, qMax(0.0, right - left), qMax(0.0, bottom));
            } else if (o.align == QLatin1String("baCenter")) {
                r.moveLeft((width - r.width()) / 2);
            } else {
                continue;
            }
            apply(o, r);
        }
}

} // namespace

// Turns a band, or the page itself, into items with band-relative coordinates; nothing reaches the
// sheet until place(). The order matters: handlers and expressions first, then alignment, then
// growth, then the fit that sets the final height. Laying a band out again after a break counts
// its work again.
FrEngine::BandLayout FrEngine::layoutBand(FrComponent *band)
{
    BandLayout layout;
    spend(1 + band->childCount());
    layout.band = band;
    const std::shared_ptr<const ViewInfo> bandInfo = infoOf(band);
    layout.height = band->isPage() ? 0 : bandInfo->rect.height();
    const double bandWidth = band->isPage()
        ? mmToUnits(band->paperWidth() - band->leftMargin() - band->rightMargin()) : bandInfo->rect.width();
    layout.items.reserve(band->childCount() + 1);
    layout.printed.reserve(band->childCount());
    if (!band->isPage()) {
        std::shared_ptr<const FrViewStyle> style = styleOf(band);
        if (style->frame.typ != 0 || !style->fill.isEmpty()) {
            FrPreparedItem item;
            item.type = FrPreparedItem::Frame;
            item.style = std::move(style);
            layout.items.append(item); // its rect is set once the height is known
        }
    }
    // 1 when the band's own frame was added, else 0. The frame takes no part in aligning and
    // fitting, so fit results are shifted by this much.
    const int first = layout.items.size();

    // The objects made, in creation order, before they are aligned and fitted.
    BandObjects made;
    QVarLengthArray<std::shared_ptr<const ViewInfo>, 16> infos;   // kept alive while later handlers run
    made.reserve(band->childCount());
    infos.reserve(band->childCount());
    for (FrComponent *c : band->children()) {
        if (!c->isView())
            continue;
        std::shared_ptr<const ViewInfo> info = infoOf(c);
        if (!info->onBeforePrint.isEmpty()) {
            fireHandler(c, info->onBeforePrint);
            // Read after the handler, which may change the object.
            info = infoOf(c);
        }
        if (!info->visible)
            continue;
        const int from = layout.items.size();
        makeItems(c, *info, layout);
        if (c->kind() == FrKind::Subreport)
            layout.subreports.append(c);
        // Includes objects for which makeItems() made nothing, so their after-print handlers run
        // as well.
        layout.printed.append(c);
        // AutoWidth: the memo is as wide as its widest line, before it is aligned.
        for (int i = from; i < layout.items.size(); ++i) {
            FrPreparedItem &it = layout.items[i];
            if (it.type == FrPreparedItem::Text && info->autoWidth)
                it.rect.setWidth(FrTextLayout::objectWidth(it.text, *it.style));
        }
        if (layout.items.size() > from) {
            made.append({from, int(layout.items.size()), info->align});
            infos.append(std::move(info));
        }
    }
    // Must come before the heights are measured: baWidth changes a memo's width, and with it the
    // number of lines its text wraps to.
    alignObjects(layout.items, made, bandWidth, layout.height);
    QVector<FrFitObject> fit;
    fit.reserve(layout.items.size());
    for (int k = 0; k < made.size(); ++k) {
        const ViewInfo &info = *infos[k];
        for (int i = made[k].from; i < made[k].to; ++i) {
            const FrPreparedItem &it = layout.items[i];
            double growth = 0;
            if (it.type == FrPreparedItem::Text && info.stretch && !band->isPage()) {
                // A memo 20 high whose text needs 50 grows by 30. If it needs 12, the growth is -8
                // with canShrink and 0 without.
                const double need = FrTextLayout::objectHeight(it.text, *it.style, it.rect.width());
                if (need > it.rect.height() || info.canShrink)
                    growth = need - it.rect.height();
            } else if (it.type == FrPreparedItem::Text && info.canShrink && it.text.trimmed().isEmpty()) {
                // Where stretching doesn't apply, a memo that can shrink gives up its whole
                // height, but only when its text is blank.
                growth = -it.rect.height();
            }
            fit.append({it.rect, growth, info.maxHeight});
        }
    }
    // Objects below a stretched one move down with it; read after the objects' handlers and expressions.
    const FrFitResult fitted = frFitBand(fit, layout.height, peekInfo(band).stretched);
    for (int i = 0; i < fit.size(); ++i)
        layout.items[first + i].rect = fitted.rects[i];
    layout.height = fitted.height;
    if (first == 1)
        layout.items[0].rect = QRectF(0, 0, bandWidth, layout.height);
    return layout;
}

void FrEngine::place(const BandLayout &layout, double y, double x)
{
    BandLayout copy = layout;
    place(std::move(copy), y, x);
}

// Moves the items from band coordinates to the sheet by adding the margins, the given position and
// the band's own left. Without an open page nothing is placed. Advancing m_curY is left to the
// caller.
void FrEngine::place(BandLayout &&layout, double y, double x)
{
    if (m_pageIndex < 0 || layout.items.isEmpty())
        return;
    double left = m_leftMargin + x;
    if (!layout.band->isPage())
        left += peekInfo(layout.band).rect.left();
    const QPointF offset(left, m_topMargin + y);
    QVector<FrPreparedItem> &items = m_report.m_pages[m_pageIndex].items;
    if (items.capacity() < 64)
        items.reserve(256);
    for (FrPreparedItem &item : layout.items) {
        // Text is counted when placed, not when laid out, so a band laid out twice because of a
        // break counts its text once.
        if (item.type == FrPreparedItem::Text)
            spend(0, item.text.size());
        item.rect.translate(offset);
        items.append(std::move(item));
    }
}

void FrEngine::makeItems(FrComponent *c, const ViewInfo &info, BandLayout &layout)
{
    FrPreparedItem item;
    item.rect = info.rect;
    item.printable = info.printable;
    item.name = info.name;
    switch (c->kind()) {
    case FrKind::Memo:
        item.type = FrPreparedItem::Text;
        item.text = memoText(c, info);
        if (item.text.size() > kMaxMemoText)
            throw RunError{QStringLiteral("Текст объекта «%1» длиннее %2 знаков — подготовка остановлена")
                               .arg(c->name()).arg(kMaxMemoText)};
        if (info.suppressRepeated) {
            // A value the memo printed just before shows as empty.
            auto last = m_lastShown.find(c);
            // Texts A, A, B print as A, empty, B. The stored text isn't replaced by the empty one,
            // so a long run of A stays suppressed until a new page, column or group clears the
            // map.
            if (last != m_lastShown.end() && *last == item.text)
                item.text.clear();
            else
                m_lastShown.insert(c, item.text);
        }
        fireHandler(c, info.onAfterData);
        item.style = highlighted(c);
        if (!item.style)
            item.style = styleOf(c);
        warnMissingGlyphs(item.text, item.style->font);
        break;
    case FrKind::Line: {
        item.type = FrPreparedItem::Line;
        const double l = c->left(), t = c->top(), w = c->width(), h = c->height();
        QPointF end(l + w, t + h);
        // A line that isn't diagonal is straightened along its longer side: 200 by 3 becomes
        // horizontal, 2 by 80 vertical, both from the same starting corner.
        if (!c->flag(QStringLiteral("Diagonal"), false))
            end = (h == 0 || std::abs(w) >= std::abs(h)) ? QPointF(l + w, t) : QPointF(l, t + h);
        item.rect = QRectF(QPointF(l, t), end);
        break;
    }
    case FrKind::Shape:
        item.type = FrPreparedItem::Shape;
        break;
    case FrKind::Picture:
        item.type = FrPreparedItem::Picture;
        item.image = pictureOf(c);
        break;
    case FrKind::OtherView:
        if (c->className() != QLatin1String("TfrxGradientView")) {
            warnUnsupported(c);
            return;
        }
        item.type = FrPreparedItem::Frame;
        break;
    case FrKind::BarCode: {
        item.type = FrPreparedItem::BarCode;
        const QString expression = c->attr(QStringLiteral("Expression"));
        item.text = expression.isEmpty() ? memoText(c) : frToText(evaluate(expression));
        item.style = styleOf(c);
        const QString error = item.text.isEmpty() ? QString()
            : FrBarcode::check(item.style->barType, item.text, item.style->calcCheckSum);
        // The literal is split because a hex escape takes in all hex digits that follow, and the b
        // and a of the next word are such digits.
        const QString key = QLatin1String("\x01" "barcode ") + c->name();
        if (!error.isEmpty() && m_finalPass && !m_warned.contains(key)) {
            m_warned.insert(key);
            m_report.warn(QStringLiteral("Штрихкод «%1»: данные «%2» не кодируются: %3").arg(c->name(), item.text, error));
        }
        break;
    }
    case FrKind::CheckBox: {
        item.type = FrPreparedItem::CheckBox;
        const QString expression = c->attr(QStringLiteral("Expression"));
        // Expression decides if given, then the data field; Checked applies only without both.
        bool checked = c->flag(QStringLiteral("Checked"), true);
        if (!expression.isEmpty())
            checked = frToBool(evaluate(expression));
        else if (!peekInfo(c).dataField.isEmpty())
            checked = frToBool(memoText(c));
        item.text = checked ? QStringLiteral("1") : QString();
        break;
    }
    case FrKind::Rich:
        // Its frame and fill are drawn; the text is not.
        warnUnsupported(c);
        item.type = FrPreparedItem::Frame;
        break;
    default:
        return;
    }
    if (!item.style)
        item.style = styleOf(c);
    layout.items.append(std::move(item));
}

void FrEngine::addBackPicture()
{
    // The page's picture (a letterhead, a form) over the whole sheet, under everything else.
    const QString hex = m_page->attr(QStringLiteral("BackPicture.PropData"));
    if (hex.isEmpty())
        return;
    const bool visible = m_page->flag(QStringLiteral("BackPictureVisible"), true);
    const bool printable = m_page->flag(QStringLiteral("BackPicturePrintable"), true);
    if (!visible && !printable)
        return;
    // Decoded once per pass and page. A picture that can't be read is stored as a null image, so
    // later sheets don't try it again.
    auto it = m_pictures.constFind(m_page);
    if (it == m_pictures.constEnd()) {
        QImage image;
        image.loadFromData(FrPropData::pictureBytes(hex.toLatin1()));
        it = m_pictures.insert(m_page, image);
        const QString key = QLatin1String("\x01" "back ") + m_page->name();
        if (image.isNull() && m_finalPass && !m_warned.contains(key)) {
            m_warned.insert(key);
            m_report.warn(QStringLiteral("«%1»: фоновый рисунок страницы в формате, который не читается (метафайл Windows), не печатается")
                              .arg(m_page->name()));
        }
    }
    if (it->isNull())
        return;
    static const auto sheetStyle = [] {
        auto st = std::make_shared<FrViewStyle>();
        st->keepAspect = false;
        return std::shared_ptr<const FrViewStyle>(st);
    }();
    FrPreparedItem item;
    item.type = FrPreparedItem::Picture;
    // Measured from the paper's corner: the item goes straight to the page and not through
    // place(), so no margins are added.
    item.rect = QRectF(0, 0, mmToUnits(m_page->paperWidth()), mmToUnits(m_page->paperHeight()));
    item.image = *it;
    item.style = sheetStyle;
    item.printable = printable;
    m_report.m_pages[m_pageIndex].items.append(item);
}

void FrEngine::warnMissingGlyphs(const QString &text, const FrFont &font)
{
    // Our faces hold Latin, Cyrillic and Greek; beyond them (Hebrew, Arabic, CJK …) a letter the
    // face lacks comes from another font of other widths. Checked once per face and script.
    int i = 0;
    // Text below this code is taken as covered, so the common case ends after one quick scan.
    while (i < text.size() && text.at(i).unicode() < 0x0590)
        ++i;
    if (i == text.size() || !m_finalPass)
        return;
    const QString key = QStringLiteral("\x01glyphs %1 %2").arg(font.name).arg(int(text.at(i).script()));
    if (m_warned.contains(key))
        return;
    // Marked before the check, so the font isn't examined again for this script even if nothing is
    // missing.
    m_warned.insert(key);
    const QRawFont raw = QRawFont::fromFont(font.toQFont());
    for (; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A low surrogate was already read with its high half; spaces, marks and format characters
        // don't call for a warning by themselves.
        if (ch.unicode() < 0x0590 || ch.isSpace() || ch.isMark() || ch.isLowSurrogate() || ch.category() == QChar::Other_Format)
            continue;
        const uint code = ch.isHighSurrogate() && i + 1 < text.size() ? QChar::surrogateToUcs4(ch, text.at(i + 1)) : ch.unicode();
        if (!raw.supportsCharacter(code)) {
            QString other = QStringLiteral("другим шрифтом");
            for (const QString &family : FrFonts::fallbacks(raw.familyName()))
                if (QRawFont::fromFont(QFont(family)).supportsCharacter(code)) {
                    other = QStringLiteral("шрифтом «%1»").arg(family);
                    break;
                }
            m_report.warn(QStringLiteral("В шрифте «%1» (%2) нет знака «%3»: такие знаки напечатаны %4 с иными размерами, строки могут переноситься иначе")
                              .arg(font.name, raw.familyName(), QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1), other));
            return;
        }
    }
}

void FrEngine::warnUnsupported(FrComponent *c)
{
    // One warning per class and report; a two-pass run warns in its final pass.
    const QString message = c->unsupportedMessage();
    const QString key = QLatin1String("\x01" "class ") + c->className();
    // The first pass returns before the key is stored, so the final pass can still give the
    // warning.
    if (message.isEmpty() || !m_finalPass || m_warned.contains(key))
        return;
    m_warned.insert(key);
    m_report.warn(message);
}

} // namespace fr
