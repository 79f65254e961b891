/*
 * Lets the user pick a print document, edit the page margins and inscriptions of its template, and
 * save, preview, export or reset it. Loading reads the file at m_path into the host's report, then
 * copies margins into the spin boxes and inscriptions into m_rows, which the grid displays. Edits
 * change m_rows first or are checked on their way into it; they reach the report only in
 * applyLayout, and the file only in SaveChanges. m_marks runs parallel to m_rows and selects the
 * rows for bulk edits. While m_filling is set, grid signals come from the code itself and are
 * ignored. StartShowing must run before the commands that need a template become available.
 */
#include "parameters/LayoutTab.h"

#include "common/LumoError.h"
#include "common/Prompt.h"
#include "parameters/LayoutFiles.h"
#include "parameters/SettingsHost.h"
#include "printing/DocumentCatalogue.h"
#include "report/engine/FrReport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LayoutModel;

namespace {

const QString TemplateFilter = QStringLiteral("Файлы макетов (*.fr3)");

// Every change of a typed cell is checked at once: a rejected text gives way to the last valid
// one, "." and "," become the locale's separator.
class TCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Supplies the line edit for a cell and checks each keystroke through AcceptCell for that
    // column. There is no setModelData here: the base class writes the editor's text to the item,
    // and TLayoutTab::onItemChanged then checks it again and stores it in m_rows.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int column = index.column();
        // textEdited fires for typing but not for setText, so the corrections made inside this
        // handler do not call it again.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [editor, column](const QString &text) {
            QString stored;
            if (AcceptCell(column, text, &stored)) {
                if (stored != text) {
                    // setText moves the cursor to the end, so the position is kept and put back.
                    // With a comma locale, a point typed in the middle of "12.5" becomes "12,5"
                    // and typing goes on behind the comma.
                    const int pos = editor->cursorPosition();
                    editor->setText(stored);
                    editor->setCursorPosition(pos);
                }
                // Empty text is accepted but not remembered. After "12,5" is cleared and an
                // unacceptable character is typed, the cell therefore returns to "12,5" and not to
                // blank.
                if (!stored.isEmpty())
                    editor->setProperty("lastValid", stored);
            } else {
                editor->setText(editor->property("lastValid").toString());
            }
        });
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        static_cast<QLineEdit *>(editor)->setText(text);
        // Seeds the fallback before the first keystroke arrives; without it, a rejected first key
        // would empty the cell.
        editor->setProperty("lastValid", text);
    }
};

// The spin box rounds to the one decimal set here, so a template margin of 10.04 reads back as
// 10.0. The tip doubles as the accessible name, because the visible caption is a separate label.
QDoubleSpinBox *marginEdit(QWidget *parent, const QString &name, const QString &tip)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(1);
    edit->setSingleStep(0.1);
    edit->setRange(-9999.9, 9999.9);
    edit->setSuffix(QStringLiteral(" мм"));
    edit->setAlignment(Qt::AlignRight);
    edit->setToolTip(tip);
    edit->setAccessibleName(tip);
    return edit;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons inside a dialog are auto-default in Qt, so Enter pressed in a spin box or cell
    // could otherwise trigger one of these commands.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The first string of a pair is shown in BlankBox, the second is the base name for the working
// copy, the factory copy and the suggested export name. The order matters: the box's index is used
// to look up this list, and Button3Click ties the line-spacing group to index 2.
const QList<QPair<QString, QString>> &TLayoutTab::Documents()
{
    static const QList<QPair<QString, QString>> documents = {
        {QStringLiteral("Титул аттестата об основном общем и среднем (полном) общем образовании"), QStringLiteral("Титул аттестата")},
        {QStringLiteral("Приложение к аттестату об основном общем и среднем (полном) общем образовании (лицевая сторона)"),
         QStringLiteral("Приложение к аттестату лицевая сторона")},
        {QStringLiteral("Приложение к аттестату об основном общем и среднем (полном) образовании (обратная сторона)"),
         QStringLiteral("Приложение к аттестату обратная сторона")},
        {QStringLiteral("Контрольный черновик"), QStringLiteral("Контрольный черновик")},
        {QStringLiteral("Справка об обучении в образовательном учреждении"),
         QStringLiteral("Справка об обучении в образовательном учреждении")},
        {QStringLiteral("Книга учета и записи выданных аттестатов"), QStringLiteral("Книга учета и записи выданных аттестатов")},
        {QStringLiteral("Список выпускников"), QStringLiteral("Список выпускников")},
    };
    return documents;
}

