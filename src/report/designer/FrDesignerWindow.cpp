#include "report/designer/FrDesignerWindow.h"

#include "report/designer/FrDesignBackground.h"
#include "report/designer/FrDesignCanvas.h"
#include "report/designer/FrDesignDocument.h"
#include "report/designer/FrDesignPropertyPanel.h"
#include "report/designer/FrDesignRuler.h"
#include "report/designer/FrDesignTextDialog.h"
#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"
#include "report/preview/FrPreviewWindow.h"
#include "report/render/FrPageBackground.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace fr {

namespace {

const double kZooms[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
const QString kTemplateFilter = QStringLiteral("Файлы макетов (*.fr3)");

QString toEditor(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

FrDesignerPrompts FrDesignerPrompts::dialogs()
{
    FrDesignerPrompts p;
    p.askSave = [](QWidget *parent, const QString &question) {
        const auto answer = QMessageBox::question(parent, QStringLiteral("Дизайнер отчёта"), question,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
        return answer == QMessageBox::Yes ? Yes : answer == QMessageBox::No ? No : Cancel;
    };
    p.openFile = [](QWidget *parent, const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    p.saveFile = [](QWidget *parent, const QString &title, const QString &start, const QString &filter) {
        QFileDialog dialog(parent, title, start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("fr3"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().constFirst()
                                                                                       : QString();
    };
    p.error = [](QWidget *parent, const QString &text) {
        QMessageBox::critical(parent, QStringLiteral("Дизайнер отчёта"), text);
    };
    p.message = [](QWidget *parent, const QString &text) {
        QMessageBox::information(parent, QStringLiteral("Сообщение отчёта"), text);
    };
    return p;
}

FrDesignerWindow::FrDesignerWindow(FrReport &report, const QString &file, const QStringList &variables, QWidget *parent)
    : QDialog(parent), m_report(report), m_doc(new FrDesignDocument(report, this)), m_file(file),
      m_variables(variables), m_prompts(FrDesignerPrompts::dialogs())
{
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    buildActions();
    buildLayout();

    if (m_doc->pages().isEmpty())
        m_doc->addPage();
    reloadPages();
    connect(m_doc, &FrDesignDocument::treeReplaced, this, &FrDesignerWindow::reloadPages);
    setZoomPercent(100);

    connect(m_doc, &FrDesignDocument::modifiedChanged, this, [this] { updateTitle(); });
    connect(m_doc, &FrDesignDocument::selectionChanged, this, [this] {
        updateActions();
        updateStatus();
    });
    connect(m_doc, &FrDesignDocument::changed, this, [this] { updateStatus(); });
    updateTitle();
    updateActions();
    updateStatus();
    m_message->setText(FrDesignCanvas::hint());

    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1400, 1000);
    resize(qMin(1320, screen.width() - 40), qMin(940, screen.height() - 40));
}

FrDesignerWindow::~FrDesignerWindow() = default;

void FrDesignerWindow::buildActions()
{
    auto make = [this](const QString &text, const QKeySequence &key, const char *icon = nullptr) {
        auto *a = new QAction(text, this);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QLatin1Char('&')).remove(QStringLiteral("…")),
                                                        key.toString(QKeySequence::NativeText)));
        }
        if (icon)
            a->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        addAction(a);
        return a;
    };
    m_saveAct = make(QStringLiteral("&Сохранить"), QKeySequence::Save, "document-save");
    if (m_saveAct->icon().isNull())
        m_saveAct->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_saveAsAct = make(QStringLiteral("Сохранить &как…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_previewAct = make(QStringLiteral("&Просмотр…"), QKeySequence(Qt::Key_F3), "document-print-preview");
    m_closeAct = make(QStringLiteral("&Закрыть"), QKeySequence());
    m_undoAct = m_doc->undoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    m_undoAct->setShortcut(QKeySequence::Undo);
    m_undoAct->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    m_redoAct = m_doc->undoStack()->createRedoAction(this, QStringLiteral("Повторить"));
    m_redoAct->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_redoAct->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    addAction(m_undoAct);
    addAction(m_redoAct);
    m_cutAct = make(QStringLiteral("Вы&резать"), QKeySequence::Cut, "edit-cut");
    m_copyAct = make(QStringLiteral("&Копировать"), QKeySequence::Copy, "edit-copy");
    m_pasteAct = make(QStringLiteral("Вст&авить"), QKeySequence::Paste, "edit-paste");
    m_deleteAct = make(QStringLiteral("&Удалить"), QKeySequence::Delete, "edit-delete");
    m_selectAllAct = make(QStringLiteral("Выделить &всё"), QKeySequence::SelectAll);

    m_tools = new QActionGroup(this);
    m_selectTool = make(QStringLiteral("&Выбор"), QKeySequence(Qt::Key_F5));
    m_textTool = make(QStringLiteral("&Текст"), QKeySequence(Qt::Key_F6));
    m_lineTool = make(QStringLiteral("&Линия"), QKeySequence(Qt::Key_F7));
    m_rectTool = make(QStringLiteral("&Прямоугольник"), QKeySequence(Qt::Key_F8));
    for (QAction *a : {m_selectTool, m_textTool, m_lineTool, m_rectTool}) {
        a->setCheckable(true);
        m_tools->addAction(a);
    }
    m_selectTool->setChecked(true);
    m_textTool->setStatusTip(QStringLiteral("Нарисуйте рамку текста мышью на полосе или прямо на странице"));

    m_gridAct = make(QStringLiteral("&Сетка"), QKeySequence(Qt::CTRL | Qt::Key_G));
    m_gridAct->setCheckable(true);
    m_gridAct->setChecked(true);
    m_snapAct = make(QStringLiteral("&Привязка к сетке"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    m_snapAct->setCheckable(true);
    m_snapAct->setChecked(true);
    m_snapAct->setStatusTip(QStringLiteral("Alt при перетаскивании временно отключает привязку"));
    m_backgroundShowAct = make(QStringLiteral("Показывать по&дложку"), QKeySequence(Qt::CTRL | Qt::Key_B));
    m_backgroundShowAct->setCheckable(true);
    m_backgroundShowAct->setChecked(true);
    m_backgroundAct = make(QStringLiteral("&Подложка из файла…"), QKeySequence());
    m_backgroundClearAct = make(QStringLiteral("&Убрать подложку"), QKeySequence());
    m_zoomInAct = make(QStringLiteral("&Крупнее"), QKeySequence::ZoomIn, "zoom-in");
    m_zoomInAct->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOutAct = make(QStringLiteral("&Мельче"), QKeySequence::ZoomOut, "zoom-out");
    m_zoomRealAct = make(QStringLiteral("&Настоящий размер"), QKeySequence(Qt::CTRL | Qt::Key_0), "zoom-original");
    m_zoomWidthAct = make(QStringLiteral("По &ширине"), QKeySequence());
    m_zoomPageAct = make(QStringLiteral("Страница &целиком"), QKeySequence());

    connect(m_saveAct, &QAction::triggered, this, [this] { save(); });
    connect(m_saveAsAct, &QAction::triggered, this, [this] { saveAs(); });
    connect(m_previewAct, &QAction::triggered, this, &FrDesignerWindow::showPreview);
    connect(m_closeAct, &QAction::triggered, this, &QDialog::close);
    connect(m_cutAct, &QAction::triggered, this, [this] {
        copySelection();
        m_doc->remove(m_doc->selection());
    });
    connect(m_copyAct, &QAction::triggered, this, &FrDesignerWindow::copySelection);
    connect(m_pasteAct, &QAction::triggered, this, &FrDesignerWindow::paste);
    connect(m_deleteAct, &QAction::triggered, this, [this] { m_doc->remove(m_doc->selection()); });
    connect(m_selectAllAct, &QAction::triggered, this, &FrDesignerWindow::selectAll);
    connect(m_tools, &QActionGroup::triggered, this, [this](QAction *a) {
        m_canvas->setTool(a == m_textTool ? FrDesignCanvas::TextTool
                          : a == m_lineTool ? FrDesignCanvas::LineTool
                          : a == m_rectTool ? FrDesignCanvas::RectangleTool : FrDesignCanvas::SelectTool);
        m_canvas->setFocus();
    });
    connect(m_gridAct, &QAction::toggled, this, [this](bool on) { m_canvas->setGridVisible(on); });
    connect(m_snapAct, &QAction::toggled, this, [this](bool on) { m_canvas->setSnap(on); });
    connect(m_backgroundShowAct, &QAction::toggled, this, [this](bool on) { m_canvas->setBackgroundVisible(on); });
    connect(m_backgroundAct, &QAction::triggered, this, [this] { chooseBackground(); });
    connect(m_backgroundClearAct, &QAction::triggered, this, [this] { m_doc->clearBackground(m_canvas->page()); });
    connect(m_zoomInAct, &QAction::triggered, this, [this] { zoomStep(1); });
    connect(m_zoomOutAct, &QAction::triggered, this, [this] { zoomStep(-1); });
    connect(m_zoomRealAct, &QAction::triggered, this, [this] { setZoomPercent(100); });
    connect(m_zoomWidthAct, &QAction::triggered, this, [this] { fitPage(false); });
    connect(m_zoomPageAct, &QAction::triggered, this, [this] { fitPage(true); });
    connect(m_doc->undoStack(), &QUndoStack::indexChanged, this, [this] { updateActions(); });
}

void FrDesignerWindow::buildLayout()
{
    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("&Файл"));
    file->addActions({m_saveAct, m_saveAsAct});
    file->addSeparator();
    file->addAction(m_previewAct);
    file->addSeparator();
    file->addAction(m_closeAct);
    QMenu *edit = menu->addMenu(QStringLiteral("&Правка"));
    edit->addActions({m_undoAct, m_redoAct});
    edit->addSeparator();
    edit->addActions({m_cutAct, m_copyAct, m_pasteAct, m_deleteAct});
    edit->addSeparator();
    edit->addAction(m_selectAllAct);
    QMenu *insert = menu->addMenu(QStringLiteral("&Вставка"));
    insert->addActions({m_selectTool, m_textTool, m_lineTool, m_rectTool});
    QMenu *view = menu->addMenu(QStringLiteral("В&ид"));
    view->addActions({m_zoomInAct, m_zoomOutAct, m_zoomRealAct, m_zoomWidthAct, m_zoomPageAct});
    view->addSeparator();
    view->addActions({m_gridAct, m_snapAct});
    QMenu *step = view->addMenu(QStringLiteral("&Шаг сетки"));
    auto *steps = new QActionGroup(this);
    for (double mm : {0.5, 1.0, 2.0, 2.5, 5.0, 10.0}) {
        QAction *a = step->addAction(QLocale().toString(mm) + QStringLiteral(" мм"));
        a->setCheckable(true);
        a->setChecked(mm == 1.0);
        steps->addAction(a);
        connect(a, &QAction::triggered, this, [this, mm] { m_canvas->setGridStep(mm); });
    }
    view->addSeparator();
    view->addAction(m_backgroundShowAct);
    QMenu *page = menu->addMenu(QStringLiteral("&Страница"));
    page->addActions({m_backgroundAct, m_backgroundClearAct});

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->addAction(m_saveAct);
    bar->addAction(m_previewAct);
    bar->addSeparator();
    bar->addAction(m_undoAct);
    bar->addAction(m_redoAct);
    bar->addSeparator();
    auto *toolsLabel = new QLabel(QStringLiteral(" Добавить: "), bar);
    bar->addWidget(toolsLabel);
    bar->addActions({m_selectTool, m_textTool, m_lineTool, m_rectTool});
    bar->addSeparator();
    bar->addAction(m_deleteAct);
    bar->addSeparator();
    auto *zoomLabel = new QLabel(QStringLiteral(" &Масштаб: "), bar);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setEditable(false);
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    m_zoomBox->addItem(QStringLiteral("По ширине"), -1);
    m_zoomBox->addItem(QStringLiteral("Страница целиком"), -2);
    zoomLabel->setBuddy(m_zoomBox);
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        if (z == -1) fitPage(false);
        else if (z == -2) fitPage(true);
        else setZoomPercent(z);
    });
    bar->addSeparator();
    bar->addAction(m_gridAct);
    bar->addAction(m_snapAct);

    // The page with its rulers.
    auto *pageArea = new QWidget(this);
    auto *grid = new QGridLayout(pageArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_tabs = new QTabBar(pageArea);
    m_tabs->setDocumentMode(true);
    m_hRuler = new FrDesignRuler(Qt::Horizontal, pageArea);
    m_vRuler = new FrDesignRuler(Qt::Vertical, pageArea);
    m_scroll = new QScrollArea(pageArea);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_canvas = new FrDesignCanvas(m_doc);
    m_scroll->setWidget(m_canvas);
    m_scroll->setFocusProxy(m_canvas);
    auto *corner = new QWidget(pageArea);
    corner->setFixedSize(m_vRuler->width(), m_hRuler->height());
    corner->setAutoFillBackground(true);
    grid->addWidget(m_tabs, 0, 0, 1, 2);
    grid->addWidget(corner, 1, 0);
    grid->addWidget(m_hRuler, 1, 1);
    grid->addWidget(m_vRuler, 2, 0);
    grid->addWidget(m_scroll, 2, 1);

    m_panel = new FrDesignPropertyPanel(m_doc);
    auto *panelScroll = new QScrollArea(this);
    panelScroll->setWidget(m_panel);
    panelScroll->setWidgetResizable(true);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll->setMinimumWidth(qMax(300, m_panel->minimumSizeHint().width() + panelScroll->verticalScrollBar()->sizeHint().width() + 4));

    auto *splitter = new QSplitter(this);
    splitter->addWidget(pageArea);
    splitter->addWidget(panelScroll);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({1000, 330});

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_message = new QLabel(status);
    // A long hint is cut, never widens the window.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_position = new QLabel(status);
    m_position->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("X: 000,0 мм   Y: 000,0 мм")) + 10);
    m_selectionInfo = new QLabel(status);
    status->addWidget(m_message, 1);
    status->addPermanentWidget(m_selectionInfo);
    status->addPermanentWidget(m_position);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    connect(m_tabs, &QTabBar::currentChanged, this, &FrDesignerWindow::setPageIndex);
    connect(m_canvas, &FrDesignCanvas::geometryChanged, this, &FrDesignerWindow::updateRulers);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FrDesignerWindow::updateRulers);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &FrDesignerWindow::updateRulers);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &FrDesignerWindow::updateRulers);
    connect(m_canvas, &FrDesignCanvas::cursorMoved, this, [this](const QPointF &at, bool inside) {
        m_hRuler->setMarker(at.x(), inside);
        m_vRuler->setMarker(at.y(), inside);
        m_position->setText(inside ? QStringLiteral("X: %1 мм   Y: %2 мм")
                                         .arg(QLocale().toString(unitsToMm(at.x()), 'f', 1), QLocale().toString(unitsToMm(at.y()), 'f', 1))
                                   : QString());
    });
    connect(m_canvas, &FrDesignCanvas::editTextRequested, this, &FrDesignerWindow::editText);
    connect(m_canvas, &FrDesignCanvas::toolFinished, this, [this] { m_selectTool->setChecked(true); });
    connect(m_canvas, &FrDesignCanvas::zoomStepRequested, this, &FrDesignerWindow::zoomStep);
    connect(m_canvas, &FrDesignCanvas::contextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions({m_cutAct, m_copyAct, m_pasteAct, m_deleteAct});
        menu.addSeparator();
        menu.addActions({m_undoAct, m_redoAct});
        menu.exec(at);
    });
    connect(m_panel, &FrDesignPropertyPanel::editTextRequested, this, &FrDesignerWindow::editText);
    connect(m_panel, &FrDesignPropertyPanel::chooseBackgroundRequested, this, [this] { chooseBackground(); });
    connect(m_panel, &FrDesignPropertyPanel::backgroundVisibilityChanged, m_backgroundShowAct, &QAction::setChecked);
    connect(m_panel, &FrDesignPropertyPanel::message, this, [this](const QString &text) { m_prompts.error(this, text); });
}

void FrDesignerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_canvas->setFocus();
    QTimer::singleShot(0, this, [this] {
        // Real size when the sheet fits across, else the sheet's width.
        if (m_canvas->page() && m_canvas->zoom() == 1.0 && m_canvas->sizeHint().width() > m_scroll->viewport()->width())
            fitPage(false);
        updateRulers();
    });
}

void FrDesignerWindow::reloadPages()
{
    const int current = qMax(0, m_tabs->currentIndex());
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    const QList<FrComponent *> pages = m_doc->pages();
    for (int i = 0; i < pages.size(); ++i)
        m_tabs->addTab(pages[i]->name().isEmpty() ? QStringLiteral("Страница %1").arg(i + 1) : pages[i]->name());
    m_tabs->setVisible(pages.size() > 1);
    m_canvas->setPage(nullptr);
    m_panel->setPage(nullptr);
    setPageIndex(qMin(current, int(pages.size()) - 1));
}

void FrDesignerWindow::setPageIndex(int index)
{
    const QList<FrComponent *> pages = m_doc->pages();
    if (index < 0 || index >= pages.size())
        return;
    m_doc->clearSelection();
    m_canvas->setPage(pages[index]);
    m_panel->setPage(pages[index]);
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    updateRulers();
    updateActions();
}

