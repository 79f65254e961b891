/*
 * Shows prepared pages in a modal window and sends them to a printer or a PDF file. The current
 * page lives in m_current; buttons and keys change it through setCurrentPage, which moves the
 * scroll bar, while the user's scrolling changes it through onScrolled, which leaves the bar
 * alone. Both end in updatePageControls. m_syncing marks changes made by the program, so that the
 * controls do not answer each other. Zoom requests meet in applyZoom, which turns the mode into a
 * view scale and then returns to the current page.
 */
#include "report/preview/FrPreviewWindow.h"

#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"
#include "report/preview/FrPageView.h"
#include "report/render/FrExport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <new>

namespace fr {

namespace {
// The zoom box lists these in this order behind its two fit modes.
const double kPercents[] = {25, 50, 75, 100, 125, 150, 200, 300};
}

FrPreviewWindow::FrPreviewWindow(const QVector<FrPreparedPage> &pages, const QString &title, QWidget *parent)
    : QDialog(parent), m_pages(pages), m_title(title)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Предварительный просмотр") : title);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 1000);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    QAction *printAct = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("&Печать…"));
    printAct->setShortcut(QKeySequence::Print);
    printAct->setToolTip(QStringLiteral("Печать (Ctrl+P)"));
    connect(printAct, &QAction::triggered, this, &FrPreviewWindow::print);
    QAction *pdfAct = bar->addAction(QIcon::fromTheme(QStringLiteral("document-export")), QStringLiteral("&Экспорт в PDF…"));
    pdfAct->setShortcut(QKeySequence::Save);
    pdfAct->setToolTip(QStringLiteral("Сохранить в PDF (Ctrl+S)"));
    connect(pdfAct, &QAction::triggered, this, [this] { exportPdf(); });
    bar->addSeparator();

    QAction *firstAct = bar->addAction(style()->standardIcon(QStyle::SP_MediaSkipBackward), QString());
    firstAct->setToolTip(QStringLiteral("Первая страница (Ctrl+Home)"));
    firstAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(firstAct, &QAction::triggered, this, [this] { setCurrentPage(0); });
    QAction *prevAct = bar->addAction(style()->standardIcon(QStyle::SP_MediaSeekBackward), QString());
    prevAct->setToolTip(QStringLiteral("Предыдущая страница (PgUp)"));
    connect(prevAct, &QAction::triggered, this, [this] { setCurrentPage(m_current - 1); });
    m_pageSpin = new QSpinBox(this);
    // Without pages the minimum is 0, so that updatePageControls can show 0. Setting the range may
    // change the value, so it is done before the signal is connected, while m_scroll does not
    // exist yet.
    m_pageSpin->setRange(m_pages.isEmpty() ? 0 : 1, qMax(1, int(m_pages.size())));
    m_pageSpin->setAccessibleName(QStringLiteral("Номер страницы"));
    bar->addWidget(m_pageSpin);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setText(QStringLiteral(" из %1 ").arg(m_pages.size()));
    bar->addWidget(m_pageLabel);
    // The box counts from 1 and m_current from 0. Without the guard, a page change found by
    // onScrolled would come back through setCurrentPage and snap the view to the top of that page.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_syncing)
            setCurrentPage(v - 1);
    });
    QAction *nextAct = bar->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward), QString());
    nextAct->setToolTip(QStringLiteral("Следующая страница (PgDown)"));
    connect(nextAct, &QAction::triggered, this, [this] { setCurrentPage(m_current + 1); });
    QAction *lastAct = bar->addAction(style()->standardIcon(QStyle::SP_MediaSkipForward), QString());
    lastAct->setToolTip(QStringLiteral("Последняя страница (Ctrl+End)"));
    lastAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(lastAct, &QAction::triggered, this, [this] { setCurrentPage(m_pages.size() - 1); });
    bar->addSeparator();

    auto *zoomLabel = new QLabel(QStringLiteral(" &Масштаб: "), this);
    bar->addWidget(zoomLabel);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->addItem(QStringLiteral("По ширине"));
    m_zoomBox->addItem(QStringLiteral("Страница целиком"));
    for (double p : kPercents)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(p));
    zoomLabel->setBuddy(m_zoomBox);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        if (i == 0) setZoom(PageWidth);
        else if (i == 1) setZoom(WholePage);
        else setZoom(Percent, kPercents[i - 2]);
    });
    // These two actions have no button, so addAction puts them on the window itself to make their
    // shortcuts work. A step multiplies or divides the scale really shown by 1.25, so 100 % goes
    // to 125 % and then 156.25 %, and zooming from a fit mode starts at its present scale.
    QAction *zoomIn = new QAction(this);
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, [this] { setZoom(Percent, qMin(800.0, zoomPercent() * 1.25)); });
    addAction(zoomIn);
    QAction *zoomOut = new QAction(this);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { setZoom(Percent, qMax(10.0, zoomPercent() / 1.25)); });
    addAction(zoomOut);
    bar->addSeparator();
    QAction *closeAct = bar->addAction(QStringLiteral("&Закрыть"));
    closeAct->setToolTip(QStringLiteral("Закрыть (Esc)"));
    connect(closeAct, &QAction::triggered, this, &QDialog::accept);

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Created without a parent because setWidget hands ownership to the scroll area.
    m_view = new FrPageView;
    // The view keeps the pointer, so it is given the window's own copy of the pages, not the
    // constructor's argument.
    m_view->setPages(&m_pages);
    m_scroll->setWidget(m_view);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // The visible area is the viewport, so its resizes are the ones eventFilter watches.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);
    // Only the user's scrolling moves the current page; layout changes of the range do not.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { QTimer::singleShot(0, this, &FrPreviewWindow::onScrolled); });
    m_scroll->setFocus();

    // Has to wait until the zoom box, scroll area and view all exist, because it uses all three.
    applyZoom();
    // Needed for an empty report, where setCurrentPage returns before it updates the controls.
    updatePageControls();
}