// Builds the widgets, wires them and leaves one blank unmarked row with the template commands
// disabled. No template is read here; that waits for StartShowing. The host is kept by reference
// and must outlive the tab.
TLayoutTab::TLayoutTab(ISettingsHost &host, QWidget *zGroup, QWidget *parent) : QWidget(parent), m_host(host)
{
    auto *layout = new QVBoxLayout(this);

    auto *documentRow = new QHBoxLayout;
    auto *documentLabel = new QLabel(QStringLiteral("&Документ:"), this);
    BlankBox = new QComboBox(this);
    BlankBox->setObjectName(QStringLiteral("BlankBox"));
    BlankBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BlankBox->setMinimumContentsLength(40);
    documentLabel->setBuddy(BlankBox);
    documentRow->addWidget(documentLabel);
    documentRow->addWidget(BlankBox, 1);
    layout->addLayout(documentRow);

    auto *buttons = new QHBoxLayout;
    Button3 = button(this, QStringLiteral("Button3"), QStringLiteral("Изменить"));
    // Stays hidden, because choosing a document in BlankBox runs the same handler.
    Button3->hide();
    Button4 = button(this, QStringLiteral("Button4"), QStringLiteral("&Сохранить изменения"));
    Button5 = button(this, QStringLiteral("Button5"), QStringLiteral("&Редактор"));
    Button6 = button(this, QStringLiteral("Button6"), QStringLiteral("&Просмотр (F3)"));
    Button9 = button(this, QStringLiteral("Button9"), QStringLiteral("По &умолчанию"));
    Button7 = button(this, QStringLiteral("Button7"), QStringLiteral("Сохранить в &файл"));
    Button8 = button(this, QStringLiteral("Button8"), QStringLiteral("&Загрузить из файла"));
    for (QPushButton *b : {Button4, Button5, Button6, Button9, Button7, Button8})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The action belongs to the tab with a window-wide shortcut, so F3 works wherever the focus is
    // in the window. Button6 only triggers this action, which keeps key and button on one path;
    // both are enabled and disabled together.
    Action1 = new QAction(QStringLiteral("Просмотр (F3)"), this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(QKeySequence(Qt::Key_F3));
    Action1->setShortcutContext(Qt::WindowShortcut);
    addAction(Action1);

    auto *middle = new QHBoxLayout;
    auto *leftColumn = new QVBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Поля страницы"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *cross = new QGridLayout(GroupBox1);
    MUpEdit = marginEdit(GroupBox1, QStringLiteral("MUpEdit"), QStringLiteral("Верхнее поле"));
    MLeftEdit = marginEdit(GroupBox1, QStringLiteral("MLeftEdit"), QStringLiteral("Левое поле"));
    MRightEdit = marginEdit(GroupBox1, QStringLiteral("MRightEdit"), QStringLiteral("Правое поле"));
    MDownEdit = marginEdit(GroupBox1, QStringLiteral("MDownEdit"), QStringLiteral("Нижнее поле"));
    // Each box under its name, the four set out as the margins lie on the sheet.
    auto labelled = [GroupBox1 = GroupBox1](QDoubleSpinBox *edit, const QString &caption) {
        auto *box = new QVBoxLayout;
        box->setSpacing(1);
        auto *label = new QLabel(caption, GroupBox1);
        label->setBuddy(edit);
        box->addWidget(label, 0, Qt::AlignHCenter);
        box->addWidget(edit, 0, Qt::AlignHCenter);
        return box;
    };
    cross->addLayout(labelled(MUpEdit, QStringLiteral("Верхнее")), 0, 0, 1, 2, Qt::AlignHCenter);
    cross->addLayout(labelled(MLeftEdit, QStringLiteral("Левое")), 1, 0);
    cross->addLayout(labelled(MRightEdit, QStringLiteral("Правое")), 1, 1);
    cross->addLayout(labelled(MDownEdit, QStringLiteral("Нижнее")), 2, 0, 1, 2, Qt::AlignHCenter);
    leftColumn->addWidget(GroupBox1);
    GroupBox3 = new QGroupBox(QStringLiteral("Межстрочный интервал"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *spacing = new QHBoxLayout(GroupBox3);
    Button10 = button(GroupBox3, QStringLiteral("Button10"), QStringLiteral("Увеличить"));
    Button11 = button(GroupBox3, QStringLiteral("Button11"), QStringLiteral("Уменьшить"));
    Button10->setToolTip(QStringLiteral("Строки дисциплин на 0,1 мм реже"));
    Button11->setToolTip(QStringLiteral("Строки дисциплин на 0,1 мм чаще"));
    spacing->addWidget(Button10);
    spacing->addWidget(Button11);
    leftColumn->addWidget(GroupBox3);
    leftColumn->addStretch(1);
    middle->addLayout(leftColumn);
    // zGroup may be null. Otherwise the layout makes it a child of this tab, which then owns it.
    if (zGroup)
        middle->addWidget(zGroup, 1);
    layout->addLayout(middle);

    auto *gridLabel = new QLabel(QStringLiteral("&Характеристики надписей"), this);
    layout->addWidget(gridLabel);
    ComponentsGrid = new QTableWidget(1, ColumnCount, this);
    ComponentsGrid->setObjectName(QStringLiteral("ComponentsGrid"));
    gridLabel->setBuddy(ComponentsGrid);
    ComponentsGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("Надпись"), QStringLiteral("X"), QStringLiteral("Y"),
                                               QStringLiteral("Ширина"), QStringLiteral("Высота"), QStringLiteral("Шрифт"),
                                               QStringLiteral("Размер"), QStringLiteral("Переносить")});
    ComponentsGrid->verticalHeader()->hide();
    ComponentsGrid->verticalHeader()->setDefaultSectionSize(20);
    ComponentsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = ComponentsGrid->horizontalHeader();
    header->setFixedHeight(24);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // The designed widths, widened where this system's fonts and the header arrows need room.
    const int widths[ColumnCount] = {20, 230, 64, 64, 80, 80, 150, 76, 90};
    for (int c = 0; c < ColumnCount; ++c)
        ComponentsGrid->setColumnWidth(c, widths[c]);
    header->setSectionResizeMode(ColMark, QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // The spare width goes to the captions, the column that runs short first.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // Nothing is ever selected in the grid: commands act on the marked rows and on the current
    // cell instead.
    ComponentsGrid->setSelectionMode(QAbstractItemView::NoSelection);
    ComponentsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed);
    ComponentsGrid->setItemDelegate(new TCellDelegate(ComponentsGrid));
    ComponentsGrid->setWordWrap(false);
    layout->addWidget(ComponentsGrid, 1);

    // A child of the viewport, so that the rectangle from visualItemRect can be used as its
    // geometry without conversion. One box serves the whole font column and is moved to the
    // current cell.
    ComboBox1 = new QComboBox(ComponentsGrid->viewport());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->hide();

    CheckBox13 = new QCheckBox(header);
    CheckBox13->setObjectName(QStringLiteral("CheckBox13"));
    CheckBox13->setFocusPolicy(Qt::NoFocus);
    CheckBox13->setToolTip(QStringLiteral("Отметить все строки"));
    CheckBox13->setGeometry(3, 3, 15, 15);
    // Each numeric column gets a holder with two arrows inside the header. Two arrows of 11 pixels
    // fill the holder's 22, which fits the 24-pixel header when placed one pixel down. The column
    // is stored with its holder so that placeHeaderControls can find the section to follow.
    for (int c : {int(ColX), int(ColY), int(ColWidth), int(ColHeight), int(ColSize)}) {
        auto *spin = new QWidget(header);
        spin->setFixedSize(16, 22);
        auto *column = new QVBoxLayout(spin);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (bool up : {true, false}) {
            auto *arrow = new QToolButton(spin);
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setFixedSize(16, 11);
            // Without focus, a click on an arrow does not take the keyboard away from the grid.
            // Holding the arrow repeats clicked, so each repeat is one more HeaderStep.
            arrow->setFocusPolicy(Qt::NoFocus);
            arrow->setAutoRepeat(true);
            arrow->setToolTip(up ? QStringLiteral("Увеличить у отмеченных строк (или у текущей)")
                                 : QStringLiteral("Уменьшить у отмеченных строк (или у текущей)"));
            column->addWidget(arrow);
            connect(arrow, &QToolButton::clicked, this, [this, c, up] { HeaderStep(c, up); });
        }
        m_headerSpins << qMakePair(c, spin);
    }
    connect(header, &QHeaderView::sectionResized, this, &TLayoutTab::placeHeaderControls);
    connect(header, &QHeaderView::geometriesChanged, this, &TLayoutTab::placeHeaderControls);
    connect(ComponentsGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        placeHeaderControls();
        hideFontBox();
    });
    // Scrolling vertically gives up the current cell, which commits and closes an open editor and
    // takes the font box away from a row that has moved.
    connect(ComponentsGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        hideFontBox();
        ComponentsGrid->setCurrentCell(-1, -1);
    });
    ComponentsGrid->viewport()->installEventFilter(this);

    for (const auto &d : Documents())
        BlankBox->addItem(d.first);
    // activated reports only the user's choice, not setCurrentIndex, so code that changes the
    // index must call Button3Click itself, as StartShowing does.
    connect(BlankBox, &QComboBox::activated, this, [this] { Button3Click(); });
    connect(Button3, &QPushButton::clicked, this, &TLayoutTab::Button3Click);
    connect(Button4, &QPushButton::clicked, this, [this] { SaveChanges(); });
    connect(Button5, &QPushButton::clicked, this, &TLayoutTab::Button5Click);
    connect(Button6, &QPushButton::clicked, Action1, &QAction::trigger);
    connect(Action1, &QAction::triggered, this, &TLayoutTab::Action1Execute);
    connect(Button7, &QPushButton::clicked, this, &TLayoutTab::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TLayoutTab::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TLayoutTab::Button9Click);
    connect(Button10, &QPushButton::clicked, this, [this] { LineSpacing(0.1); });
    connect(Button11, &QPushButton::clicked, this, [this] { LineSpacing(-0.1); });
    // clicked is used rather than toggled, so setChecked from code, as in Button9Click, does not
    // change the marks.
    connect(CheckBox13, &QCheckBox::clicked, this, [this](bool on) { SetAllMarks(on); });
    connect(ComponentsGrid, &QTableWidget::itemChanged, this, &TLayoutTab::onItemChanged);
    connect(ComponentsGrid, &QTableWidget::currentCellChanged, this, &TLayoutTab::onCurrentCellChanged);
    connect(ComponentsGrid, &QTableWidget::cellPressed, this, &TLayoutTab::onCellPressed);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TLayoutTab::onFontText);

    // Matches what BuildRows returns for a template without inscriptions: the grid keeps at least
    // one row. m_marks must always have the same length as m_rows.
    m_rows = TLayoutRows{TLayoutRow()};
    m_marks = QVector<bool>(1, false);
    showRows();
    setTemplateCommandsEnabled(false);
}

