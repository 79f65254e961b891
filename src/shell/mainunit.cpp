#include "shell/mainunit.h"
#include "common/ActionNames.h"

#include "common/AppPaths.h"
#include "common/Icons.h"
#include "common/LumoError.h"
#include "common/MarksVocabulary.h"
#include "common/ScreenFit.h"
#include "help/HelpReader.h"
#include "help/HelpWindow.h"
#include "journal/BackupsForm.h"
#include "journal/FilePropUnit.h"
#include "journal/WizardUnit.h"
#include "shell/AboutUnit.h"
#include "shell/GraduateListModel.h"
#include "shell/StartChooser.h"
#include "shell/Startup.h"
#include "templates/TemplateFolder.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSet>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <new>

namespace {
const char *const CategoryFile = "Файл";
const char *const CategoryPrint = "Печать";
const char *const CategoryStudent = "Выпускник";

// A menu item whose caption differs from its action's; it follows the action's state.
void addMenuItem(QMenu *menu, QAction *action, const QString &caption)
{
    auto *proxy = menu->addAction(caption);
    proxy->setObjectName(action->objectName() + QStringLiteral("Item"));
    QObject::connect(proxy, &QAction::triggered, action, &QAction::trigger);
    auto sync = [proxy, action] {
        proxy->setEnabled(action->isEnabled());
        proxy->setVisible(action->isVisible());
    };
    QObject::connect(action, &QAction::changed, proxy, sync);
    sync();
}
} // namespace

TMainForm::TMainForm(IPrompt *prompt, QWidget *parent)
    : QMainWindow(parent),
      m_ownPrompt(prompt ? nullptr : new TQtPrompt(this)),
      m_prompt(prompt ? prompt : m_ownPrompt.get()),
      m_journal(m_properties, *m_prompt, this)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Острел"));
    setGeometry(Startup::DesignedLeft, Startup::DesignedTop, Startup::DesignedWidth, Startup::DesignedHeight);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list = new QTreeView(central);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_model = new TGraduateListModel(this);
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAllColumnsShowFocus(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Grid lines; the selection stays visible when the list loses focus.
    m_list->setStyleSheet(QStringLiteral(
        "QTreeView#ListView1::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
        "QTreeView#ListView1::item:selected { background: #3874c8; color: white; }"
        "QTreeView#ListView1::item:selected:!active { background: #c5d7ee; color: black; }"));
    QFont listFont(QStringLiteral("Liberation Sans"));
    listFont.setPixelSize(13);
    m_list->setFont(listFont);
    const int widths[] = {60, 400, 120, 110, 120};
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setColumnHidden(TGraduateListModel::DecisionDate, true);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->hide();
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &TMainForm::ListView1ColumnClick);
    connect(m_list, &QTreeView::doubleClicked, this, &TMainForm::ListView1DblClick);
    m_list->installEventFilter(this);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_list->viewport()->mapToGlobal(pos)); });

    // Finding a graduate by any part of the name: the list shows only those that match.
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    m_search->setPlaceholderText(QStringLiteral("Поиск по ФИО (Ctrl+F); Esc — показать всех"));
    m_search->setClearButtonEnabled(true);
    m_search->hide();
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &TMainForm::applySearch);
    auto *find = new QAction(this);
    find->setObjectName(QStringLiteral("FindAction"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        if (!m_search->isVisible())
            return;
        m_search->setFocus();
        m_search->selectAll();
    });
    QWidget::addAction(find);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);

    // Nothing else fills the client area while no journal is open.
    auto *filler = new QWidget(central);
    filler->setObjectName(QStringLiteral("EmptyArea"));
    layout->addWidget(filler, 1);

    auto *panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(41);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_hint = new QTextBrowser(panel);
    m_hint->setObjectName(QStringLiteral("StaticText1"));
    m_hint->setReadOnly(true);
    m_hint->setOpenLinks(false);
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setStyleSheet(QStringLiteral("QTextBrowser#StaticText1 { background: #FFFFCF; }"));
    m_hint->setFocusPolicy(Qt::NoFocus);
    panelLayout->addWidget(m_hint);
    layout->addWidget(panel);
    setCentralWidget(central);

    m_statusPanel = new QLabel(this);
    m_statusPanel->setMinimumWidth(50);
    statusBar()->addWidget(m_statusPanel);

    createActions();
    createMenus();
    createToolBar();
    createListPopup();

    // F1 opens the help from the dialogs too, not only from this window's menu; every window
    // fits the screen it is shown on.
    InstallHelpKey(this);
    InstallScreenFit(this);

    // Designed state: no journal.
    setJournalCommandsEnabled(false);
    Action(Actions::Action1)->setEnabled(true);
    m_exportMenu->menuAction()->setVisible(false);
    m_importMenu->menuAction()->setVisible(false);
}