void FrDesignerWindow::updateRulers()
{
    FrComponent *page = m_canvas->page();
    if (!page)
        return;
    const QPointF origin = m_canvas->sheetOrigin() + QPointF(m_canvas->pos());
    m_hRuler->setMapping(origin.x(), m_canvas->scale(), page->paperWidth());
    m_vRuler->setMapping(origin.y(), m_canvas->scale(), page->paperHeight());
}

void FrDesignerWindow::updateTitle()
{
    const QString name = m_file.isEmpty() ? QStringLiteral("новый макет") : QFileInfo(m_file).fileName();
    setWindowTitle(QStringLiteral("%1[*] — Дизайнер отчёта").arg(name));
    setWindowModified(m_doc->isModified());
}

void FrDesignerWindow::updateActions()
{
    bool views = false;
    for (const FrComponent *c : m_doc->selection())
        views = views || c->isView();
    m_cutAct->setEnabled(views);
    m_copyAct->setEnabled(views);
    m_deleteAct->setEnabled(!m_doc->selection().isEmpty());
    const bool hasBackground = FrPageBackground::has(m_canvas->page());
    m_backgroundClearAct->setEnabled(hasBackground);
    m_backgroundShowAct->setEnabled(hasBackground);
}

void FrDesignerWindow::updateStatus()
{
    const QList<FrComponent *> sel = m_doc->selection();
    if (sel.size() == 1 && (sel.first()->isView() || sel.first()->isBand())) {
        const FrComponent *c = sel.first();
        const double k = FrDesignGeometry::UserUnitsPerMm;
        m_selectionInfo->setText(QStringLiteral("%1: %2; %3   %4 × %5 мм ")
                                     .arg(c->name(), QLocale().toString(c->left() / k, 'f', 1),
                                          QLocale().toString(c->top() / k, 'f', 1), QLocale().toString(c->width() / k, 'f', 1),
                                          QLocale().toString(c->height() / k, 'f', 1)));
    } else if (sel.size() > 1) {
        m_selectionInfo->setText(QStringLiteral("Выделено объектов: %1 ").arg(sel.size()));
    } else {
        m_selectionInfo->clear();
    }
    updateActions();
}