// Either function may be empty; each is tested before it is called.
void TLayoutTab::SetZHandlers(std::function<void()> writeZ, std::function<void()> restoreZDefaults)
{
    m_writeZ = std::move(writeZ);
    m_restoreZ = std::move(restoreZDefaults);
}

QString TLayoutTab::DocumentText() const { return BlankBox->currentText(); }

// Runs a command that may throw and turns the exception into an error prompt, returning false. Qt
// does not support exceptions leaving a slot, so code that calls applyLayout has to go through
// here.
bool TLayoutTab::run(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const ELumoError &e) {
        m_host.Prompt().Error(e.message());
    } catch (const std::exception &e) {
        m_host.Prompt().Error(QString::fromUtf8(e.what()));
    }
    return false;
}

// Preview needs both a loaded template and at least one graduate. The load, export and
// factory-reset buttons are left alone, so a template that cannot be read can still be replaced.
void TLayoutTab::setTemplateCommandsEnabled(bool enabled)
{
    Button4->setEnabled(enabled);
    Button5->setEnabled(enabled);
    Button6->setEnabled(enabled && m_previewAllowed);
    Action1->setEnabled(enabled && m_previewAllowed);
}

void TLayoutTab::StartShowing()
{
    const int count = m_host.GraduateCount();
    // Must be set before Button3Click, which enables the preview according to it.
    m_previewAllowed = count > 0;
    if (count > 0 && m_host.SelectedGraduate() == 0)
        m_host.SelectGraduate(1);
    setTemplateCommandsEnabled(false);
    BlankBox->setCurrentIndex(0);
    Button3Click();
}