TMainForm::~TMainForm()
{
    m_journal.SetHost(nullptr);
}

QAction *TMainForm::addAction(const QString &name, const QString &caption, const QString &category,
                              const QKeySequence &shortcut, int tag)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setProperty("Category", category);
    a->setProperty("Tag", tag);
    a->setIcon(CommandIcon(name));
    a->setIconVisibleInMenu(false);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    m_actions.insert(name, a);
    return a;
}

void TMainForm::createActions()
{
    const QString file = QLatin1String(CategoryFile);
    const QString print = QLatin1String(CategoryPrint);
    const QString student = QLatin1String(CategoryStudent);
    connect(addAction(Actions::FileNew, "Новый...", file, QKeySequence("Ctrl+N")), &QAction::triggered, this,
            &TMainForm::FileNewExecute);
    connect(addAction(Actions::FileOpen, "Открыть журнал", file, QKeySequence("Ctrl+O")), &QAction::triggered, this,
            &TMainForm::FileOpenExecute);
    connect(addAction(Actions::FileSave, "Сохранить журнал", file, QKeySequence("Ctrl+S")), &QAction::triggered, this,
            &TMainForm::FileSaveExecute);
    connect(addAction(Actions::FileSaveAs, "Сохранить журнал как...", file), &QAction::triggered, this,
            &TMainForm::FileSaveAsExecute);
    connect(addAction(Actions::FileBackups, "Резервные копии...", file), &QAction::triggered, this,
            &TMainForm::FileBackupsExecute);
    connect(addAction(Actions::FileClose, "Закрыть журнал", file, QKeySequence("Ctrl+W")), &QAction::triggered, this,
            &TMainForm::FileCloseExecute);
    connect(addAction(Actions::FileProperties, "Свойства журнала", file), &QAction::triggered, this,
            &TMainForm::FilePropertiesExecute);
    connect(addAction(Actions::FileExit, "Выход", file, QKeySequence("Alt+F4")), &QAction::triggered, this,
            &TMainForm::FileExitExecute);

    addAction(Actions::CsvExport, "Экспорт в файл CSV (ФИО в одном поле)", file);
    addAction(Actions::ExportCSVFio, "Экспорт в файл CSV (ФИО в разных полях)", file);
    addAction(Actions::ImportCSVDF, "Импорт из файла CSV (ФИО в разных полях)", file);
    addAction(Actions::ImportCSV, "Импорт из файла CSV (ФИО в одном поле)", file);
    addAction(Actions::ExportFrdo, "Экспорт для ФИС ФРДО…", file);

    addAction(Actions::Action27, "Книга для учёта и записи выданных аттестатов", print);
    addAction(Actions::attestat, "Аттестат о среднем образовании", print, QKeySequence(), 32);
    addAction(Actions::attestat_obr, "Приложение к аттестату о среднем образовании (лицевая сторона)", print,
              QKeySequence(), 32);
    addAction(Actions::attestat_pril, "Приложение к аттестату о среднем образовании (обратная сторона)", print,
              QKeySequence(), 32);
    addAction(Actions::Action1, "Справка об обучении в образовательном учреждении", print);
    addAction(Actions::students_list, "Список выпускников", print, QKeySequence(), 992);
    addAction(Actions::Action22, "Контрольный черновик", print, QKeySequence(), 992);
    addAction(Actions::KorrectorAction, "Корректор", print);

    addAction(Actions::StudentCreate, "Добавить", student, QKeySequence(Qt::Key_Insert));
    addAction(Actions::StudentEdit, "Редактировать", student, QKeySequence(Qt::Key_Return));
    addAction(Actions::StudentDelete, "Удалить", student, QKeySequence("Ctrl+Del"));
    addAction(Actions::Action29, "Применить шаблон к выделенным записям", student);
    addAction(Actions::FillDative, "Заполнить дательный падеж", student);
    connect(addAction(Actions::CheckAll, "Отметить всех", student), &QAction::triggered, this, [this] { SetAllChecked(true); });
    connect(addAction(Actions::UncheckAll, "Снять все отметки", student), &QAction::triggered, this,
            [this] { SetAllChecked(false); });

    addAction(Actions::Settings, "Параметры", QStringLiteral("Настройки"));
    addAction(Actions::SpecEdit, "Редактировать шаблоны", QStringLiteral("Настройки"));
    addAction(Actions::BlankLedger, "Учёт бланков", QStringLiteral("Сервис"));
    connect(addAction(Actions::Help, "Справка", QStringLiteral("Справка"), QKeySequence(QKeySequence::HelpContents)),
            &QAction::triggered, this, &TMainForm::HelpExecute);
    connect(addAction(Actions::AboutAction, "О программе", QStringLiteral("Справка")), &QAction::triggered, this,
            &TMainForm::AboutActionExecute);
    // The list's Enter opens the card; the menu shows the key without grabbing it from dialogs.
    Action(Actions::StudentEdit)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Action(Actions::StudentCreate)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(Action(Actions::StudentEdit));
    m_list->addAction(Action(Actions::StudentCreate));
}

