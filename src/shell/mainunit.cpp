#include "shell/mainunit.h"

#include "common/AppPaths.h"
#include "common/Icons.h"
#include "common/LumoError.h"
#include "common/MarksVocabulary.h"
#include "common/ScreenFit.h"
#include "common/ShownText.h"
#include "help/HelpReader.h"
#include "help/HelpWindow.h"
#include "journal/FilePropUnit.h"
#include "journal/WizardUnit.h"
#include "persistence/LumoDateTime.h"
#include "shell/AboutUnit.h"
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
#include <QTreeWidget>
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

    m_list = new QTreeWidget(central);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAllColumnsShowFocus(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Grid lines; the selection stays visible when the list loses focus.
    m_list->setStyleSheet(QStringLiteral(
        "QTreeWidget#ListView1::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
        "QTreeWidget#ListView1::item:selected { background: #3874c8; color: white; }"
        "QTreeWidget#ListView1::item:selected:!active { background: #c5d7ee; color: black; }"));
    QFont listFont(QStringLiteral("Liberation Sans"));
    listFont.setPixelSize(13);
    m_list->setFont(listFont);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels({QStringLiteral("№ п/п"), QStringLiteral("Фамилия Имя Отчество"),
                             QStringLiteral("Дата рождения"), QStringLiteral("Номер"),
                             QStringLiteral("Дата выдачи"), QStringLiteral("resh_date")});
    const int widths[] = {60, 400, 120, 110, 120};
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setColumnHidden(5, true);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->hide();
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &TMainForm::ListView1ColumnClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TMainForm::ListView1DblClick);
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
    Action(QStringLiteral("Action1"))->setEnabled(true);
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
    connect(addAction("FileNew", "Новый...", file, QKeySequence("Ctrl+N")), &QAction::triggered, this,
            &TMainForm::FileNewExecute);
    connect(addAction("FileOpen", "Открыть журнал", file, QKeySequence("Ctrl+O")), &QAction::triggered, this,
            &TMainForm::FileOpenExecute);
    connect(addAction("FileSave", "Сохранить журнал", file, QKeySequence("Ctrl+S")), &QAction::triggered, this,
            &TMainForm::FileSaveExecute);
    connect(addAction("FileSaveAs", "Сохранить журнал как...", file), &QAction::triggered, this,
            &TMainForm::FileSaveAsExecute);
    connect(addAction("FileClose", "Закрыть журнал", file, QKeySequence("Ctrl+W")), &QAction::triggered, this,
            &TMainForm::FileCloseExecute);
    connect(addAction("FileProperties", "Свойства журнала", file), &QAction::triggered, this,
            &TMainForm::FilePropertiesExecute);
    connect(addAction("FileExit", "Выход", file, QKeySequence("Alt+F4")), &QAction::triggered, this,
            &TMainForm::FileExitExecute);

    addAction("CsvExport", "Экспорт в файл CSV (ФИО в одном поле)", file);
    addAction("ExportCSVFio", "Экспорт в файл CSV (ФИО в разных полях)", file);
    addAction("ImportCSVDF", "Импорт из файла CSV (ФИО в разных полях)", file);
    addAction("ImportCSV", "Импорт из файла CSV (ФИО в одном поле)", file);

    addAction("Action27", "Книга для учёта и записи выданных аттестатов", print);
    addAction("attestat", "Аттестат о среднем образовании", print, QKeySequence(), 32);
    addAction("attestat_obr", "Приложение к аттестату о среднем образовании (лицевая сторона)", print,
              QKeySequence(), 32);
    addAction("attestat_pril", "Приложение к аттестату о среднем образовании (обратная сторона)", print,
              QKeySequence(), 32);
    addAction("Action1", "Справка об обучении в образовательном учреждении", print);
    addAction("students_list", "Список выпускников", print, QKeySequence(), 992);
    addAction("Action22", "Контрольный черновик", print, QKeySequence(), 992);
    addAction("KorrectorAction", "Корректор", print);

    addAction("StudentCreate", "Добавить", student, QKeySequence(Qt::Key_Insert));
    addAction("StudentEdit", "Редактировать", student, QKeySequence(Qt::Key_Return));
    addAction("StudentDelete", "Удалить", student, QKeySequence("Ctrl+Del"));
    addAction("Action29", "Применить шаблон к выделенным записям", student);
    addAction("FillDative", "Заполнить дательный падеж", student);
    connect(addAction("CheckAll", "Отметить всех", student), &QAction::triggered, this, [this] { SetAllChecked(true); });
    connect(addAction("UncheckAll", "Снять все отметки", student), &QAction::triggered, this,
            [this] { SetAllChecked(false); });

    addAction("Settings", "Параметры", QStringLiteral("Настройки"));
    addAction("SpecEdit", "Редактировать шаблоны", QStringLiteral("Настройки"));
    connect(addAction("Help", "Справка", QStringLiteral("Справка"), QKeySequence(QKeySequence::HelpContents)),
            &QAction::triggered, this, &TMainForm::HelpExecute);
    connect(addAction("AboutAction", "О программе", QStringLiteral("Справка")), &QAction::triggered, this,
            &TMainForm::AboutActionExecute);
    // The list's Enter opens the card; the menu shows the key without grabbing it from dialogs.
    Action("StudentEdit")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Action("StudentCreate")->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(Action("StudentEdit"));
    m_list->addAction(Action("StudentCreate"));
}

