/*
 * Shows the properties of the selection, or of the current page when nothing is selected, and
 * turns changes in the fields into undoable edits of the document. The path is a loop: a field's
 * signal calls the document, the document reports the change, and refresh() writes the stored
 * values back into the fields. m_updating marks the time refresh() is writing, so that those
 * writes are not taken for edits. Values are shown from the first selected component, while most
 * edits go to the whole selection. m_keys lets a run of changes in one field share a merge key
 * until the selection or page changes.
 */
#include "report/designer/FrDesignPropertyPanel.h"

#include "report/designer/FrDesignCanvas.h"
#include "report/designer/FrDesignGeometry.h"
#include "report/model/FrStyleReader.h"
#include "report/render/FrPageBackground.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace fr {

namespace {

constexpr double kMm = FrDesignGeometry::UserUnitsPerMm;

// Sides are given upright; callers swap them for a landscape page.
struct Paper {
    const char *name;
    double width, height;
    int code;
};
// The combo box is filled from this table, so a row number there is an index here.
const Paper kPapers[] = {
    {"A4 (210 × 297 мм)", 210, 297, 9},
    {"A5 (148 × 210 мм)", 148, 210, 11},
    {"A3 (297 × 420 мм)", 297, 420, 8},
    {"B5 (176 × 250 мм)", 176, 250, 13},
    {"Letter (215,9 × 279,4 мм)", 215.9, 279.4, 1},
    {"Другой размер", 0, 0, 256},
};
// Index of the custom row. It must stay last: refresh() compares the page with the rows before it
// and falls back to this one.
constexpr int kCustomPaper = 5;

// Indexed by the row chosen in the alignment boxes, so order and length must match the items added
// there. Styles number alignments differently; refresh() translates.
const char *const kHAligns[] = {"haLeft", "haCenter", "haRight", "haBlock"};
const char *const kVAligns[] = {"vaTop", "vaCenter", "vaBottom"};

// The text as the format keeps it (lines joined by CR LF) and as an editor shows it.
QString toEditor(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Expects bare LF, as QPlainTextEdit returns it; text that already had CR LF would end up with a
// doubled CR.
QString fromEditor(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Leaves the field alone when the value differs by less than half of its last decimal, so that a
// number being typed is not reformatted under the cursor. With one decimal, 10.0 stays for a
// stored 10.04, as 0.04 is below 0.05. When it does write, signals are blocked and no edit
// results.
void setSpin(QDoubleSpinBox *spin, double value)
{
    if (std::abs(spin->value() - value) < std::pow(10.0, -spin->decimals()) / 2)
        return;
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

// The button shows a single letter, so the tip also serves as its name for screen readers.
QToolButton *styleButton(const QString &text, const QString &tip, QFont font, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCheckable(true);
    b->setFont(font);
    b->setAutoRaise(true);
    b->setFixedSize(28, 26);
    return b;
}

} // namespace

// Builds all boxes first, connects them afterwards and fills them last. Initial values set while
// building therefore reach no handler, and refresh() finds every widget it touches in place. The
// document is not owned and has to outlive the panel's use of it.
FrDesignPropertyPanel::FrDesignPropertyPanel(FrDesignDocument *doc, QWidget *parent)
    : QWidget(parent), m_doc(doc)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);

    // Object
    m_objectBox = new QGroupBox(QStringLiteral("Объект"), this);
    auto *objectForm = new QFormLayout(m_objectBox);
    m_kind = new QLabel(m_objectBox);
    m_name = new QLineEdit(m_objectBox);
    m_visible = new QCheckBox(QStringLiteral("Видимы&й"), m_objectBox);
    objectForm->addRow(QStringLiteral("Вид:"), m_kind);
    objectForm->addRow(QStringLiteral("&Имя:"), m_name);
    objectForm->addRow(m_visible);
    layout->addWidget(m_objectBox);

    // Text
    m_textBox = new QGroupBox(QStringLiteral("Текст"), this);
    auto *textLayout = new QVBoxLayout(m_textBox);
    m_text = new QPlainTextEdit(m_textBox);
    // Tab moves to the next field, so it cannot be typed into the text here.
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(fontMetrics().lineSpacing() * 4 + 12);
    m_text->setAccessibleName(QStringLiteral("Текст"));
    m_textEditor = new QPushButton(QStringLiteral("Переменные и пол&я…"), m_textBox);
    m_textEditor->setToolTip(QStringLiteral("Открыть текст в редакторе со списком переменных и полей (Enter на объекте)"));
    textLayout->addWidget(m_text);
    textLayout->addWidget(m_textEditor, 0, Qt::AlignRight);
    layout->addWidget(m_textBox);

    // Geometry
    m_geometryBox = new QGroupBox(QStringLiteral("Положение и размер, мм"), this);
    auto *geo = new QGridLayout(m_geometryBox);
    m_left = mmSpin(-2000, 3000);
    m_top = mmSpin(-2000, 3000);
    // Sizes may be negative because a line can run left or up from its start. A spin box clamps
    // what lies outside its range, so a minimum of 0 would show such a line as 0.
    m_width = mmSpin(-3000, 3000);
    m_height = mmSpin(-3000, 3000);
    const struct { const char *label; QDoubleSpinBox *spin; int row, col; } geoFields[] = {
        {"С&лева:", m_left, 0, 0}, {"Све&рху:", m_top, 0, 2}, {"&Ширина:", m_width, 1, 0}, {"Выс&ота:", m_height, 1, 2}};
    for (const auto &f : geoFields) {
        auto *label = new QLabel(QString::fromUtf8(f.label), m_geometryBox);
        label->setBuddy(f.spin);
        geo->addWidget(label, f.row, f.col);
        geo->addWidget(f.spin, f.row, f.col + 1);
    }
    layout->addWidget(m_geometryBox);

    // Font
    m_fontBox = new QGroupBox(QStringLiteral("Шрифт"), this);
    auto *fontLayout = new QGridLayout(m_fontBox);
    m_fontName = new QFontComboBox(m_fontBox);
    m_fontName->setAccessibleName(QStringLiteral("Шрифт"));
    m_fontName->setEditable(true);
    m_fontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontName->setMinimumContentsLength(12);
    m_fontSize = new QSpinBox(m_fontBox);
    m_fontSize->setRange(1, 400);
    m_fontSize->setSuffix(QStringLiteral(" пт"));
    m_fontSize->setAccessibleName(QStringLiteral("Размер шрифта"));
    QFont f = font();
    f.setBold(true);
    m_bold = styleButton(QStringLiteral("Ж"), QStringLiteral("Полужирный"), f, m_fontBox);
    f = font();
    f.setItalic(true);
    m_italic = styleButton(QStringLiteral("К"), QStringLiteral("Курсив"), f, m_fontBox);
    f = font();
    f.setUnderline(true);
    m_underline = styleButton(QStringLiteral("Ч"), QStringLiteral("Подчёркнутый"), f, m_fontBox);
    f = font();
    f.setStrikeOut(true);
    m_strike = styleButton(QStringLiteral("З"), QStringLiteral("Зачёркнутый"), f, m_fontBox);
    auto *fontLabel = new QLabel(QStringLiteral("Гарнит&ура:"), m_fontBox);
    fontLabel->setBuddy(m_fontName);
    auto *sizeLabel = new QLabel(QStringLiteral("Ра&змер:"), m_fontBox);
    sizeLabel->setBuddy(m_fontSize);
    fontLayout->addWidget(fontLabel, 0, 0);
    fontLayout->addWidget(m_fontName, 0, 1, 1, 2);
    fontLayout->addWidget(sizeLabel, 1, 0);
    fontLayout->addWidget(m_fontSize, 1, 1);
    auto *styles = new QHBoxLayout;
    styles->setSpacing(2);
    for (QToolButton *b : {m_bold, m_italic, m_underline, m_strike})
        styles->addWidget(b);
    styles->addStretch();
    fontLayout->addLayout(styles, 1, 2);
    fontLayout->setColumnStretch(2, 1);
    layout->addWidget(m_fontBox);

    // Alignment, wrapping, frame
    m_styleBox = new QGroupBox(QStringLiteral("Оформление"), this);
    auto *styleForm = new QFormLayout(m_styleBox);
    m_hAlign = new QComboBox(m_styleBox);
    m_hAlign->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю"),
                        QStringLiteral("По ширине")});
    m_vAlign = new QComboBox(m_styleBox);
    m_vAlign->addItems({QStringLiteral("Сверху"), QStringLiteral("По центру"), QStringLiteral("Снизу")});
    m_wrap = new QCheckBox(QStringLiteral("Пере&носить по словам"), m_styleBox);
    auto *frameRow = new QWidget(m_styleBox);
    auto *frameGrid = new QGridLayout(frameRow);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    // The order left, right, top, bottom is repeated in the bit arrays of the handlers and of
    // refresh(); all three must agree. The margins below use another order.
    const char *sides[] = {"слева", "справа", "сверху", "снизу"};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(QString::fromUtf8(sides[i]), frameRow);
        m_frame[i]->setAccessibleName(QStringLiteral("Рамка ") + QString::fromUtf8(sides[i]));
        frameGrid->addWidget(m_frame[i], i / 2, i % 2);
    }
    // Two decimals are needed here: the default frame width of 1 unit is 0.26 mm.
    m_frameWidth = mmSpin(0, 20, 2);
    m_frameWidth->setSingleStep(0.05);
    styleForm->addRow(QStringLiteral("По &горизонтали:"), m_hAlign);
    styleForm->addRow(QStringLiteral("По в&ертикали:"), m_vAlign);
    styleForm->addRow(m_wrap);
    styleForm->addRow(QStringLiteral("Рамка:"), frameRow);
    styleForm->addRow(QStringLiteral("&Толщина линии, мм:"), m_frameWidth);
    layout->addWidget(m_styleBox);

    // Page
    m_pageBox = new QGroupBox(QStringLiteral("Страница"), this);
    auto *pageForm = new QFormLayout(m_pageBox);
    m_paper = new QComboBox(m_pageBox);
    for (const Paper &p : kPapers)
        m_paper->addItem(QString::fromUtf8(p.name));
    m_orientation = new QComboBox(m_pageBox);
    m_orientation->addItems({QStringLiteral("Книжная"), QStringLiteral("Альбомная")});
    m_paperWidth = mmSpin(10, 2000);
    m_paperHeight = mmSpin(10, 2000);
    // A sheet that changed size with every digit typed would redraw as a strip.
    m_paperWidth->setKeyboardTracking(false);
    m_paperHeight->setKeyboardTracking(false);
    pageForm->addRow(QStringLiteral("&Бумага:"), m_paper);
    pageForm->addRow(QStringLiteral("&Ориентация:"), m_orientation);
    pageForm->addRow(QStringLiteral("&Ширина, мм:"), m_paperWidth);
    pageForm->addRow(QStringLiteral("В&ысота, мм:"), m_paperHeight);
    auto *marginsRow = new QWidget(m_pageBox);
    auto *marginsGrid = new QGridLayout(marginsRow);
    marginsGrid->setContentsMargins(0, 0, 0, 0);
    // Same order as the margin values in refresh(): left, top, right, bottom.
    const char *marginNames[] = {"&Левое", "Ве&рхнее", "Пр&авое", "&Нижнее"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = mmSpin(-100, 500);
        auto *label = new QLabel(QString::fromUtf8(marginNames[i]), marginsRow);
        label->setBuddy(m_margins[i]);
        marginsGrid->addWidget(label, i / 2, (i % 2) * 2);
        marginsGrid->addWidget(m_margins[i], i / 2, (i % 2) * 2 + 1);
    }
    pageForm->addRow(new QLabel(QStringLiteral("Поля, мм:"), m_pageBox));
    pageForm->addRow(marginsRow);
    layout->addWidget(m_pageBox);

    // Background scan
    m_backgroundBox = new QGroupBox(QStringLiteral("Подложка (скан бланка)"), this);
    auto *bgForm = new QFormLayout(m_backgroundBox);
    m_backgroundInfo = new QLabel(m_backgroundBox);
    m_backgroundInfo->setWordWrap(true);
    m_backgroundChoose = new QPushButton(QStringLiteral("Выбрать фа&йл…"), m_backgroundBox);
    m_backgroundClear = new QPushButton(QStringLiteral("&Убрать"), m_backgroundBox);
    auto *bgButtons = new QHBoxLayout;
    bgButtons->addWidget(m_backgroundChoose);
    bgButtons->addWidget(m_backgroundClear);
    m_backgroundX = mmSpin(-100, 100);
    m_backgroundY = mmSpin(-100, 100);
    m_backgroundShown = new QCheckBox(QStringLiteral("Показывать под объек&тами"), m_backgroundBox);
    // Set before the signal is connected, so nobody is told of it.
    m_backgroundShown->setChecked(true);
    bgForm->addRow(m_backgroundInfo);
    bgForm->addRow(bgButtons);
    bgForm->addRow(QStringLiteral("Сдви&г вправо, мм:"), m_backgroundX);
    bgForm->addRow(QStringLiteral("Сдвиг вни&з, мм:"), m_backgroundY);
    bgForm->addRow(m_backgroundShown);
    auto *bgNote = new QLabel(QStringLiteral("Подложка видна в дизайнере и в просмотре, но не печатается."), m_backgroundBox);
    bgNote->setWordWrap(true);
    bgNote->setForegroundRole(QPalette::PlaceholderText);
    bgForm->addRow(bgNote);
    layout->addWidget(m_backgroundBox);
    layout->addStretch(1);

    // Enter in a field confirms it; in a dialog these buttons would otherwise take it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // ---- Edits
    connect(m_name, &QLineEdit::editingFinished, this, &FrDesignPropertyPanel::commitName);
    // toggled also fires when refresh() sets the box, hence the m_updating check here and in the
    // other handlers on toggled or valueChanged.
    connect(m_visible, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_doc->setAttribute(targets(), QStringLiteral("Visible"), on ? QStringLiteral("True") : QStringLiteral("False"),
                                QStringLiteral("Видимость"));
    });
    // Runs at each change of the text, so the document follows the typing. The shared key lets the
    // keystrokes join into one undo step, and the text goes back to CR LF before it is stored.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating && first() && first()->kind() == FrKind::Memo)
            m_doc->setText(first(), fromEditor(m_text->toPlainText()), keyFor(m_text));
    });
    connect(m_textEditor, &QPushButton::clicked, this, [this] {
        if (first())
            emit editTextRequested(first());
    });
    // The index is cast to Edge, so the order must remain left, top, width, height as in that
    // enum. One typed value is applied to all selected components, which is a quick way to line
    // them up.
    const QDoubleSpinBox *edges[] = {m_left, m_top, m_width, m_height};
    for (int i = 0; i < 4; ++i)
        connect(edges[i], &QDoubleSpinBox::valueChanged, this, [this, i, spin = edges[i]](double v) {
            if (!m_updating)
                m_doc->setEdgeMm(targets(), FrDesignDocument::Edge(i), v, keyFor(const_cast<QDoubleSpinBox *>(spin)));
        });
    // Passes no merge key, unlike the size below, where stepping through values would otherwise
    // fill the undo list.
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        if (!m_updating)
            m_doc->setFontName(targets(), font.family());
    });
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_updating)
            m_doc->setFontSize(targets(), v, keyFor(m_fontSize));
    });
    // Sends just the bit that was switched, not the whole style shown, because the other selected
    // objects may have different styles from the first.
    const struct { QToolButton *button; int bit; } styleBits[] = {
        {m_bold, FrFont::Bold}, {m_italic, FrFont::Italic}, {m_underline, FrFont::Underline}, {m_strike, FrFont::StrikeOut}};
    for (const auto &s : styleBits)
        connect(s.button, &QToolButton::toggled, this, [this, bit = s.bit](bool on) {
            if (!m_updating)
                m_doc->setFontStyle(targets(), bit, on);
        });
    // activated fires on the user's choice and not on setCurrentIndex(), so the combo box handlers
    // need no m_updating check.
    connect(m_hAlign, &QComboBox::activated, this, [this](int i) {
        m_doc->setAttribute(memoTargets(), QStringLiteral("HAlign"), QLatin1String(kHAligns[i]), QStringLiteral("Выравнивание"));
    });
    connect(m_vAlign, &QComboBox::activated, this, [this](int i) {
        m_doc->setAttribute(memoTargets(), QStringLiteral("VAlign"), QLatin1String(kVAligns[i]), QStringLiteral("Выравнивание"));
    });
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_doc->setAttribute(memoTargets(), QStringLiteral("WordWrap"), on ? QStringLiteral("True") : QStringLiteral("False"),
                                QStringLiteral("Перенос по словам"));
    });
    const int sideBits[] = {FrFrame::Left, FrFrame::Right, FrFrame::Top, FrFrame::Bottom};
    for (int i = 0; i < 4; ++i)
        connect(m_frame[i], &QCheckBox::toggled, this, [this, bit = sideBits[i]](bool on) {
            if (!m_updating)
                m_doc->setFrameSide(targets(), bit, on);
        });
    // Converts back to units with the factor refresh() divides by: 0.5 mm is stored as about 1.89.
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        if (!m_updating)
            m_doc->setFrameWidth(targets(), mm * kMm, keyFor(m_frameWidth));
    });
    connect(m_paper, &QComboBox::activated, this, &FrDesignPropertyPanel::applyPaperChoice);
    connect(m_orientation, &QComboBox::activated, this, [this](int i) {
        if (m_page)
            m_doc->setLandscape(m_page, i == 1);
    });
    // Both sides are sent whichever one changed, with the custom code. Typing 210 by 297 thus
    // stores 256, although refresh() then shows the A4 row, since it goes by size.
    for (QDoubleSpinBox *spin : {m_paperWidth, m_paperHeight})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!m_updating && m_page)
                m_doc->setPaper(m_page, m_paperWidth->value(), m_paperHeight->value(), 256);
        });
    // The margins borrow the Edge enum by position: the right margin travels as WidthEdge and the
    // bottom one as HeightEdge.
    for (int i = 0; i < 4; ++i)
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            if (!m_updating && m_page)
                m_doc->setMargin(m_page, FrDesignDocument::Edge(i), v, keyFor(m_margins[i]));
        });
    // The panel does not open a file itself; it passes the request on.
    connect(m_backgroundChoose, &QPushButton::clicked, this, &FrDesignPropertyPanel::chooseBackgroundRequested);
    connect(m_backgroundClear, &QPushButton::clicked, this, [this] {
        if (m_page)
            m_doc->clearBackground(m_page);
    });
    // Both offsets are sent together, but the key belongs to the field that changed, so shifts to
    // the right and shifts down do not share one.
    for (QDoubleSpinBox *spin : {m_backgroundX, m_backgroundY})
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] {
            if (!m_updating && m_page)
                m_doc->setBackgroundOffset(m_page, m_backgroundX->value(), m_backgroundY->value(), keyFor(spin));
        });
    // Showing the scan is a matter of view: it makes no edit and no undo step. refresh() enables
    // or disables this box but does not check it, so no guard is needed.
    connect(m_backgroundShown, &QCheckBox::toggled, this, &FrDesignPropertyPanel::backgroundVisibilityChanged);

    // Comes after the panel's own edits as well as after undo and redo, which keeps the fields
    // equal to what was really stored.
    connect(doc, &FrDesignDocument::changed, this, &FrDesignPropertyPanel::refresh);
    // Dropping the keys makes the next change start a new undo step, even when the same object is
    // selected again.
    connect(doc, &FrDesignDocument::selectionChanged, this, [this] {
        m_keys.clear();
        refresh();
    });
    refresh();
}