void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("TBXToolbar1"));
    auto a = [this](QLatin1String n) { return Action(n); };

    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->addAction(a(Actions::FileNew));
    file->addAction(a(Actions::FileOpen));
    file->addAction(a(Actions::FileSave));
    file->addAction(a(Actions::FileSaveAs));
    file->addAction(a(Actions::FileBackups));
    file->addAction(a(Actions::FileClose));
    file->addAction(a(Actions::FileProperties));
    file->addSeparator();
    m_exportMenu = file->addMenu(QStringLiteral("Экспорт выпускников"));
    m_exportMenu->addAction(a(Actions::CsvExport));
    m_exportMenu->addAction(a(Actions::ExportCSVFio));
    m_importMenu = file->addMenu(QStringLiteral("Импорт выпускников"));
    // In the export submenu's order, so the same layout sits at the same place in both.
    m_importMenu->addAction(a(Actions::ImportCSV));
    m_importMenu->addAction(a(Actions::ImportCSVDF));
    file->addAction(a(Actions::ExportFrdo));
    file->addSeparator();
    file->addAction(a(Actions::FileExit));

    QMenu *print = bar->addMenu(QStringLiteral("&Печать"));
    print->addAction(a(Actions::Action27));
    addBlankItems(print);
    print->addAction(a(Actions::Action1));
    print->addAction(a(Actions::students_list));
    print->addAction(a(Actions::Action22));
    print->addAction(a(Actions::KorrectorAction));
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("TBXPopupMenu1"));

    m_studentMenu = bar->addMenu(QStringLiteral("&Выпускник"));
    m_studentMenu->addAction(a(Actions::StudentCreate));
    m_studentMenu->addAction(a(Actions::StudentEdit));
    m_studentMenu->addAction(a(Actions::StudentDelete));
    m_studentMenu->addAction(a(Actions::Action29));
    m_studentMenu->addAction(a(Actions::FillDative));
    m_studentMenu->addSeparator();
    m_studentMenu->addAction(a(Actions::CheckAll));
    m_studentMenu->addAction(a(Actions::UncheckAll));

    QMenu *settings = bar->addMenu(QStringLiteral("&Настройки"));
    settings->addAction(a(Actions::Settings));
    settings->addAction(a(Actions::SpecEdit));

    QMenu *service = bar->addMenu(QStringLiteral("С&ервис"));
    service->addAction(a(Actions::BlankLedger));

    QMenu *help = bar->addMenu(QStringLiteral("&Справка"));
    help->addAction(a(Actions::Help));
    help->addAction(a(Actions::AboutAction));
}

void TMainForm::createToolBar()
{
    QToolBar *tb = addToolBar(QStringLiteral("Панель инструментов"));
    tb->setObjectName(QStringLiteral("TBXToolbar2"));
    tb->setIconSize(QSize(32, 32));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto a = [this](QLatin1String n) { return Action(n); };
    tb->addAction(a(Actions::FileNew));
    tb->addAction(a(Actions::FileOpen));
    tb->addAction(a(Actions::FileSave));
    tb->addSeparator();
    tb->addAction(a(Actions::StudentCreate));
    tb->addAction(a(Actions::StudentEdit));
    tb->addAction(a(Actions::StudentDelete));
    tb->addSeparator();
    tb->addAction(a(Actions::FileProperties));
    tb->addAction(a(Actions::Help));
}