// Loads the selected document and makes it the new reference for HasChanges. Edits not yet saved
// are replaced and all marks are cleared.
void TLayoutTab::Button3Click()
{
    emit captionChanged(QStringLiteral("Параметры - ") + BlankBox->currentText());
    // Clearing and refilling the list changes the box's text; with signals on, that would reach
    // onFontText.
    ComboBox1->blockSignals(true);
    ComboBox1->clear();
    ComboBox1->addItems(QFontDatabase::families());
    ComboBox1->blockSignals(false);
    // Index 2 in Documents() is the back side of the attachment, the one document whose line
    // spacing can be changed.
    GroupBox3->setVisible(BlankBox->currentIndex() == 2);
    const int index = qMax(0, BlankBox->currentIndex());
    // Set before the load is tried, so that after a failure Button8Click and Button9Click still
    // know which working copy to replace.
    m_path = WorkingCopyPath(Documents().at(index).second);

    fr::FrReport &report = m_host.Report();
    if (!report.load(m_path)) {
        // Nothing to save, design or preview: the report is empty now.
        m_loaded = false;
        setTemplateCommandsEnabled(false);
        hideFontBox();
        if (!QFileInfo::exists(m_path))
            m_host.Prompt().Error(MissingFileMessage(m_path));
        else
            m_host.Prompt().Error(QStringLiteral("Макет \"%1\" не прочитан: %2").arg(m_path, report.errorString()));
        return;
    }
    const TMargins m = PageMargins(report);
    MLeftEdit->setValue(m.left);
    MRightEdit->setValue(m.right);
    MUpEdit->setValue(m.top);
    MDownEdit->setValue(m.bottom);
    m_rows = BuildRows(report);
    m_marks = QVector<bool>(m_rows.size(), false);
    m_loaded = true;
    showRows();
    // Has to come after the spin boxes and m_rows are filled, since the reference is taken from
    // them.
    keepAsSaved();
    setTemplateCommandsEnabled(true);
}