void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("TBXToolbar1"));
    auto a = [this](const char *n) { return Action(QLatin1String(n)); };

    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->addAction(a("FileNew"));
    file->addAction(a("FileOpen"));
    file->addAction(a("FileSave"));
    file->addAction(a("FileSaveAs"));
    file->addAction(a("FileClose"));
    file->addAction(a("FileProperties"));
    file->addSeparator();
    m_exportMenu = file->addMenu(QStringLiteral("Экспорт выпускников"));
    m_exportMenu->addAction(a("CsvExport"));
    m_exportMenu->addAction(a("ExportCSVFio"));
    m_importMenu = file->addMenu(QStringLiteral("Импорт выпускников"));
    // In the export submenu's order, so the same layout sits at the same place in both.
    m_importMenu->addAction(a("ImportCSV"));
    m_importMenu->addAction(a("ImportCSVDF"));
    file->addAction(a("FileExit"));

    QMenu *print = bar->addMenu(QStringLiteral("&Печать"));
    print->addAction(a("Action27"));
    addBlankItems(print);
    print->addAction(a("Action1"));
    print->addAction(a("students_list"));
    print->addAction(a("Action22"));
    print->addAction(a("KorrectorAction"));
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("TBXPopupMenu1"));

    m_studentMenu = bar->addMenu(QStringLiteral("&Выпускник"));
    m_studentMenu->addAction(a("StudentCreate"));
    m_studentMenu->addAction(a("StudentEdit"));
    m_studentMenu->addAction(a("StudentDelete"));
    m_studentMenu->addAction(a("Action29"));
    m_studentMenu->addAction(a("FillDative"));
    m_studentMenu->addSeparator();
    m_studentMenu->addAction(a("CheckAll"));
    m_studentMenu->addAction(a("UncheckAll"));

    QMenu *settings = bar->addMenu(QStringLiteral("&Настройки"));
    settings->addAction(a("Settings"));
    settings->addAction(a("SpecEdit"));

    QMenu *help = bar->addMenu(QStringLiteral("&Справка"));
    help->addAction(a("Help"));
    help->addAction(a("AboutAction"));
}

void TMainForm::createToolBar()
{
    QToolBar *tb = addToolBar(QStringLiteral("Панель инструментов"));
    tb->setObjectName(QStringLiteral("TBXToolbar2"));
    tb->setIconSize(QSize(32, 32));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto a = [this](const char *n) { return Action(QLatin1String(n)); };
    tb->addAction(a("FileNew"));
    tb->addAction(a("FileOpen"));
    tb->addAction(a("FileSave"));
    tb->addSeparator();
    tb->addAction(a("StudentCreate"));
    tb->addAction(a("StudentEdit"));
    tb->addAction(a("StudentDelete"));
    tb->addSeparator();
    tb->addAction(a("FileProperties"));
    tb->addAction(a("Help"));
}

void TMainForm::createListPopup()
{
    auto a = [this](const char *n) { return Action(QLatin1String(n)); };
    m_popup->addAction(a("StudentCreate"));
    m_popup->addAction(a("StudentEdit"));
    m_popup->addAction(a("StudentDelete"));
    m_popup->addSeparator();
    m_popup->addAction(a("CheckAll"));
    m_popup->addAction(a("UncheckAll"));
    m_popup->addSeparator();
    QMenu *print = m_popup->addMenu(QStringLiteral("Печать"));
    print->addAction(a("Action27"));
    addBlankItems(print);
    print->addAction(a("students_list"));
    print->addAction(a("Action22"));
    print->addAction(a("Action1"));
}