void TMainForm::createListPopup()
{
    auto a = [this](QLatin1String n) { return Action(n); };
    m_popup->addAction(a(Actions::StudentCreate));
    m_popup->addAction(a(Actions::StudentEdit));
    m_popup->addAction(a(Actions::StudentDelete));
    m_popup->addSeparator();
    m_popup->addAction(a(Actions::CheckAll));
    m_popup->addAction(a(Actions::UncheckAll));
    m_popup->addSeparator();
    QMenu *print = m_popup->addMenu(QStringLiteral("Печать"));
    print->addAction(a(Actions::Action27));
    addBlankItems(print);
    print->addAction(a(Actions::students_list));
    print->addAction(a(Actions::Action22));
    print->addAction(a(Actions::Action1));
}

void TMainForm::addBlankItems(QMenu *menu)
{
    // The main menu and the pop-up menu name the blanks alike.
    addMenuItem(menu, Action(Actions::attestat),
                QStringLiteral("Титул аттестата об основном общем и среднем (полном) общем образовании"));
    addMenuItem(menu, Action(Actions::attestat_obr),
                QStringLiteral("Приложение к аттестату об основном общем и среднем (полном) общем образовании (лицевая сторона)"));
    addMenuItem(menu, Action(Actions::attestat_pril),
                QStringLiteral("Приложение к аттестату об основном общем и среднем (полном) общем образовании (обратная сторона)"));
}

void TMainForm::_FormCreate(const QString &iniPath)
{
    m_iniPath = iniPath;
    m_appSettings.LoadFromIni(iniPath, QStringLiteral("main"));
    m_appSettings.SetValue(QStringLiteral("templatepath"), AppPaths::UserDataFolder() + QStringLiteral("Templates"));
    m_hint->setHtml(HelpTipHtml(ReadHelpPage(AppPaths::ApplicationFolder() + QLatin1String(HelpFileName),
                                             QStringLiteral("mainform.htm"))));
    setWindowTitle(QStringLiteral("Острел"));
    m_statusPanel->clear();
    m_journal.SetKind(1);
    m_journal.SetBackupFolder(AppPaths::UserDataFolder() + QStringLiteral("Backups"));
    ApplyActionVisibility();
    m_properties.Clear();
    m_marksVocabulary.Clear();
    for (const auto &mark : BuiltInMarks())
        m_marksVocabulary.AddMark(mark.first, mark.second);
    m_journalTemplate.markslist().Assign(m_marksVocabulary);
    // The menu theme ("Office2003") is left to the platform style.
}

QString TMainForm::HintText() const { return m_hint->toPlainText(); }

void TMainForm::setJournalCommandsEnabled(bool enabled)
{
    for (const QLatin1String n : {Actions::FileSave, Actions::FileSaveAs, Actions::FileBackups, Actions::FileClose, Actions::FileProperties, Actions::ExportFrdo,
                                  Actions::StudentCreate, Actions::FillDative, Actions::Action29, Actions::StudentEdit,
                                  Actions::StudentDelete, Actions::CheckAll, Actions::UncheckAll})
        Action(n)->setEnabled(enabled);
    for (QAction *a : std::as_const(m_actions))
        if (a->property("Category").toString() == QLatin1String(CategoryPrint))
            a->setEnabled(enabled);
}

void TMainForm::ApplyActionVisibility()
{
    const int kind = m_journal.Kind();
    for (QAction *a : std::as_const(m_actions)) {
        const int tag = a->property("Tag").toInt();
        if (tag <= 0)
            continue;
        a->setVisible(TJournal::IsKindSupported(kind) && kind + 4 < 31 && (tag & (1 << (kind + 4))) != 0);
    }
}

void TMainForm::RunCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const ELumoError &e) {
        m_prompt->Error(e.message());
    } catch (const std::bad_alloc &) {
        m_prompt->Error(QStringLiteral("Не хватило памяти: команда не выполнена."));
    } catch (const std::exception &e) {
        m_prompt->Error(QString::fromUtf8(e.what()));
    }
}