// The panel is the parent at first; adding the spin box to a layout hands it to that layout's
// widget.
QDoubleSpinBox *FrDesignPropertyPanel::mmSpin(double min, double max, int decimals)
{
    auto *spin = new QDoubleSpinBox(this);
    spin->setRange(min, max);
    spin->setDecimals(decimals);
    spin->setSingleStep(decimals > 1 ? 0.05 : 0.1);
    spin->setAccelerated(true);
    spin->setMinimumWidth(80);
    return spin;
}

// The page is borrowed, and null is allowed: with nothing selected the panel then shows no boxes
// at all. It appears in the fields only while the selection is empty.
void FrDesignPropertyPanel::setPage(FrComponent *page)
{
    m_page = page;
    m_keys.clear();
    refresh();
}

void FrDesignPropertyPanel::focusName()
{
    m_name->setFocus();
    m_name->selectAll();
}

// Gives a field its key on first use and the same one until m_keys is cleared. Typing 12 into a
// field sends 1 and then 12 under one key, so a single undo can take both back.
int FrDesignPropertyPanel::keyFor(QObject *field)
{
    auto it = m_keys.find(field);
    if (it == m_keys.end())
        it = m_keys.insert(field, m_doc->newMergeKey());
    return *it;
}

QList<FrComponent *> FrDesignPropertyPanel::targets() const
{
    return m_doc->selection();
}