QVector<double> TLayoutTab::margins() const
{
    return {MLeftEdit->value(), MRightEdit->value(), MUpEdit->value(), MDownEdit->value()};
}

// The margins are taken from the spin boxes, not from the report. A template margin of 10.04 is
// shown as 10.0 and compared with 10.0, so rounding alone does not count as a change.
void TLayoutTab::keepAsSaved()
{
    m_savedRows = m_rows;
    m_savedMargins = margins();
}

// Compares the current rows and margins with the reference from the last load or save. It is not
// const, because it may first have to commit an open editor. Without a loaded template there is
// nothing to lose and the answer is false.
bool TLayoutTab::HasChanges()
{
    if (!m_loaded)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    // Focus inside the grid but not on the grid itself means a cell editor or the font box is in
    // use. Leaving the cell sends the typed text through onItemChanged into m_rows, and the cell
    // is then made current again.
    if (focus && focus != ComponentsGrid && ComponentsGrid->isAncestorOf(focus)) {
        const int row = ComponentsGrid->currentRow(), column = ComponentsGrid->currentColumn();
        ComponentsGrid->setCurrentCell(-1, -1); // commits the cell being typed
        ComponentsGrid->setCurrentCell(row, column);
    }
    return m_rows != m_savedRows || margins() != m_savedMargins;
}