void TMainForm::LoadList()
{
    m_journal.LoadList();
    FillList();
}

void TMainForm::SelectGraduate(int id)
{
    selectRow(m_model->RowOfId(id));
}

void TMainForm::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void TMainForm::FillList()
{
    // Ticks and the selection follow the graduates (by key), not the row numbers.
    const QSet<qlonglong> ticked = m_model->TickedIds();
    const qlonglong selectedId = m_model->IdOfRow(SelectedRow() - 1);
    m_statusPanel->clear();
    m_model->Reset(&m_journal.ListQuery(), ticked);
    applySearch();
    selectRow(m_model->RowOfId(selectedId));
}

void TMainForm::applySearch()
{
    const QString text = m_search->text().simplified();
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const bool hide = !text.isEmpty() && !m_model->Text(i, 1).simplified().contains(text, Qt::CaseInsensitive);
        // Each change makes the view lay its rows out again: a fresh list of thousands is
        // all shown already.
        if (m_list->isRowHidden(i, QModelIndex()) != hide)
            m_list->setRowHidden(i, QModelIndex(), hide);
    }
    if (const QModelIndex current = m_list->currentIndex();
        current.isValid() && !m_list->isRowHidden(current.row(), QModelIndex()))
        m_list->scrollTo(current);
}

void TMainForm::SetAllChecked(bool checked)
{
    m_model->SetAllTicked(checked);
}

void TMainForm::ToggleSelectedTick()
{
    const int row = SelectedRow() - 1;
    if (row >= 0)
        m_model->SetTicked(row, !m_model->IsTicked(row));
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks the selected row whichever cell has the focus; the view alone would only
    // tick it from the check box's own cell.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleSelectedTick();
            return true;
        }
    }
    // In the search field Esc shows everyone again; Enter and Down go on into the list.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            m_search->clear();
            m_list->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
            if (row < 0 || m_list->isRowHidden(row, QModelIndex())) {
                row = 0;
                while (row < m_model->rowCount() && m_list->isRowHidden(row, QModelIndex()))
                    ++row;
            }
            if (row < m_model->rowCount())
                m_list->setCurrentIndex(m_model->index(row, 0));
            m_list->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QList<int> TMainForm::CheckedRows() const
{
    QList<int> rows = m_model->TickedRows();
    for (int &row : rows)
        ++row;
    return rows;
}

int TMainForm::SelectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void TMainForm::JournalOpened()
{
    FillList();
    m_list->show();
    m_search->show();
    findChild<QWidget *>(QStringLiteral("EmptyArea"))->hide();
    setJournalCommandsEnabled(true);
    ApplyActionVisibility();
    setWindowTitle(m_journal.Caption());
    m_exportMenu->menuAction()->setVisible(true);
    m_importMenu->menuAction()->setVisible(true);
    if (m_journal.Kind() == 1) {
        m_hideKindOptions = true;
        m_studentMenu->setTitle(QStringLiteral("&Выпускник"));
    }
    for (const QLatin1String n : {Actions::CsvExport, Actions::ExportCSVFio, Actions::ImportCSVDF, Actions::ImportCSV})
        Action(n)->setEnabled(true);
    // Another user has it open: what would change the journal is off; reading and printing stay.
    if (m_journal.IsReadOnly())
        for (const QLatin1String n : {Actions::FileSave, Actions::FileProperties, Actions::StudentCreate, Actions::FillDative,
                                      Actions::Action29, Actions::StudentEdit, Actions::StudentDelete, Actions::ImportCSVDF,
                                      Actions::ImportCSV})
            Action(n)->setEnabled(false);
    emit JournalOpenedSignal();
}

void TMainForm::WhenJournalOpened(QObject *context, std::function<void()> handler)
{
    connect(this, &TMainForm::JournalOpenedSignal, context, std::move(handler));
}

void TMainForm::JournalClosed()
{
    m_statusPanel->clear();
    m_model->Clear();
    m_list->hide();
    m_search->clear();
    m_search->hide();
    findChild<QWidget *>(QStringLiteral("EmptyArea"))->show();
    setJournalCommandsEnabled(false);
    m_exportMenu->menuAction()->setVisible(false);
    m_importMenu->menuAction()->setVisible(false);
    setWindowTitle(QStringLiteral("Острел"));
    emit JournalClosedSignal();
}