QStringList FrDesignerWindow::allVariables() const
{
    QStringList out = m_variables;
    for (const FrReport::Variable &v : m_report.variables())
        if (!out.contains(v.name))
            out << v.name;
    for (const char *sys : {"Date", "Time", "Page#", "TotalPages#"})
        if (!out.contains(QLatin1String(sys)))
            out << QLatin1String(sys);
    return out;
}

void FrDesignerWindow::editText(FrComponent *memo)
{
    if (!memo || memo->kind() != FrKind::Memo)
        return;
    QString text = memo->text();
    if (memo->hasAttr(QStringLiteral("DataField")))
        text = QStringLiteral("[%1.\"%2\"]").arg(memo->attr(QStringLiteral("DataSetName"), memo->attr(QStringLiteral("DataSet"))),
                                                memo->attr(QStringLiteral("DataField")));
    FrDesignTextDialog dialog(memo->name(), toEditor(text), allVariables(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString result = dialog.text();
    result.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (result != text)
        m_doc->setText(memo, result);
}

void FrDesignerWindow::copySelection()
{
    const QByteArray data = m_doc->copy(m_doc->selection());
    if (data.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(FrDesignDocument::clipboardMimeType()), data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void FrDesignerWindow::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(FrDesignDocument::clipboardMimeType())))
        return;
    m_doc->paste(mime->data(QLatin1String(FrDesignDocument::clipboardMimeType())), m_canvas->page());
    m_canvas->setFocus();
}

void FrDesignerWindow::selectAll()
{
    if (m_canvas->page())
        m_doc->setSelection(FrDesignGeometry::objectsOf(m_canvas->page()));
}

bool FrDesignerWindow::save()
{
    if (m_file.isEmpty())
        return saveAs();
    QString error;
    if (!m_doc->save(m_file, &error)) {
        m_prompts.error(this, error);
        return false;
    }
    m_savedAny = true;
    m_message->setText(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(m_file)));
    return true;
}