// The window lives on the stack and exec blocks until it is closed, so the file name and warnings
// are set first.
void FrPreviewWindow::showReport(const FrReport &report, QWidget *parent, const QString &pdfFileName)
{
    FrPreviewWindow window(report.preparedPages(), report.reportName(), parent);
    window.setPdfFileName(pdfFileName);
    window.setWarnings(report.warnings());
    window.exec();
}

// The label is made on the first call and reused later. Layout index 1 places it between the
// toolbar and the pages, and an empty list hides it.
void FrPreviewWindow::setWarnings(const QStringList &warnings)
{
    if (!m_warnings) {
        m_warnings = new QLabel(this);
        m_warnings->setWordWrap(true);
        m_warnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_warnings->setContentsMargins(8, 4, 8, 4);
        m_warnings->setStyleSheet(QStringLiteral("background: #fff4c2; color: #3b2f00;"));
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_warnings);
    }
    m_warnings->setVisible(!warnings.isEmpty());
    // Five warnings show as the first three and a line counting the other 2; the tooltip carries
    // the full list.
    QStringList shown = warnings.mid(0, 3);
    if (warnings.size() > 3)
        shown.append(QStringLiteral("… и ещё %1").arg(warnings.size() - 3));
    m_warnings->setText(QStringLiteral("Предупреждения при подготовке отчёта:\n") + shown.join(QLatin1Char('\n')));
    m_warnings->setToolTip(warnings.join(QLatin1Char('\n')));
}

QString FrPreviewWindow::warningText() const
{
    // isHidden rather than isVisible, so the text is also returned before the window itself has
    // been shown.
    return m_warnings && !m_warnings->isHidden() ? m_warnings->text() : QString();
}

// The reverse of the percent formula in applyZoom: on a 120 dpi screen a view scale of 1.25 is 100
// %.
double FrPreviewWindow::zoomPercent() const
{
    return m_view->scale() * 100.0 * UnitsPerInch / qMax(1, logicalDpiX());
}

// In a fit mode percent is stored but has an effect only while there are no pages to measure.
void FrPreviewWindow::setZoom(ZoomMode mode, double percent)
{
    m_zoomMode = mode;
    m_percent = percent;
    applyZoom();
}

void FrPreviewWindow::applyZoom()
{
    const double screen = logicalDpiX() / UnitsPerInch;
    // Serves the Percent mode, and also the fit modes when there is no page to fit.
    double scale = m_percent / 100.0 * screen;
    if (!m_pages.isEmpty() && m_zoomMode != Percent) {
        // Fit modes measure the current page, so with mixed paper sizes the result depends on
        // where the user is.
        const FrPreparedPage &p = m_pages.at(qBound(0, m_current, int(m_pages.size()) - 1));
        const double w = mmToUnits(p.paperMm.width());
        const double h = mmToUnits(p.paperMm.height());
        // Leaves room for the desk around the page. A viewport 900 pixels wide keeps 900 - 36 =
        // 864, and an A4 page of 793.7 units then gets a scale of about 1.09.
        const QSize avail = m_scroll->viewport()->size() - QSize(2 * FrPageView::Gap + 4, 2 * FrPageView::Gap);
        scale = avail.width() / w;
        if (m_zoomMode == WholePage)
            scale = qMin(scale, avail.height() / h);
    }
    const int keep = m_current;
    m_syncing = true; // the scroll range changes with the scale: not a user's scroll
    m_view->setScale(scale);
    // Setting the box from code does not emit activated, so this starts no further setZoom.
    if (m_zoomMode == PageWidth)
        m_zoomBox->setCurrentIndex(0);
    else if (m_zoomMode == WholePage)
        m_zoomBox->setCurrentIndex(1);
    else {
        const QString text = QStringLiteral("%1 %").arg(qRound(m_percent));
        if (m_zoomBox->findText(text) < 0)
            m_zoomBox->addItem(text);
        m_zoomBox->setCurrentText(text);
    }
    m_syncing = false;
    // Page tops move with the scale, so the bar is placed again at the top of the same page.
    // Changing the zoom therefore drops the position within a page.
    setCurrentPage(keep);
}