// Alignment and wrapping are written to memos alone, since a mixed selection may hold lines or
// pictures too. Their fields are enabled when the first component is a memo, so a user's edit
// finds at least one target.
QList<FrComponent *> FrDesignPropertyPanel::memoTargets() const
{
    QList<FrComponent *> out;
    for (FrComponent *c : m_doc->selection())
        if (c->kind() == FrKind::Memo)
            out.append(c);
    return out;
}

// The component whose values the fields show; null when nothing is selected.
FrComponent *FrDesignPropertyPanel::first() const
{
    return m_doc->selection().isEmpty() ? nullptr : m_doc->selection().constFirst();
}

// editingFinished comes on Enter and again when the field loses focus; comparing with the current
// name stops the second call from renaming again. A name must be unique, so several selected
// components are left alone. When the document refuses, its reason is passed on and the old name
// is put back.
void FrDesignPropertyPanel::commitName()
{
    FrComponent *c = first();
    if (m_updating || !c || m_doc->selection().size() != 1 || m_name->text() == c->name())
        return;
    QString error;
    if (!m_doc->rename(c, m_name->text().trimmed(), &error)) {
        emit message(error);
        const QSignalBlocker block(m_name);
        m_name->setText(c->name());
    }
}

void FrDesignPropertyPanel::applyPaperChoice(int index)
{
    if (!m_page)
        return;
    const Paper &p = kPapers[index];
    // Choosing the custom row changes nothing by itself.
    if (p.code == 256)
        return;   // the sides are typed below
    // The document wants the sides as the sheet lies, so they are swapped for a landscape page: A4
    // is sent as 297 by 210 with code 9.
    const bool wide = m_page->landscape();
    m_doc->setPaper(m_page, wide ? p.height : p.width, wide ? p.width : p.height, p.code);
}

