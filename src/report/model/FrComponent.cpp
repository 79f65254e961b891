/*
 * Gives a template element its behaviour: it sorts the element by class name, reads and writes its
 * string attributes as typed values, and keeps its children. The class name is looked up in one
 * static table, and the kind, band type and data level found there steer the later branches.
 * Attributes stay stored as strings in their order; typed getters parse them on every call and
 * fall back to a default, and typed setters format back into the same list. Inherited fonts are
 * found by climbing the parent links that insertChild sets and takeChild clears, so they depend on
 * the element already sitting in its tree.
 */
#include "report/model/FrComponent.h"

#include "report/model/FrValues.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace fr {

namespace {

// What one class name maps to. The level is the nesting depth of a data band, 1 to 6, and 0 in
// every other row.
struct ClassInfo {
    FrKind kind;
    FrBandType band;
    int level;
};

const QHash<QString, ClassInfo> &classTable()
{
    // Built on the first call and only read afterwards, so all components share one table.
    static const QHash<QString, ClassInfo> table = {
        {QStringLiteral("TfrxReportPage"), {FrKind::ReportPage, FrBandType::None, 0}},
        // Dot-matrix pages print like ordinary ones.
        {QStringLiteral("TfrxDotMatrixReportPage"), {FrKind::ReportPage, FrBandType::None, 0}},
        {QStringLiteral("TfrxDMPPage"), {FrKind::ReportPage, FrBandType::None, 0}},
        {QStringLiteral("TfrxDataPage"), {FrKind::DataPage, FrBandType::None, 0}},
        {QStringLiteral("TfrxDialogPage"), {FrKind::DialogPage, FrBandType::None, 0}},
        {QStringLiteral("TfrxReportTitle"), {FrKind::Band, FrBandType::ReportTitle, 0}},
        {QStringLiteral("TfrxReportSummary"), {FrKind::Band, FrBandType::ReportSummary, 0}},
        {QStringLiteral("TfrxPageHeader"), {FrKind::Band, FrBandType::PageHeader, 0}},
        {QStringLiteral("TfrxPageFooter"), {FrKind::Band, FrBandType::PageFooter, 0}},
        {QStringLiteral("TfrxColumnHeader"), {FrKind::Band, FrBandType::ColumnHeader, 0}},
        {QStringLiteral("TfrxColumnFooter"), {FrKind::Band, FrBandType::ColumnFooter, 0}},
        {QStringLiteral("TfrxMasterData"), {FrKind::Band, FrBandType::Data, 1}},
        {QStringLiteral("TfrxDetailData"), {FrKind::Band, FrBandType::Data, 2}},
        {QStringLiteral("TfrxSubdetailData"), {FrKind::Band, FrBandType::Data, 3}},
        {QStringLiteral("TfrxDataBand4"), {FrKind::Band, FrBandType::Data, 4}},
        {QStringLiteral("TfrxDataBand5"), {FrKind::Band, FrBandType::Data, 5}},
        {QStringLiteral("TfrxDataBand6"), {FrKind::Band, FrBandType::Data, 6}},
        {QStringLiteral("TfrxHeader"), {FrKind::Band, FrBandType::Header, 0}},
        {QStringLiteral("TfrxFooter"), {FrKind::Band, FrBandType::Footer, 0}},
        {QStringLiteral("TfrxGroupHeader"), {FrKind::Band, FrBandType::GroupHeader, 0}},
        {QStringLiteral("TfrxGroupFooter"), {FrKind::Band, FrBandType::GroupFooter, 0}},
        {QStringLiteral("TfrxChild"), {FrKind::Band, FrBandType::Child, 0}},
        {QStringLiteral("TfrxOverlay"), {FrKind::Band, FrBandType::Overlay, 0}},
        {QStringLiteral("TfrxMemoView"), {FrKind::Memo, FrBandType::None, 0}},
        {QStringLiteral("TfrxSysMemoView"), {FrKind::Memo, FrBandType::None, 0}},
        {QStringLiteral("TfrxDMPMemoView"), {FrKind::Memo, FrBandType::None, 0}},
        {QStringLiteral("TfrxDMPCommand"), {FrKind::OtherView, FrBandType::None, 0}},
        {QStringLiteral("TfrxLineView"), {FrKind::Line, FrBandType::None, 0}},
        {QStringLiteral("TfrxDMPLineView"), {FrKind::Line, FrBandType::None, 0}},
        {QStringLiteral("TfrxShapeView"), {FrKind::Shape, FrBandType::None, 0}},
        {QStringLiteral("TfrxPictureView"), {FrKind::Picture, FrBandType::None, 0}},
        {QStringLiteral("TfrxSubreport"), {FrKind::Subreport, FrBandType::None, 0}},
        {QStringLiteral("TfrxRichView"), {FrKind::Rich, FrBandType::None, 0}},
        {QStringLiteral("TfrxBarCodeView"), {FrKind::BarCode, FrBandType::None, 0}},
        {QStringLiteral("TfrxBarcode2DView"), {FrKind::BarCode, FrBandType::None, 0}},
        {QStringLiteral("TfrxCheckBoxView"), {FrKind::CheckBox, FrBandType::None, 0}},
        // Tables (FR 6+) are views though their class name says otherwise.
        {QStringLiteral("TfrxTableObject"), {FrKind::OtherView, FrBandType::None, 0}},
    };
    return table;
}

const QStringList &fontStyleNames()
{
    static const QStringList n = {QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
                                  QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")};
    return n;
}

const QStringList &frameTypNames()
{
    static const QStringList n = {QStringLiteral("ftLeft"), QStringLiteral("ftRight"),
                                  QStringLiteral("ftTop"), QStringLiteral("ftBottom")};
    return n;
}

} // namespace

FrComponent::FrComponent(const QString &className)
    : m_className(className)
{
    classify();
}

FrComponent::~FrComponent()
{
    // Children are owned through raw pointers, and each destructor does the same for its own, so
    // the whole subtree goes. A child taken out with takeChild is no longer in the list and
    // survives.
    qDeleteAll(m_children);
}

void FrComponent::classify()
{
    const auto &t = classTable();
    // The match is exact and case-sensitive: "tfrxmemoview" misses the table, fails the prefix
    // test below as well and ends up as Other.
    auto it = t.constFind(m_className);
    if (it != t.constEnd()) {
        m_kind = it->kind;
        m_bandType = it->band;
        m_dataLevel = it->level;
    } else {
        // Custom views (TfrxGradientView, TfrxChartView ...) are kept and drawn as nothing.
        m_kind = (m_className.startsWith(QLatin1String("Tfrx")) && m_className.endsWith(QLatin1String("View")))
                     ? FrKind::OtherView : FrKind::Other;
        m_bandType = FrBandType::None;
        m_dataLevel = 0;
    }
}

void FrComponent::setClassName(const QString &name)
{
    // The kind follows from the new name alone, so an OtherView given by insertChild to an unknown
    // class is dropped here. Attributes and children stay as they are.
    m_className = name;
    classify();
}

bool FrComponent::isView() const
{
    // Other falls to the default branch: an element of unknown class counts as a view only once
    // its kind has become OtherView.
    switch (m_kind) {
    case FrKind::Memo: case FrKind::Line: case FrKind::Shape: case FrKind::Picture:
    case FrKind::Subreport: case FrKind::Rich: case FrKind::BarCode: case FrKind::OtherView:
    case FrKind::CheckBox:
        return true;
    default:
        return false;
    }
}

QString FrComponent::unsupportedMessage() const
{
    // The tests run from the special to the general. Kinds other than Rich and OtherView leave
    // with an empty string, as do two OtherView classes named here; "Cross" is looked for before
    // "Chart", and the last branch takes whatever remains.
    QString what;
    if (m_kind == FrKind::Rich)
        what = QStringLiteral("тексты RTF");
    else if (m_kind != FrKind::OtherView || m_className == QLatin1String("TfrxGradientView")
             || m_className == QLatin1String("TfrxDMPCommand"))
        return QString();
    else if (m_className.contains(QLatin1String("Cross")))
        what = QStringLiteral("кросс-таблицы");
    else if (m_className.contains(QLatin1String("Chart")))
        what = QStringLiteral("диаграммы");
    else if (m_className == QLatin1String("TfrxTableObject"))
        what = QStringLiteral("таблицы");
    else
        what = QStringLiteral("объекты этого класса");
    // One arg() call with three strings fills all places in a single pass, so a "%2" inside an
    // object's name is not mistaken for a placeholder.
    return QStringLiteral("«%1» (%2): %3 не поддерживаются и не печатаются").arg(name(), m_className, what);
}

std::unique_ptr<FrComponent> FrComponent::clone() const
{
    // Attributes are copied before the clone is handed to its parent, because insertChild reads
    // them to decide whether an unknown class is an object. Nested children thus regain their
    // kind, while the root of the copy has only what its class name gives until it is inserted
    // somewhere.
    auto c = std::make_unique<FrComponent>(m_className);
    c->m_attrs = m_attrs;
    for (const FrComponent *ch : m_children)
        c->appendChild(ch->clone());
    return c;
}

bool FrComponent::sameAs(const FrComponent &o) const
{
    // Attributes are compared as ordered lists of strings: the same pairs in another order, or "1"
    // against "1.0", count as a difference. Comparing the child counts first keeps the index in
    // the loop below within both lists.
    if (m_className != o.m_className || m_attrs != o.m_attrs || m_children.size() != o.m_children.size())
        return false;
    for (int i = 0; i < m_children.size(); ++i)
        if (!m_children[i]->sameAs(*o.m_children[i]))
            return false;
    return true;
}

int FrComponent::indexOfAttr(const QString &name) const
{
    // The exact spelling is tried over the whole list first, so a name that differs only in case
    // cannot hide it. Among equal names the first one wins.
    for (int i = 0; i < m_attrs.size(); ++i)
        if (m_attrs[i].first == name)
            return i;
    // The format's own reader ignores the case of names; the oldest files write Memo.text.
    // Case folds letter for letter, so only names of the same length can match.
    for (int i = 0; i < m_attrs.size(); ++i)
        if (m_attrs[i].first.size() == name.size() && m_attrs[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString FrComponent::attr(const QString &name, const QString &def) const
{
    const int i = indexOfAttr(name);
    // The default stands for a missing attribute only; one that is present but empty returns the
    // empty string.
    return i < 0 ? def : m_attrs[i].second;
}

void FrComponent::setAttr(const QString &name, const QString &value)
{
    // Because the search may match in another case, an existing "Memo.text" keeps its spelling and
    // place when "Memo.Text" is set, and only its value changes.
    const int i = indexOfAttr(name);
    if (i < 0)
        m_attrs.append({name, value});
    else
        m_attrs[i].second = value;
}

void FrComponent::removeAttr(const QString &name)
{
    const int i = indexOfAttr(name);
    if (i >= 0)
        m_attrs.remove(i);
}

double FrComponent::number(const QString &name, double def) const
{
    const int i = indexOfAttr(name);
    if (i < 0)
        return def;
    bool ok = false;
    const double v = parseNumber(m_attrs[i].second, &ok);
    // A value that does not parse is treated like a missing attribute, so callers cannot tell the
    // two apart.
    return ok ? v : def;
}

void FrComponent::setNumber(const QString &name, double value)
{
    setAttr(name, formatNumber(value));
}

int FrComponent::integer(const QString &name, int def) const
{
    const int i = indexOfAttr(name);
    if (i < 0)
        return def;
    bool ok = false;
    const double v = parseNumber(m_attrs[i].second, &ok);
    // NaN would pass through the clamp below unchanged, and converting it to int is undefined, so
    // it has to be caught here.
    if (!ok || std::isnan(v))
        return def;
    // The clamp happens in double, before the cast, since casting a value outside int is
    // undefined. 3000000000 becomes 2147483647, and 2.5 rounds away from zero to 3.
    return int(std::clamp(std::round(v), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

bool FrComponent::flag(const QString &name, bool def) const
{
    const int i = indexOfAttr(name);
    return i < 0 ? def : parseBool(m_attrs[i].second, def);
}

void FrComponent::setFlag(const QString &name, bool value)
{
    setAttr(name, formatBool(value));
}

FrComponent *FrComponent::appendChild(std::unique_ptr<FrComponent> c)
{
    return insertChild(m_children.size(), std::move(c));
}

FrComponent *FrComponent::insertChild(int index, std::unique_ptr<FrComponent> c)
{
    // From here the child belongs to m_children, and the returned pointer is only a view of it.
    // The argument must not be null, as it is used at once.
    FrComponent *raw = c.release();
    // The check that follows reads the child's attributes and this element's kind, so Name and
    // Width or Height must be set before insertion; adding them later leaves the kind as it was.
    raw->m_parent = this;
    // A named, sized element on a band or page is an object, also of a class we do not know (a
    // third-party QR code): kept and reported as not printed rather than skipped without a word.
    if (raw->m_kind == FrKind::Other && (isBand() || isPage()) && raw->hasAttr(QStringLiteral("Name"))
        && (raw->hasAttr(QStringLiteral("Width")) || raw->hasAttr(QStringLiteral("Height"))))
        raw->m_kind = FrKind::OtherView;
    // An index out of range is clamped: -1 inserts at the front, anything past the end appends.
    m_children.insert(qBound(0, index, int(m_children.size())), raw);
    return raw;
}

std::unique_ptr<FrComponent> FrComponent::takeChild(int index)
{
    // Unlike insertChild this does not clamp, so the index must lie within 0 and childCount() - 1.
    // The caller becomes the owner, and a kind changed on insertion stays changed.
    FrComponent *raw = m_children.takeAt(index);
    raw->m_parent = nullptr;
    return std::unique_ptr<FrComponent>(raw);
}

FrComponent *FrComponent::childByClass(const QString &className) const
{
    for (FrComponent *c : m_children)
        if (c->m_className == className)
            return c;
    return nullptr;
}

FrComponent *FrComponent::find(const QString &name) const
{
    for (FrComponent *c : m_children) {
        // An element is tested before its descendants, and those before its next sibling. An
        // "item" element never matches itself, but its children are still searched. An empty name
        // matches the first other element that has no Name.
        if (c->attr(QStringLiteral("Name")) == name && c->m_className != QLatin1String("item"))
            return c;
        if (FrComponent *d = c->find(name))
            return d;
    }
    return nullptr;
}

FrComponent *FrComponent::band() const
{
    // The climb starts at the parent, so a band never returns itself. isPage() holds for report
    // pages only: an object directly on a dialog page gets null here, although page() finds the
    // dialog.
    for (FrComponent *p = m_parent; p; p = p->m_parent)
        if (p->isBand() || p->isPage())
            return p;
    return nullptr;
}

FrComponent *FrComponent::page() const
{
    for (FrComponent *p = m_parent; p; p = p->m_parent)
        if (p->m_kind == FrKind::ReportPage || p->m_kind == FrKind::DialogPage || p->m_kind == FrKind::DataPage)
            return p;
    return nullptr;
}

QString FrComponent::text() const
{
    // Presence decides, not content: an empty Text still wins over a filled Memo.Text.
    const int i = indexOfAttr(QStringLiteral("Text"));
    if (i >= 0)
        return m_attrs[i].second;
    return attr(QStringLiteral("Memo.Text"));
}

void FrComponent::setText(const QString &text)
{
    // The text goes back under the name the element already uses. Adding Text beside an old
    // Memo.Text would leave two texts in the file, with the stale one hidden by text().
    if (!hasAttr(QStringLiteral("Text")) && hasAttr(QStringLiteral("Memo.Text")))
        setAttr(QStringLiteral("Memo.Text"), text);
    else
        setAttr(QStringLiteral("Text"), text);
}

FrFont FrComponent::font() const
{
    const bool hasParentFont = m_kind != FrKind::ReportPage && m_kind != FrKind::DialogPage;
    // A missing ParentFont counts as true, so an element's own Font attributes are ignored while a
    // band or page stands above it. The call repeats upwards, memo to band to page, and ends at a
    // page or where nothing encloses the element; then the own attributes are read.
    if (hasParentFont && flag(QStringLiteral("ParentFont"), true)) {
        if (FrComponent *p = band())
            return p->font();
    }
    FrFont f;
    // Windows names a face in at most 31 characters; a damaged name of megabytes would be
    // matched against every installed font for every object.
    f.name = attr(QStringLiteral("Font.Name"), f.name).left(64);
    // Font.Height takes precedence when both it and Font.Size are present. Its sign is dropped, so
    // -13 and 13 give the same height.
    if (hasAttr(QStringLiteral("Font.Height"))) {
        // No sheet holds a taller letter; the bound also spares abs() of the smallest int.
        f.height = int(std::min<qint64>(std::abs(qint64(integer(QStringLiteral("Font.Height"), -13))), 10000));
    } else if (hasAttr(QStringLiteral("Font.Size"))) {
        // Points become pixels at 96 per inch: 10 * 96 / 72 = 13.33, rounded to 13.
        f.height = int(std::lround(number(QStringLiteral("Font.Size"), 10) * 96.0 / 72.0));
    }
    if (hasAttr(QStringLiteral("Font.Style")))
        f.style = parseSet(attr(QStringLiteral("Font.Style")), fontStyleNames());
    // Read as a double and not through integer(), whose clamp would alter a colour stored as an
    // unsigned value above 2147483647.
    if (hasAttr(QStringLiteral("Font.Color")))
        f.color = colorFromDelphi(qint64(number(QStringLiteral("Font.Color"))));
    f.charset = integer(QStringLiteral("Font.Charset"), 1);
    return f;
}

void FrComponent::setFont(const FrFont &f)
{
    setAttr(QStringLiteral("Font.Charset"), QString::number(f.charset));
    setAttr(QStringLiteral("Font.Color"), QString::number(colorToDelphi(f.color)));
    // Negative as in Windows fonts, where the minus sign marks an em height; font() takes the
    // absolute value when reading it back.
    setAttr(QStringLiteral("Font.Height"), QString::number(-f.height));
    // font() would ignore a remaining Font.Size in favour of the height, and the file would hold
    // two sizes that disagree.
    removeAttr(QStringLiteral("Font.Size"));
    setAttr(QStringLiteral("Font.Name"), f.name);
    setAttr(QStringLiteral("Font.Style"), QString::number(f.style));
    // Without this the attributes just written would have no effect under a band or page, since
    // font() takes a missing flag as true. A report page never inherits, so it gets no such
    // attribute.
    if (m_kind != FrKind::ReportPage)
        setFlag(QStringLiteral("ParentFont"), false);
}

double FrComponent::fontSize() const
{
    // An own Font.Size is returned as written, because the way through font() rounds to whole
    // pixels: 9.2 points would become 12.27, then 12.
    if (!flag(QStringLiteral("ParentFont"), true) || m_kind == FrKind::ReportPage) {
        if (!hasAttr(QStringLiteral("Font.Height")) && hasAttr(QStringLiteral("Font.Size")))
            return number(QStringLiteral("Font.Size"), 10);
    }
    // As the Windows engine reports it: the em height in points, rounded; a height of 0 stays 0
    // (the layout tab writes an emptied size cell as 0 and shows it back).
    const FrFont f = font();
    return f.height > 0 ? f.points() : 0.0;
}

void FrComponent::setFontSize(double points)
{
    // Starts from the effective font, so an inherited name, style and colour are copied into this
    // element, and setFont then cuts it off from later changes to the parent's font.
    FrFont f = font();
    f.height = int(std::lround(points * 96.0 / 72.0));
    setFont(f);
}

void FrComponent::setFontName(const QString &name)
{
    // Detaches the element from its parent's font in the same way as setFontSize.
    FrFont f = font();
    f.name = name;
    setFont(f);
}

FrFrame FrComponent::frame() const
{
    FrFrame fr;
    fr.typ = parseSet(attr(QStringLiteral("Frame.Typ"), QStringLiteral("0")), frameTypNames());
    FrFrameLine base;
    base.width = number(QStringLiteral("Frame.Width"), 1);
    base.color = colorFromDelphi(qint64(number(QStringLiteral("Frame.Color"), 0)));
    base.style = parseLineStyle(attr(QStringLiteral("Frame.Style"), QStringLiteral("fsSolid")));
    // Sides and names are paired by index, so both arrays must keep the same order.
    FrFrameLine *sides[] = {&fr.left, &fr.right, &fr.top, &fr.bottom};
    const char *names[] = {"LeftLine", "RightLine", "TopLine", "BottomLine"};
    // Each side starts as a copy of the common line and then takes its own overrides: with
    // Frame.Width 2 and Frame.LeftLine.Width 5 the left line is 5 wide and the others 2. The loop
    // does not look at fr.typ, so lines are filled in even for sides it does not name.
    for (int i = 0; i < 4; ++i) {
        *sides[i] = base;
        const QString prefix = QStringLiteral("Frame.") + QLatin1String(names[i]) + QLatin1Char('.');
        if (hasAttr(prefix + QLatin1String("Width")))
            sides[i]->width = number(prefix + QLatin1String("Width"), base.width);
        if (hasAttr(prefix + QLatin1String("Color")))
            sides[i]->color = colorFromDelphi(qint64(number(prefix + QLatin1String("Color"))));
        if (hasAttr(prefix + QLatin1String("Style")))
            sides[i]->style = parseLineStyle(attr(prefix + QLatin1String("Style")));
    }
    fr.dropShadow = flag(QStringLiteral("Frame.DropShadow"), false);
    fr.shadowWidth = number(QStringLiteral("Frame.ShadowWidth"), 4);
    fr.shadowColor = colorFromDelphi(qint64(number(QStringLiteral("Frame.ShadowColor"), 0)));
    return fr;
}

FrFill FrComponent::fill() const
{
    FrFill f;
    // A missing FillType, or one not tested below, is handled as a brush.
    const QString type = attr(QStringLiteral("FillType"), QStringLiteral("ftBrush"));
    if (type == QLatin1String("ftGradient")) {
        f.gradient = true;
        f.start = colorFromDelphi(qint64(number(QStringLiteral("Fill.StartColor"), 16777215)));
        f.end = colorFromDelphi(qint64(number(QStringLiteral("Fill.EndColor"), 0)));
        f.gradientStyle = attr(QStringLiteral("Fill.GradientStyle")) == QLatin1String("gsVertical") ? 1 : 0;
        return f;
    }
    // A glass fill is reduced to its plain background colour.
    if (type == QLatin1String("ftGlass")) {
        f.back = colorFromDelphi(qint64(number(QStringLiteral("Fill.Color"), ColorNone)));
        return f;
    }
    // Fill.BackColor takes precedence over the plain Color attribute. For a line, Color is not
    // read as a background, and f.back keeps its initial value.
    if (hasAttr(QStringLiteral("Fill.BackColor")))
        f.back = colorFromDelphi(qint64(number(QStringLiteral("Fill.BackColor"), ColorNone)));
    else if (m_kind != FrKind::Line)
        f.back = colorFromDelphi(qint64(number(QStringLiteral("Color"), ColorNone)));
    // Comes last so that a clear brush overrides whichever colour was read above.
    if (attr(QStringLiteral("Fill.Style")) == QLatin1String("bsClear"))
        f.back = Qt::transparent;
    return f;
}

} // namespace fr