bool FrDesignerWindow::saveAs()
{
    const QString path = m_prompts.saveFile(this, QStringLiteral("Сохранить макет как"), m_file, kTemplateFilter);
    if (path.isEmpty())
        return false;
    const QString previous = m_file;
    m_file = path;
    if (!save()) {
        m_file = previous;
        return false;
    }
    updateTitle();
    return true;
}

void FrDesignerWindow::showPreview()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_report.setMessageHandler([this](const QString &text) {
        QApplication::restoreOverrideCursor();
        if (m_prompts.message)
            m_prompts.message(this, text);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    });
    const bool ok = m_doc->preparePreview();
    m_report.setMessageHandler(nullptr);
    QApplication::restoreOverrideCursor();
    if (!ok)
        m_prompts.error(this, QStringLiteral("Отчёт подготовлен не полностью:\n") + m_report.errors().join(QLatin1Char('\n')));
    FrPreviewWindow preview(m_report.preparedPages(), QStringLiteral("Просмотр — ") + windowTitle().remove(QStringLiteral("[*]")), this);
    preview.exec();
}

bool FrDesignerWindow::chooseBackground()
{
    FrComponent *page = m_canvas->page();
    if (!page)
        return false;
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    const QString path = m_prompts.openFile(this, QStringLiteral("Скан бланка для подложки"),
                                            QStringLiteral("Изображения (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (path.isEmpty())
        return false;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_prompts.error(this, QStringLiteral("Не удалось прочитать изображение «%1»: %2").arg(QDir::toNativeSeparators(path), reader.errorString()));
        return false;
    }
    m_doc->setBackground(page, FrDesignBackground::encode(image, QSizeF(page->paperWidth(), page->paperHeight())));
    m_backgroundShowAct->setChecked(true);
    updateActions();
    return true;
}

void FrDesignerWindow::setZoomPercent(double percent)
{
    m_canvas->setZoom(percent / 100.0);
    int best = 0;
    for (int i = 0; i < m_zoomBox->count(); ++i)
        if (std::abs(m_zoomBox->itemData(i).toDouble() - percent) < 0.5)
            best = i;
    if (std::abs(m_zoomBox->itemData(best).toDouble() - percent) >= 0.5) {
        m_zoomBox->setItemText(best = 0, QStringLiteral("%1 %").arg(qRound(percent)));
        m_zoomBox->setItemData(0, percent);
    }
    m_zoomBox->setCurrentIndex(best);
    updateRulers();
}

void FrDesignerWindow::zoomStep(int steps)
{
    const double now = m_canvas->zoom() * 100;
    double next = now;
    if (steps > 0) {
        for (double z : kZooms)
            if (z > now + 0.5) {
                next = z;
                break;
            }
    } else {
        for (double z : kZooms)
            if (z < now - 0.5)
                next = z;
    }
    setZoomPercent(next);
}

void FrDesignerWindow::fitPage(bool wholePage)
{
    FrComponent *page = m_canvas->page();
    if (!page)
        return;
    const QSizeF sheet = FrDesignGeometry::paperUnits(page) * (logicalDpiX() / UnitsPerInch);
    const QSize room = m_scroll->viewport()->size() - QSize(150 + 24 + 8, 48 + 8);
    double zoom = room.width() / sheet.width();
    if (wholePage)
        zoom = qMin(zoom, room.height() / sheet.height());
    setZoomPercent(qMax(10.0, zoom * 100));
}

bool FrDesignerWindow::maybeClose()
{
    if (!m_doc->isModified())
        return true;
    switch (m_prompts.askSave(this, QStringLiteral("Сохранить изменения?"))) {
    case FrDesignerPrompts::Yes:
        return save();
    case FrDesignerPrompts::No:
        m_doc->revertToSaved();
        return true;
    case FrDesignerPrompts::Cancel:
        break;
    }
    return false;
}

void FrDesignerWindow::reject()
{
    // Esc and the window's close button (through QDialog::closeEvent) both come here.
    if (maybeClose())
        done(m_savedAny ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace fr