// Redraws the grid from m_rows and m_marks, reusing existing items. The current cell is dropped
// while m_filling is set, so text still in an open editor would not reach m_rows; callers that
// need it must commit it first, as applyLayout does.
void TLayoutTab::showRows()
{
    hideFontBox();
    m_filling = true;
    ComponentsGrid->setCurrentCell(-1, -1);
    ComponentsGrid->setRowCount(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem *item = ComponentsGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                ComponentsGrid->setItem(r, c, item);
            }
            // An inscription is named by what it shows; its whole text is the tooltip.
            item->setText(c == ColText ? LayoutModel::InscriptionName(m_rows.at(r)[c]) : m_rows.at(r)[c]);
            // Marks and wrap change in onCellPressed and fonts through ComboBox1. The text column
            // displays a short name instead of the stored text, so an edit there would overwrite
            // the real text with the name.
            const bool editable = c != ColMark && c != ColText && c != ColWrap && c != ColFont;
            item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
            if (c == ColMark)
                item->setData(Qt::CheckStateRole, m_marks.value(r) ? Qt::Checked : Qt::Unchecked);
            if (c == ColMark || c == ColText || c == ColWrap)
                item->setBackground(palette().button());
            if (c == ColText)
                item->setToolTip(m_rows.at(r)[c]);
        }
    }
    m_filling = false;
    placeHeaderControls();
}

// Moves the arrow holders to the right edge of their sections after a resize or scroll. A section
// at 250 with width 64 puts its 16-pixel holder at 250 + 64 - 16 = 298. Holders entirely outside
// the header are hidden, and the select-all box goes as soon as the mark column starts to scroll
// out.
void TLayoutTab::placeHeaderControls()
{
    QHeaderView *header = ComponentsGrid->horizontalHeader();
    for (const auto &spin : std::as_const(m_headerSpins)) {
        const int x = header->sectionViewportPosition(spin.first) + header->sectionSize(spin.first) - spin.second->width();
        spin.second->move(x, 1);
        spin.second->setVisible(x + spin.second->width() > 0 && x < header->width());
    }
    CheckBox13->setVisible(header->sectionViewportPosition(ColMark) >= 0);
}

// Rows out of range are ignored. m_marks and the check shown in the grid are changed together so
// that they cannot drift apart.
void TLayoutTab::SetMark(int row, bool on)
{
    if (row < 0 || row >= m_marks.size())
        return;
    m_marks[row] = on;
    m_filling = true;
    if (QTableWidgetItem *item = ComponentsGrid->item(row, ColMark))
        item->setData(Qt::CheckStateRole, on ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void TLayoutTab::SetAllMarks(bool on)
{
    for (int r = 0; r < m_marks.size(); ++r)
        SetMark(r, on);
}

// The mark cells are not user-checkable items, so this press is what toggles them; the text column
// serves as a larger target for the same mark.
void TLayoutTab::onCellPressed(int row, int column)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (column == ColMark || column == ColText)
        SetMark(row, !m_marks.at(row));
    else if (column == ColWrap) {
        QString &cell = m_rows[row][ColWrap];
        // Whatever is not "Да", an empty cell included, becomes "Да"; the next press gives "Нет".
        cell = cell == QStringLiteral("Да") ? QStringLiteral("Нет") : QStringLiteral("Да");
        m_filling = true;
        ComponentsGrid->item(row, ColWrap)->setText(cell);
        m_filling = false;
    }
}

void TLayoutTab::onCurrentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (m_filling)
        return;
    // The mark, the text and the wrap column are never the current cell.
    if (row >= 0 && (column == ColMark || column == ColText || column == ColWrap)) {
        // Moving left from Y to the text column in the same row is impossible in one step, but
        // moving left from X returns to X, and a click on the mark returns to the column that was
        // current. Coming from another row, the cell becomes X.
        const int back = previousRow == row && previousColumn >= ColX && previousColumn <= ColSize ? previousColumn : int(ColX);
        // Queued, because the grid is still in the middle of its own change of current cell when
        // this signal arrives.
        QMetaObject::invokeMethod(
            this, [this, row, back] { ComponentsGrid->setCurrentCell(row, back); }, Qt::QueuedConnection);
        return;
    }
    if (row < 0 || column != ColFont) {
        hideFontBox();
        return;
    }
    QTableWidgetItem *item = ComponentsGrid->item(row, column);
    if (!item)
        return;
    // Signals stay blocked while the box takes over the cell's font. Otherwise merely opening it
    // could write that font into all marked rows.
    ComboBox1->blockSignals(true);
    ComboBox1->setGeometry(ComponentsGrid->visualItemRect(item));
    const int found = ComboBox1->findText(item->text(), Qt::MatchFixedString);
    ComboBox1->setCurrentIndex(found);
    // A font the system only stands in for (Times New Roman by its metric twin) still reads as named.
    if (found < 0)
        ComboBox1->setEditText(item->text());
    ComboBox1->blockSignals(false);
    ComboBox1->show();
    ComboBox1->raise();
    ComboBox1->setFocus();
}