// Copies the stored state into the fields. m_updating is set throughout and cleared on the last
// line, so a return added in between would leave the panel deaf to the user's edits. Fields being
// typed in are rewritten only when their value really differs, because this also runs after each
// keystroke that changes the document.
void FrDesignPropertyPanel::refresh()
{
    m_updating = true;
    FrComponent *c = first();
    const bool objects = c && c->isView();
    const bool band = c && c->isBand();
    const bool memo = objects && c->kind() == FrKind::Memo;
    const bool single = m_doc->selection().size() == 1;
    const bool line = objects && c->kind() == FrKind::Line;

    // The first selected component decides which boxes appear, so a selection that starts with a
    // memo shows the font box even if others in it are not text. The text box also needs a single
    // selection, as it edits one text. The page and background boxes take over when nothing is
    // selected.
    m_objectBox->setVisible(c);
    m_textBox->setVisible(memo && single);
    m_geometryBox->setVisible(objects || band);
    m_fontBox->setVisible(memo);
    m_styleBox->setVisible(objects && !line);
    m_pageBox->setVisible(!c && m_page);
    m_backgroundBox->setVisible(!c && m_page);

    if (c) {
        static const QHash<FrKind, QString> kinds = {
            {FrKind::Memo, QStringLiteral("текст")}, {FrKind::Line, QStringLiteral("линия")},
            {FrKind::Shape, QStringLiteral("фигура")}, {FrKind::Picture, QStringLiteral("рисунок")},
            {FrKind::Subreport, QStringLiteral("вложенный отчёт")}, {FrKind::BarCode, QStringLiteral("штрихкод")},
            {FrKind::Rich, QStringLiteral("форматированный текст")}, {FrKind::Band, QStringLiteral("полоса")}};
        // Kinds missing from the table, such as check boxes, are shown by their class name.
        QString kind = kinds.value(c->kind(), c->className());
        if (!single)
            kind = QStringLiteral("выделено объектов: %1").arg(m_doc->selection().size());
        else if (band)
            kind = QStringLiteral("полоса «%1»").arg(FrDesignCanvas::bandCaption(c));
        else if (objects && c->parent())
            kind += c->parent()->isPage() ? QStringLiteral(", прямо на странице") : QStringLiteral(" на полосе ") + c->parent()->name();
        m_kind->setText(kind);
        m_name->setEnabled(single);
        // Skips the write when the focused field already holds the name, which keeps the cursor
        // where it is. A focused field with other text is overwritten, and several selected
        // components leave it empty.
        if (m_name->text() != c->name() || !m_name->hasFocus())
            m_name->setText(single ? c->name() : QString());
        m_visible->setChecked(c->visible());
    }
    if (memo && single) {
        // A memo bound to a field shows the binding in place of its text: data set Orders with
        // field Sum gives [Orders."Sum"].
        QString shown = c->text();
        if (c->hasAttr(QStringLiteral("DataField")))
            shown = QStringLiteral("[%1.\"%2\"]").arg(c->attr(QStringLiteral("DataSetName"), c->attr(QStringLiteral("DataSet"))),
                                                     c->attr(QStringLiteral("DataField")));
        // Compared in the stored CR LF form. Right after typing the two are equal and the editor
        // is left alone; setPlainText() would throw the cursor to the start and clear the editor's
        // own undo history.
        if (fromEditor(m_text->toPlainText()) != shown)
            m_text->setPlainText(toEditor(shown));
    }
    if (objects || band) {
        setSpin(m_left, c->left() / kMm);
        setSpin(m_top, c->top() / kMm);
        setSpin(m_width, c->width() / kMm);
        setSpin(m_height, c->height() / kMm);
        // For a band just the height can be edited, since its strip is placed by the page. A line
        // whose width or height is 0 has that field locked, so an upright or level line keeps its
        // direction.
        m_left->setEnabled(objects);
        m_top->setEnabled(objects);
        m_width->setEnabled(objects && !(line && c->width() == 0));
        m_height->setEnabled(band || (objects && !(line && c->height() == 0)));
    }
    if (memo) {
        const FrFont f = c->font();
        if (m_fontName->currentText() != f.name) {
            // The edit text is set as well, so that the stored family name is shown even when that
            // font is not installed.
            m_fontName->setCurrentFont(QFont(f.name));
            m_fontName->setEditText(f.name);
        }
        // The fraction is cut for display: 8.5 shows as 8. As m_updating is set, this is not
        // written back, and the stored size stays until the user changes the field.
        m_fontSize->setValue(int(c->fontSize()));
        m_bold->setChecked(f.style & FrFont::Bold);
        m_italic->setChecked(f.style & FrFont::Italic);
        m_underline->setChecked(f.style & FrFont::Underline);
        m_strike->setChecked(f.style & FrFont::StrikeOut);
    }
    if (objects && !line) {
        const FrViewStyle style = readViewStyle(*c);
        // A centred text has style value 2, and h[2] is 1, the second row of the box.
        const int h[] = {0, 2, 1, 3};   // the style's order is left, right, centre, block
        m_hAlign->setCurrentIndex(h[style.hAlign]);
        // Styles count top, bottom, centre, while the box lists the centre second: value 1,
        // bottom, becomes row 2.
        const int v[] = {0, 2, 1};
        m_vAlign->setCurrentIndex(v[style.vAlign]);
        // Pictures and shapes have no text to align, so these are greyed out for them while the
        // frame fields below stay usable.
        m_hAlign->setEnabled(memo);
        m_vAlign->setEnabled(memo);
        m_wrap->setEnabled(memo);
        m_wrap->setChecked(style.wordWrap);
        const FrFrame frame = c->frame();
        const int bits[] = {FrFrame::Left, FrFrame::Right, FrFrame::Top, FrFrame::Bottom};
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(frame.typ & bits[i]);
        setSpin(m_frameWidth, c->number(QStringLiteral("Frame.Width"), 1) / kMm);
    }
    if (!c && m_page) {
        // The paper row is found by size and not by the stored code, within half a millimetre on
        // both sides: 210.3 by 297 still counts as A4. The table's sides are swapped for a
        // landscape page before comparing. If no row fits, the custom one remains.
        int paper = kCustomPaper;
        for (int i = 0; i < kCustomPaper; ++i) {
            const double w = m_page->landscape() ? kPapers[i].height : kPapers[i].width;
            const double h = m_page->landscape() ? kPapers[i].width : kPapers[i].height;
            if (std::abs(m_page->paperWidth() - w) < 0.5 && std::abs(m_page->paperHeight() - h) < 0.5)
                paper = i;
        }
        m_paper->setCurrentIndex(paper);
        m_orientation->setCurrentIndex(m_page->landscape() ? 1 : 0);
        setSpin(m_paperWidth, m_page->paperWidth());
        setSpin(m_paperHeight, m_page->paperHeight());
        const double margins[] = {m_page->leftMargin(), m_page->topMargin(), m_page->rightMargin(), m_page->bottomMargin()};
        for (int i = 0; i < 4; ++i)
            setSpin(m_margins[i], margins[i]);
        const bool has = FrPageBackground::has(m_page);
        if (has) {
            const QImage img = FrPageBackground::image(m_page);
            m_backgroundInfo->setText(QStringLiteral("Скан %1 × %2 точек растянут на весь лист.").arg(img.width()).arg(img.height()));
        } else {
            m_backgroundInfo->setText(QStringLiteral("Не задана. Выберите скан чистого бланка, чтобы выровнять по нему надписи."));
        }
        // Without a scan there is nothing to remove, shift or hide.
        m_backgroundClear->setEnabled(has);
        m_backgroundX->setEnabled(has);
        m_backgroundY->setEnabled(has);
        m_backgroundShown->setEnabled(has);
        setSpin(m_backgroundX, m_page->number(FrPageBackground::LeftAttr, 0));
        setSpin(m_backgroundY, m_page->number(FrPageBackground::TopAttr, 0));
    }
    m_updating = false;
}

} // namespace fr
