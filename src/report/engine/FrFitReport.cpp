/*
 * Searches prepared pages for output that did not come out whole. A text item is first measured
 * against its rectangle and, if it fits, checked against the sheet, so it yields at most one
 * problem. The bands that the report recorded as moved follow the items of their page.
 */
#include "report/engine/FrFitReport.h"

#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"

namespace fr {

QVector<FrFitProblem> frFitProblems(const FrReport &report, int firstPage)
{
    QVector<FrFitProblem> problems;
    const QVector<FrPreparedPage> &pages = report.preparedPages();
    // A negative firstPage counts as 0; one past the end gives an empty list.
    for (int p = std::max(0, firstPage); p < pages.size(); ++p) {
        const QRectF sheet(0, 0, mmToUnits(pages[p].paperMm.width()), mmToUnits(pages[p].paperMm.height()));
        for (const FrPreparedItem &item : pages[p].items) {
            if (item.type != FrPreparedItem::Text || !item.style || item.text.trimmed().isEmpty())
                continue;
            FrFitProblem problem;
            problem.page = p;
            problem.object = item.name;
            problem.text = item.text;
            problem.fit = frTextFit(item.rect, item.text, *item.style);
            if (!problem.fit.fits()) {
                problem.kind = FrFitProblem::TextCut;
                problems.append(problem);
            } else if (!sheet.adjusted(-0.5, -0.5, 0.5, 0.5).contains(item.rect.normalized())) {
                // Half a unit of slack absorbs rounding: on a sheet 700 wide, a right edge at
                // 700.4 passes and 700.6 lands here.
                problem.kind = FrFitProblem::OffSheet;
                problems.append(problem);
            }
        }
        for (const FrFitProblem &moved : report.movedBands())
            if (moved.page == p)
                problems.append(moved);
    }
    return problems;
}

} // namespace fr