bool TMainForm::RunWizard(TWizardResult &result)
{
    const QStringList templates = ListTemplateNames(m_appSettings.Value(QStringLiteral("templatepath")));
    // Built on first use and kept, so that start-up does not pay for it.
    if (!m_wizard)
        m_wizard = new TWizardForm(this);
    m_wizard->Prepare(templates);
    if (m_wizard->exec() != QDialog::Accepted)
        return false;
    result = m_wizard->Result();
    return true;
}

bool TMainForm::OpenFromCommandLine(const QString &path)
{
    RunCommand([&] {
        try {
            m_journal.OpenDatabase(path);
        } catch (const ELumoError &e) {
            m_prompt->Error(e.message());
        }
    });
    return m_journal.IsOpen();
}

void TMainForm::RunStartChooser()
{
    TStartForm chooser(this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    switch (chooser.SelectedChoice()) {
    case TStartForm::CreateNew:
        FileNewExecute();
        break;
    case TStartForm::OpenExisting:
        FileOpenExecute();
        break;
    case TStartForm::None:
        break;
    }
}

void TMainForm::FileNewExecute()
{
    RunCommand([this] { m_journal.FileNew(); });
}

void TMainForm::FileOpenExecute()
{
    RunCommand([this] { m_journal.FileOpen(); });
}

void TMainForm::FileSaveExecute()
{
    RunCommand([this] {
        if (m_journal.FileSave())
            m_statusPanel->setText(QStringLiteral("Журнал сохранён"));
    });
}

void TMainForm::FileSaveAsExecute()
{
    RunCommand([this] {
        if (m_journal.FileSaveAs())
            m_statusPanel->setText(QStringLiteral("Журнал сохранён"));
    });
}

void TMainForm::FileBackupsExecute()
{
    RunCommand([this] {
        if (m_journal.CurrentPath().isEmpty()) {
            m_prompt->Information(QStringLiteral("У нового журнала ещё нет резервных копий: они появятся после его сохранения."),
                                  QStringLiteral("Резервные копии"));
            return;
        }
        TBackupsForm form(m_journal, *m_prompt, this);
        form.exec();
    });
}

void TMainForm::FileCloseExecute()
{
    RunCommand([this] { m_journal.FileClose(); });
}

void TMainForm::FileExitExecute() { close(); }

void TMainForm::FilePropertiesExecute()
{
    RunCommand([this] {
        const QStringList templates = ListTemplateNames(m_appSettings.Value(QStringLiteral("templatepath")));
        if (!m_fileProp)
            m_fileProp = new TFilePropForm(this);
        m_fileProp->Prepare(templates, m_properties);
        if (m_fileProp->exec() != QDialog::Accepted)
            return;
        m_fileProp->Store(m_properties);
        m_journal.WriteProperties();
    });
}

void TMainForm::HelpExecute()
{
    ShowHelp(this);
}

void TMainForm::AboutActionExecute()
{
    TAboutForm about(this);
    about.exec();
}

void TMainForm::ListView1ColumnClick(int column)
{
    if (!m_journal.IsOpen())
        return;
    static const char *const keys[] = {"", "FIO", "Birth_date", "diplom_sn", "vid_date"};
    if (column < 0 || column > 4)
        return;
    RunCommand([this, column] {
        m_properties.SetValue(QStringLiteral("sort"), QLatin1String(keys[column]));
        m_journal.WriteProperties();
        LoadList();
    });
}

void TMainForm::ListView1DblClick(const QModelIndex &)
{
    QAction *edit = Action(Actions::StudentEdit);
    if (edit->isEnabled())
        edit->trigger();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool mayClose = true;
    RunCommand([this, &mayClose] { mayClose = m_journal.SavePrompt(true); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    Startup::StoreBounds(m_appSettings, geometry());
    QString why, notice;
    if (!m_iniPath.isEmpty() && TSettings::BackUpUnreadableIni(m_iniPath, &notice))
        Prompt().Information(notice);
    if (!m_iniPath.isEmpty() && !m_appSettings.SaveToIni(m_iniPath, QStringLiteral("main"), &why))
        Prompt().Information(QStringLiteral("Настройки программы не сохранены: %1.").arg(why));
    event->accept();
}