void TLayoutTab::hideFontBox()
{
    if (ComboBox1->isVisible())
        ComboBox1->hide();
}

// Writes the font to the current row and to every marked row at each change of the text, typed
// names included. The checks at the top let through only changes made while the box is open on a
// font cell.
void TLayoutTab::onFontText(const QString &text)
{
    const int current = ComponentsGrid->currentRow();
    if (!ComboBox1->isVisible() || current < 0 || ComponentsGrid->currentColumn() != ColFont)
        return;
    m_filling = true;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (r != current && !m_marks.value(r))
            continue;
        m_rows[r][ColFont] = text;
        ComponentsGrid->item(r, ColFont)->setText(text);
    }
    m_filling = false;
}

// Takes a finished cell edit into m_rows. A rejected text is replaced by the stored one, and
// m_filling keeps the corrections made here from coming back as new edits.
void TLayoutTab::onItemChanged(QTableWidgetItem *item)
{
    if (m_filling || !item)
        return;
    const int r = item->row(), c = item->column();
    if (r < 0 || r >= m_rows.size() || c == ColMark)
        return;
    QString stored;
    const QString text = item->text();
    m_filling = true;
    if (AcceptCell(c, text, &stored)) {
        m_rows[r][c] = stored;
        if (stored != text)
            item->setText(stored);
    } else {
        item->setText(m_rows.at(r)[c]);
    }
    m_filling = false;
}

bool TLayoutTab::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel scrolls the grid; the drop-down and the select-all box stay in front of it.
    if (watched == ComponentsGrid->viewport() && event->type() == QEvent::Wheel) {
        ComboBox1->raise();
        CheckBox13->raise();
    }
    return QWidget::eventFilter(watched, event);
}

// StepColumn works on m_rows alone, so the whole column is then copied back to the grid. With no
// marks and no current cell, the row passed is -1.
void TLayoutTab::HeaderStep(int column, bool up)
{
    StepColumn(m_rows, m_marks, ComponentsGrid->currentRow(), column, up);
    m_filling = true;
    for (int r = 0; r < m_rows.size(); ++r)
        ComponentsGrid->item(r, column)->setText(m_rows.at(r)[column]);
    m_filling = false;
}

// Writes the Z settings, margins and rows into the report in memory, without saving. It can throw,
// so it is called inside run.
void TLayoutTab::applyLayout()
{
    if (m_writeZ)
        m_writeZ();
    // Remembered because both the commit below and showRows clear the current cell.
    const int row = ComponentsGrid->currentRow(), column = ComponentsGrid->currentColumn();
    ComponentsGrid->setCurrentCell(-1, -1);   // commits the cell being typed
    const TMargins margins{MLeftEdit->value(), MRightEdit->value(), MUpEdit->value(), MDownEdit->value()};
    ApplyLayout(m_host.Report(), m_rows, margins);
    // ApplyLayout may have put "0" into empty numeric cells, so the grid is filled again.
    showRows();
    if (row >= 0)
        ComponentsGrid->setCurrentCell(row, column);
}

// The reference is renewed only after the file is written. If applying or saving fails, run
// reports the error, returns false and the old reference stays.
bool TLayoutTab::SaveChanges()
{
    if (!m_loaded) {
        // No template to write into; the Z settings still travel as the apply step does.
        if (m_writeZ)
            m_writeZ();
        return true;
    }
    return run([this] {
        applyLayout();
        QString error;
        if (!m_host.Report().save(m_path, &error))
            throw ELumoError(QStringLiteral("Не удалось сохранить макет \"%1\": %2").arg(QDir::toNativeSeparators(m_path), error));
        keepAsSaved();
    });
}