void FrPreviewWindow::setCurrentPage(int index)
{
    if (m_pages.isEmpty())
        return;
    // Callers rely on this limit: they pass m_current - 1 or m_current + 1 without checking the
    // ends.
    m_current = qBound(0, index, int(m_pages.size()) - 1);
    m_syncing = true;
    // Stops half a gap above the page, which is the border pageAt uses. With A4 pages at scale 1,
    // the second page starts at 1155 and the bar goes to 1147, the first position that pageAt
    // gives to that page. Near the end the bar's own maximum may stop it earlier.
    m_scroll->verticalScrollBar()->setValue(m_view->pageTop(m_current) - FrPageView::Gap / 2);
    m_syncing = false;
    updatePageControls();
}

// Runs through a zero timer because actionTriggered is emitted before the bar takes its new value.
void FrPreviewWindow::onScrolled()
{
    if (m_syncing)
        return;
    // The page under a point one third down the viewport counts as current, so a page takes over
    // before its top reaches the upper edge.
    const int y = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() / 3;
    const int page = m_view->pageAt(y);
    if (page >= 0 && page != m_current) {
        // Set directly, because setCurrentPage would move the bar the user is scrolling.
        m_current = page;
        updatePageControls();
    }
}

void FrPreviewWindow::updatePageControls()
{
    // setValue emits valueChanged, and the handler would take it for the user's input.
    m_syncing = true;
    m_pageSpin->setValue(m_pages.isEmpty() ? 0 : m_current + 1);
    m_syncing = false;
}

bool FrPreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Fit modes follow the visible area, which settles only once the window is laid out.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &FrPreviewWindow::applyZoom);
    // The event is passed on, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// Gets the keys that the focused child has not used. Other keys go to QDialog, which closes the
// window on Esc.
void FrPreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_current + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(m_current - 1);
        return;
    case Qt::Key_Home:
        setCurrentPage(0);
        return;
    case Qt::Key_End:
        setCurrentPage(m_pages.size() - 1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void FrPreviewWindow::print()
{
    if (m_pages.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The template owns the sheet: its size and orientation, the whole sheet, no margins added.
    printer.setFullPage(true);
    // The first page decides the layout offered in the dialog.
    printer.setPageLayout(FrExport::pageLayout(m_pages.first()));
    printer.setDocName(windowTitle());
    printer.setFromTo(1, m_pages.size());
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, m_pages.size());
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = m_pages.size() - 1;
    // The dialog counts from 1 and printPages from 0: pages 2 to 4 become indexes 1 to 3. A
    // fromPage of 0 means no range was given, and the end is cut to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = qMin(last, printer.toPage() - 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_current;
    }
    // Set again because the dialog has worked on this same printer object.
    printer.setFullPage(true);
    if (!printPages(printer, m_pages, first, last))
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Не удалось напечатать документ."));
}

namespace {
// One source shared by all preview windows, created on first use. It is returned by reference so
// that the setter can replace it.
std::function<QPointF()> &shiftSource()
{
    static std::function<QPointF()> source;
    return source;
}
} // namespace

void FrPreviewWindow::setPrintShiftSource(std::function<QPointF()> source)
{
    shiftSource() = std::move(source);
}

QPointF FrPreviewWindow::printShift()
{
    // The source is called anew each time, so a changed calibration applies to the next print.
    // Without a source the shift is zero.
    return shiftSource() ? shiftSource()() : QPointF();
}

bool FrPreviewWindow::printPages(QPrinter &printer, const QVector<FrPreparedPage> &pages, int first, int last)
{
    // Running out of memory becomes an ordinary false; other exceptions pass through to the
    // caller.
    try {
        return FrExport::paintPages(printer, pages, true, first, last, printShift());
    } catch (const std::bad_alloc &) {
        return false; // the caller says the document was not printed
    }
}

bool FrPreviewWindow::exportPdf()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в PDF"), m_pdfName,
                                                QStringLiteral("Документ PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    // A name typed without the extension gets it here: "report" becomes "report.pdf", while
    // "report.PDF" stays.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    if (!exportPdfTo(path))
        return false;
    QMessageBox::information(this, QStringLiteral("Экспорт в PDF"),
                             QStringLiteral("Документ сохранён в файл:\n%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

// Reports a failure to the user itself, so exportPdf just returns false after it. Success is
// silent here, and exportPdf adds the confirmation.
bool FrPreviewWindow::exportPdfTo(const QString &path)
{
    QString error;
    bool written = false;
    try {
        written = FrExport::toPdf(m_pages, path, &error, m_title);
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("Не хватило памяти для вывода страниц отчёта.");
    }
    if (!written) {
        QMessageBox::critical(this, windowTitle(), error);
        return false;
    }
    return true;
}

} // namespace fr