void TMainForm::addBlankItems(QMenu *menu)
{
    // The main menu and the pop-up menu name the blanks alike.
    addMenuItem(menu, Action(QStringLiteral("attestat")),
                QStringLiteral("Титул аттестата об основном общем и среднем (полном) общем образовании"));
    addMenuItem(menu, Action(QStringLiteral("attestat_obr")),
                QStringLiteral("Приложение к аттестату об основном общем и среднем (полном) общем образовании (лицевая сторона)"));
    addMenuItem(menu, Action(QStringLiteral("attestat_pril")),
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
    for (const char *n : {"FileSave", "FileSaveAs", "FileClose", "FileProperties", "StudentCreate", "FillDative",
                          "Action29", "StudentEdit", "StudentDelete", "CheckAll", "UncheckAll"})
        Action(QLatin1String(n))->setEnabled(enabled);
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

void TMainForm::FillList()
{
    // Ticks and the selection follow the graduates (by key), not the row numbers.
    QSet<qlonglong> ticked;
    qlonglong selectedId = -1;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked.insert(item->data(0, IdRole).toLongLong());
        if (item->isSelected())
            selectedId = item->data(0, IdRole).toLongLong();
    }
    m_statusPanel->clear();
    TLumoZQuery &q = m_journal.ListQuery();
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    const int count = q.RecordCount();
    const int saved = q.RecNo();
    QList<QTreeWidgetItem *> items;
    items.reserve(count);
    static const char *const columns[] = {"FIO", "birth_date", "diplom_sn", "vid_date", "resh_date"};
    int index[5];
    for (int c = 0; c < 5; ++c)
        index[c] = q.FieldIndex(QLatin1String(columns[c]));
    const int idIndex = q.FieldIndex(QStringLiteral("id"));
    QTreeWidgetItem *selected = nullptr;
    for (int i = 1; i <= count; ++i) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, QString::number(i));
        q.SetRecNo(i);
        const qlonglong id = idIndex >= 0 ? q.ValueAt(idIndex).toLongLong() : -1;
        item->setData(0, IdRole, id);
        item->setCheckState(0, id >= 0 && ticked.contains(id) ? Qt::Checked : Qt::Unchecked);
        if (id >= 0 && id == selectedId)
            selected = item;
        // A column that cannot be read leaves the rest of the row empty.
        for (int c = 0; c < 5 && index[c] >= 0; ++c) {
            const QVariant value = q.ValueAt(index[c]);
            // Date zero is an unset date: empty, as the card shows it.
            const bool unset = (c == 1 || c >= 3) && value.toDate() == TDateTime::ZeroDate();
            item->setText(c + 1, unset ? QString() : ShownText(TLumoZQuery::ValueAsString(value)));
        }
        items.append(item);
    }
    q.SetRecNo(saved);
    m_list->addTopLevelItems(items);
    applySearch();
    if (selected)
        m_list->setCurrentItem(selected);
    m_list->setUpdatesEnabled(true);
}

void TMainForm::applySearch()
{
    const QString text = m_search->text().simplified();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        item->setHidden(!text.isEmpty() && !item->text(1).simplified().contains(text, Qt::CaseInsensitive));
    }
    if (QTreeWidgetItem *current = m_list->currentItem(); current && !current->isHidden())
        m_list->scrollToItem(current);
}

void TMainForm::SetAllChecked(bool checked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TMainForm::ToggleSelectedTick()
{
    const int row = SelectedRow();
    if (row <= 0)
        return;
    QTreeWidgetItem *item = m_list->topLevelItem(row - 1);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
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
            QTreeWidgetItem *current = m_list->currentItem();
            for (int i = 0; (!current || current->isHidden()) && i < m_list->topLevelItemCount(); ++i)
                current = m_list->topLevelItem(i)->isHidden() ? nullptr : m_list->topLevelItem(i);
            if (current)
                m_list->setCurrentItem(current);
            m_list->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QList<int> TMainForm::CheckedRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            rows << i + 1;
    return rows;
}

int TMainForm::SelectedRow() const
{
    const QList<QTreeWidgetItem *> sel = m_list->selectedItems();
    return sel.isEmpty() ? 0 : m_list->indexOfTopLevelItem(sel.first()) + 1;
}

void TMainForm::JournalOpened()
{
    FillList();
    m_list->show();
    m_search->show();
    findChild<QWidget *>(QStringLiteral("EmptyArea"))->hide();
    setJournalCommandsEnabled(true);
    ApplyActionVisibility();
    setWindowTitle(QStringLiteral("Острел - [%1]").arg(QFileInfo(m_journal.CurrentPath()).fileName()));
    m_exportMenu->menuAction()->setVisible(true);
    m_importMenu->menuAction()->setVisible(true);
    if (m_journal.Kind() == 1) {
        m_hideKindOptions = true;
        m_studentMenu->setTitle(QStringLiteral("&Выпускник"));
    }
    for (const char *n : {"CsvExport", "ExportCSVFio", "ImportCSVDF", "ImportCSV"})
        Action(QLatin1String(n))->setEnabled(true);
    emit JournalOpenedSignal();
}

void TMainForm::WhenJournalOpened(QObject *context, std::function<void()> handler)
{
    connect(this, &TMainForm::JournalOpenedSignal, context, std::move(handler));
}

void TMainForm::JournalClosed()
{
    m_statusPanel->clear();
    m_list->clear();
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

void TMainForm::ListView1DblClick(QTreeWidgetItem *)
{
    QAction *edit = Action(QStringLiteral("StudentEdit"));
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
    QString why;
    if (!m_iniPath.isEmpty() && !m_appSettings.SaveToIni(m_iniPath, QStringLiteral("main"), &why))
        Prompt().Information(QStringLiteral("Настройки программы не сохранены: %1.").arg(why));
    event->accept();
}