// Applies the pending edits first so that the designer opens with them, then reads the file again,
// so the tab shows what is on disk afterwards.
void TLayoutTab::Button5Click()
{
    if (!m_loaded)
        return;
    if (!run([this] { applyLayout(); }))
        return;
    m_host.Design(m_host.Report(), m_path);
    Button3Click();
}

// Previews the edits as they stand, without saving them. Preparation errors are reported, yet the
// preview still opens if any page was produced.
void TLayoutTab::Action1Execute()
{
    if (!m_loaded || !m_previewAllowed)
        return;
    run([this] {
        applyLayout();
        const int n = qMax(1, m_host.SelectedGraduate());
        m_host.LoadGraduate(n);
        fr::FrReport &report = m_host.Report();
        report.prepare(true);
        if (!report.errors().isEmpty())
            m_host.Prompt().Error(QStringLiteral("При подготовке документа возникли ошибки:\n")
                                  + report.errors().join(QLatin1Char('\n')));
        if (report.preparedPageCount() > 0)
            m_host.ShowPreview(report);
    });
}

void TLayoutTab::Button7Click()
{
    const QString base = Documents().at(qMax(0, BlankBox->currentIndex())).second;
    QString target = m_host.Prompt().SaveFile(base + QStringLiteral(".fr3"), TemplateFilter);
    if (target.isEmpty())
        return;
    // The suffix is added before the existence check: for "Титул" the question concerns
    // "Титул.fr3", the file that would really be replaced.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".fr3");
    if (QFileInfo::exists(target)
        && m_host.Prompt().Question(QStringLiteral("Файл %1 уже существует.\nЗаменить?").arg(QDir::toNativeSeparators(target)),
                                    QStringLiteral("Подтвердите сохранение"), false)
               != IPrompt::Yes)
        return;
    QString error;
    // Copies the working file from disk, so edits that have not been saved are not part of the
    // export.
    if (!LayoutFiles::CopyFile(m_path, target, &error))
        m_host.Prompt().Error(error);
}

void TLayoutTab::Button8Click()
{
    const QString source = m_host.Prompt().OpenFile(TemplateFilter);
    if (source.isEmpty())
        return;
    QString error;
    // A file that cannot be printed must not take the working copy's place.
    if (!LayoutFiles::IsTemplate(source, &error)) {
        m_host.Prompt().Error(error + QStringLiteral("\nРабочий макет не изменён."));
        return;
    }
    // Only the file is replaced here; the reload below brings it into the report and the grid.
    if (!LayoutFiles::CopyFile(source, m_path, &error)) {
        m_host.Prompt().Error(error);
        return;
    }
    Button3Click();
}

void TLayoutTab::Button9Click()
{
    const QString base = Documents().at(qMax(0, BlankBox->currentIndex())).second;
    // The working copy holds the school's own adjustments: replaced only when the user says so.
    if (m_host.Prompt().Question(QStringLiteral("Заменить рабочий макет «%1» заводской копией?\n"
                                                "Все настройки раскладки этого документа будут потеряны.")
                                     .arg(BlankBox->currentText()),
                                 QStringLiteral("По умолчанию"), false)
        != IPrompt::Yes)
        return;
    QString error;
    if (!LayoutFiles::CopyFile(FactoryCopyPath(base), m_path, &error))
        m_host.Prompt().Error(error);
    Button3Click();
    // The reload has already cleared the marks; this only brings the select-all box into line with
    // them.
    CheckBox13->setChecked(false);
    if (m_restoreZ)
        m_restoreZ();
}

// Changes the rows only, so the new spacing reaches the template with the next applyLayout. With a
// paper height of 297 and margins of 10 and 15, printable is 297 - 25 = 272.
void TLayoutTab::LineSpacing(double d)
{
    const fr::FrComponent *page = m_host.Report().firstPage();
    if (!page) {
        m_host.Prompt().Error(QStringLiteral("Макет не загружен: межстрочный интервал менять не в чем"));
        return;
    }
    const double printable = page->paperHeight() - (page->topMargin() + page->bottomMargin());
    QString error;
    if (!ChangeLineSpacing(m_rows, printable, d, &error)) {
        m_host.Prompt().Error(error);
        return;
    }
    showRows();
}
