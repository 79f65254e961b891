#include "report/designer/FrDesignDocument.h"

#include "report/designer/FrDesignCommands.h"
#include "report/designer/FrDesignGeometry.h"
#include "report/engine/FrReport.h"
#include "report/model/FrReader.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"
#include "report/render/FrPageBackground.h"

#include <algorithm>
#include <QSet>
#include <QUndoStack>
#include <cmath>

namespace fr {

namespace {

const QString kClipboardClass = QStringLiteral("OstrelObjects");
const QString kParents = QStringLiteral("Parents");
constexpr double kUnitsPerMm = FrDesignGeometry::UserUnitsPerMm;

// Puts source's class, attributes and children into target, whose address callers keep.
void replaceContents(FrComponent &target, const FrComponent &source)
{
    while (!target.attributes().isEmpty())
        target.removeAttr(target.attributes().constFirst().first);
    for (const auto &a : source.attributes())
        target.setAttr(a.first, a.second);
    while (target.childCount() > 0)
        target.takeChild(target.childCount() - 1);
    for (const FrComponent *c : source.children())
        target.appendChild(c->clone());
    target.setClassName(source.className());
}

void collectNames(const FrComponent *c, QSet<QString> &names)
{
    for (const FrComponent *ch : c->children()) {
        if (ch->className() != QLatin1String("item") && ch->hasAttr(QStringLiteral("Name")))
            names.insert(ch->name().toLower());
        collectNames(ch, names);
    }
}

QString namePrefix(const QString &className)
{
    QString p = className;
    if (p.startsWith(QLatin1String("Tfrx")))
        p = p.mid(4);
    if (p.endsWith(QLatin1String("View")))
        p.chop(4);
    return p.isEmpty() ? QStringLiteral("Object") : p;
}

bool isIdentifier(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar ch : name)
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('_'))
            return false;
    return true;
}

QList<FrComponent *> viewsOnly(const QList<FrComponent *> &list)
{
    QList<FrComponent *> out;
    for (FrComponent *c : list)
        if (c && c->isView())
            out.append(c);
    return out;
}

// Font, alignment and wrapping belong to texts; a line or shape in the same selection keeps
// its attributes as they are.
QList<FrComponent *> memosOnly(const QList<FrComponent *> &list)
{
    QList<FrComponent *> out;
    for (FrComponent *c : list)
        if (c && c->kind() == FrKind::Memo)
            out.append(c);
    return out;
}

// Sets (or replaces) one change in a list, so that every attribute appears once.
void upsert(QVector<FrAttrChange> &changes, FrComponent *c, const QString &name, const QString &value)
{
    for (FrAttrChange &ch : changes)
        if (ch.component == c && ch.name == name) {
            ch.hasNew = true;
            ch.newValue = value;
            return;
        }
    FrAttrChange ch;
    ch.component = c;
    ch.name = name;
    ch.hadOld = c->hasAttr(name);
    ch.oldValue = c->attr(name);
    ch.newValue = value;
    changes.append(ch);
}

// A number only where it differs from what the attribute already says (absent reads as def).
void upsertNumber(QVector<FrAttrChange> &changes, FrComponent *c, const QString &name, double value, double def = 0)
{
    if (std::abs(c->number(name, def) - value) < 1e-9)
        return;
    upsert(changes, c, name, formatNumber(value));
}

} // namespace

FrDesignDocument::FrDesignDocument(FrReport &report, QObject *parent)
    : QObject(parent), m_report(report), m_undo(new QUndoStack(this)), m_saved(report.root()->clone())
{
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

FrDesignDocument::~FrDesignDocument()
{
    // The stack is a child and dies after our members; clearing itself it would still signal
    // listeners that read the selection and the tree already gone.
    m_undo->blockSignals(true);
}

QList<FrComponent *> FrDesignDocument::pages() const
{
    return m_report.pages();
}

bool FrDesignDocument::isModified() const
{
    return !m_undo->isClean();
}

bool FrDesignDocument::save(const QString &path, QString *error)
{
    if (!m_report.save(path, error))
        return false;
    m_saved = m_report.root()->clone();
    ++m_saveGeneration;
    m_undo->setClean();
    return true;
}

void FrDesignDocument::revertToSaved()
{
    m_selection.clear();
    m_undo->clear();
    replaceContents(*m_report.root(), *m_saved);
    emit treeReplaced();
    emit selectionChanged();
    emit changed();
}

// ---- Selection

void FrDesignDocument::setSelection(const QList<FrComponent *> &components)
{
    QList<FrComponent *> list;
    for (FrComponent *c : components)
        if (c && !list.contains(c))
            list.append(c);
    // Not QList's ==: for two empty lists, one never allocated, Qt 6.4 passes a null pointer to
    // memcmp (undefined behaviour).
    if (list.size() == m_selection.size() && std::equal(list.cbegin(), list.cend(), m_selection.cbegin()))
        return;
    m_selection = list;
    emit selectionChanged();
}

void FrDesignDocument::toggleSelected(FrComponent *component)
{
    QList<FrComponent *> list = m_selection;
    if (!list.removeOne(component))
        list.append(component);
    setSelection(list);
}

bool FrDesignDocument::inTree(const FrComponent *c) const
{
    const FrComponent *p = c;
    while (p->parent())
        p = p->parent();
    return p == m_report.root();
}

void FrDesignDocument::pruneSelection()
{
    QList<FrComponent *> list;
    for (FrComponent *c : m_selection)
        if (inTree(c))
            list.append(c);
    setSelection(list);
}

void FrDesignDocument::notifyChanged()
{
    // An object just taken out of the tree must not stay selected while views redraw.
    pruneSelection();
    emit changed();
}

// ---- Edits

FrAttrChange FrDesignDocument::change(FrComponent *c, const QString &name, const QString &value)
{
    FrAttrChange ch;
    ch.component = c;
    ch.name = name;
    ch.hadOld = c->hasAttr(name);
    ch.oldValue = c->attr(name);
    ch.newValue = value;
    return ch;
}

void FrDesignDocument::push(const QString &text, QVector<FrAttrChange> changes, int mergeKey)
{
    QVector<FrAttrChange> real;
    for (const FrAttrChange &c : changes)
        if (c.hadOld != c.hasNew || c.oldValue != c.newValue)
            real.append(c);
    if (real.isEmpty())
        return;
    m_undo->push(new FrAttrCommand(this, text, std::move(real), mergeKey));
}

void FrDesignDocument::moveBy(const QList<FrComponent *> &objects, const QPointF &delta)
{
    if (delta.isNull())
        return;
    QVector<FrAttrChange> changes;
    for (FrComponent *c : viewsOnly(objects)) {
        upsertNumber(changes, c, QStringLiteral("Left"), c->left() + delta.x());
        upsertNumber(changes, c, QStringLiteral("Top"), c->top() + delta.y());
    }
    push(QStringLiteral("Перемещение"), changes, 0);
}

void FrDesignDocument::nudge(double dxMm, double dyMm)
{
    const QList<FrComponent *> objects = viewsOnly(m_selection);
    if (objects.isEmpty())
        return;
    QVector<FrAttrChange> changes;
    for (FrComponent *c : objects) {
        upsertNumber(changes, c, QStringLiteral("Left"), c->left() + dxMm * kUnitsPerMm);
        upsertNumber(changes, c, QStringLiteral("Top"), c->top() + dyMm * kUnitsPerMm);
    }
    // Arrow presses in a row are one step; any other step in between starts a new one.
    if (m_nudgeIndex != m_undo->index() || !m_nudgeKey)
        m_nudgeKey = newMergeKey();
    push(QStringLiteral("Сдвиг"), changes, m_nudgeKey);
    m_nudgeIndex = m_undo->index();
}

void FrDesignDocument::grow(double dwMm, double dhMm)
{
    const QList<FrComponent *> objects = viewsOnly(m_selection);
    if (objects.isEmpty())
        return;
    QVector<FrAttrChange> changes;
    for (FrComponent *c : objects) {
        const bool line = c->kind() == FrKind::Line;
        // A plain line keeps its direction: only its length changes.
        if (!(line && c->width() == 0))
            upsertNumber(changes, c, QStringLiteral("Width"), c->width() + dwMm * kUnitsPerMm);
        if (!(line && c->height() == 0))
            upsertNumber(changes, c, QStringLiteral("Height"), c->height() + dhMm * kUnitsPerMm);
    }
    if (m_nudgeIndex != m_undo->index() || !m_nudgeKey)
        m_nudgeKey = newMergeKey();
    push(QStringLiteral("Изменение размера"), changes, m_nudgeKey);
    m_nudgeIndex = m_undo->index();
}

void FrDesignDocument::setRect(FrComponent *object, const QRectF &rect)
{
    QVector<FrAttrChange> changes;
    upsertNumber(changes, object, QStringLiteral("Left"), rect.left());
    upsertNumber(changes, object, QStringLiteral("Top"), rect.top());
    upsertNumber(changes, object, QStringLiteral("Width"), rect.width());
    upsertNumber(changes, object, QStringLiteral("Height"), rect.height());
    push(QStringLiteral("Изменение размера"), changes, 0);
}

void FrDesignDocument::setEdgeMm(const QList<FrComponent *> &components, Edge edge, double mm, int mergeKey)
{
    static const char *names[] = {"Left", "Top", "Width", "Height"};
    const QString name = QLatin1String(names[edge]);
    QVector<FrAttrChange> changes;
    for (FrComponent *c : components) {
        // A band's place is its order; only its height is the user's.
        if (c->isBand() && edge != HeightEdge)
            continue;
        upsertNumber(changes, c, name, mm * kUnitsPerMm);
    }
    push(edge == LeftEdge || edge == TopEdge ? QStringLiteral("Перемещение") : QStringLiteral("Изменение размера"),
         changes, mergeKey);
}

void FrDesignDocument::setAttribute(const QList<FrComponent *> &components, const QString &name, const QString &value,
                                    const QString &undoText, int mergeKey)
{
    QVector<FrAttrChange> changes;
    for (FrComponent *c : components)
        changes.append(change(c, name, value));
    push(undoText, changes, mergeKey);
}

void FrDesignDocument::setText(FrComponent *memo, const QString &text, int mergeKey)
{
    const QString name = !memo->hasAttr(QStringLiteral("Text")) && memo->hasAttr(QStringLiteral("Memo.Text"))
                             ? QStringLiteral("Memo.Text") : QStringLiteral("Text");
    QVector<FrAttrChange> changes{change(memo, name, text)};
    // A text typed over a data field replaces the field.
    if (memo->hasAttr(QStringLiteral("DataField"))) {
        FrAttrChange ch = change(memo, QStringLiteral("DataField"), QString());
        ch.hasNew = false;
        changes.append(ch);
    }
    push(QStringLiteral("Текст"), changes, mergeKey);
}

void FrDesignDocument::ownFont(FrComponent *c, QVector<FrAttrChange> &changes)
{
    if (!c->flag(QStringLiteral("ParentFont"), true))
        return;
    const FrFont f = c->font();
    upsert(changes, c, QStringLiteral("Font.Charset"), QString::number(f.charset));
    upsert(changes, c, QStringLiteral("Font.Color"), QString::number(colorToDelphi(f.color)));
    upsert(changes, c, QStringLiteral("Font.Height"), QString::number(-f.height));
    upsert(changes, c, QStringLiteral("Font.Name"), f.name);
    upsert(changes, c, QStringLiteral("Font.Style"), QString::number(f.style));
    upsert(changes, c, QStringLiteral("ParentFont"), QStringLiteral("False"));
}

void FrDesignDocument::setFontName(const QList<FrComponent *> &objects, const QString &name)
{
    QVector<FrAttrChange> changes;
    for (FrComponent *c : memosOnly(objects)) {
        if (c->fontName() == name && !c->flag(QStringLiteral("ParentFont"), true))
            continue;
        ownFont(c, changes);
        upsert(changes, c, QStringLiteral("Font.Name"), name);
    }
    push(QStringLiteral("Шрифт"), changes, 0);
}

void FrDesignDocument::setFontSize(const QList<FrComponent *> &objects, double points, int mergeKey)
{
    const int height = int(std::lround(points * 96.0 / 72.0));
    QVector<FrAttrChange> changes;
    for (FrComponent *c : memosOnly(objects)) {
        if (c->font().height == height && !c->flag(QStringLiteral("ParentFont"), true))
            continue;
        ownFont(c, changes);
        upsert(changes, c, QStringLiteral("Font.Height"), QString::number(-height));
    }
    push(QStringLiteral("Размер шрифта"), changes, mergeKey);
}

void FrDesignDocument::setFontStyle(const QList<FrComponent *> &objects, int styleBit, bool on)
{
    QVector<FrAttrChange> changes;
    for (FrComponent *c : memosOnly(objects)) {
        const int style = c->font().style;
        const int next = on ? (style | styleBit) : (style & ~styleBit);
        if (next == style && !c->flag(QStringLiteral("ParentFont"), true))
            continue;
        ownFont(c, changes);
        upsert(changes, c, QStringLiteral("Font.Style"), QString::number(next));
    }
    push(QStringLiteral("Начертание шрифта"), changes, 0);
}

void FrDesignDocument::setFrameSide(const QList<FrComponent *> &objects, int sideBit, bool on)
{
    QVector<FrAttrChange> changes;
    for (FrComponent *c : viewsOnly(objects)) {
        const int typ = c->frame().typ;
        const int next = on ? (typ | sideBit) : (typ & ~sideBit);
        if (next != typ)
            upsert(changes, c, QStringLiteral("Frame.Typ"), QString::number(next));
    }
    push(QStringLiteral("Рамка"), changes, 0);
}

void FrDesignDocument::setFrameWidth(const QList<FrComponent *> &objects, double units, int mergeKey)
{
    QVector<FrAttrChange> changes;
    for (FrComponent *c : viewsOnly(objects))
        upsertNumber(changes, c, QStringLiteral("Frame.Width"), units, 1);
    push(QStringLiteral("Толщина линии"), changes, mergeKey);
}

bool FrDesignDocument::rename(FrComponent *component, const QString &name, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (name == component->name())
        return true;
    if (!isIdentifier(name))
        return fail(QStringLiteral("Имя «%1» недопустимо: оно должно начинаться с буквы и состоять из букв, цифр и знака подчёркивания.").arg(name));
    QSet<QString> names;
    collectNames(m_report.root(), names);
    if (names.contains(name.toLower()) && name.compare(component->name(), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("Имя «%1» уже занято другим объектом.").arg(name));
    push(QStringLiteral("Имя"), {change(component, QStringLiteral("Name"), name)}, 0);
    return true;
}

QString FrDesignDocument::uniqueName(const QString &prefix) const
{
    QSet<QString> names;
    collectNames(m_report.root(), names);
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!names.contains(candidate.toLower()))
            return candidate;
    }
}

FrComponent *FrDesignDocument::addObject(ObjectType type, FrComponent *container, const QRectF &rect)
{
    if (!container || !(container->isBand() || container->isPage()))
        return nullptr;
    static const char *classes[] = {"TfrxMemoView", "TfrxLineView", "TfrxShapeView"};
    auto c = std::make_unique<FrComponent>(QLatin1String(classes[type]));
    c->setName(uniqueName(namePrefix(c->className())));
    QRectF r = rect;
    if (type == LineObject) {
        // A plain line runs along its longer side.
        if (std::abs(r.width()) >= std::abs(r.height()))
            r.setHeight(0);
        else
            r.setWidth(0);
    }
    c->setNumber(QStringLiteral("Left"), r.left());
    c->setNumber(QStringLiteral("Top"), r.top());
    c->setNumber(QStringLiteral("Width"), r.width());
    c->setNumber(QStringLiteral("Height"), r.height());
    if (type == TextObject)
        c->setText(QString());
    FrComponent *raw = c.get();
    std::vector<FrTreeCommand::Entry> entries(1);
    entries[0].parent = container;
    entries[0].component = raw;
    entries[0].owned = std::move(c);
    static const char *texts[] = {"Добавление текста", "Добавление линии", "Добавление прямоугольника"};
    m_undo->push(new FrTreeCommand(this, QString::fromUtf8(texts[type]), FrTreeCommand::Insert, std::move(entries)));
    setSelection({raw});
    return raw;
}

void FrDesignDocument::remove(const QList<FrComponent *> &objects)
{
    std::vector<FrTreeCommand::Entry> entries;
    for (FrComponent *c : objects) {
        if (!c || !c->parent() || !(c->isView() || c->isBand()) || !inTree(c))
            continue;
        // An object inside a band that goes too is taken with it.
        bool covered = false;
        for (FrComponent *p = c->parent(); p; p = p->parent())
            covered = covered || objects.contains(p);
        if (covered)
            continue;
        FrTreeCommand::Entry e;
        e.parent = c->parent();
        e.component = c;
        entries.push_back(std::move(e));
    }
    if (entries.empty())
        return;
    m_undo->push(new FrTreeCommand(this, QStringLiteral("Удаление"), FrTreeCommand::Remove, std::move(entries)));
}

QByteArray FrDesignDocument::copy(const QList<FrComponent *> &objects) const
{
    FrComponent wrapper(kClipboardClass);
    QStringList parents;
    for (FrComponent *c : viewsOnly(objects)) {
        wrapper.appendChild(c->clone());
        parents << (c->parent() ? c->parent()->name() : QString());
    }
    if (wrapper.childCount() == 0)
        return {};
    wrapper.setAttr(kParents, parents.join(QLatin1Char('\n')));
    return FrWriter::write(wrapper);
}

bool FrDesignDocument::isClipboardData(const QByteArray &data)
{
    FrReader reader;
    const std::unique_ptr<FrComponent> root = reader.read(data);
    return root && root->className() == kClipboardClass && root->childCount() > 0;
}

QList<FrComponent *> FrDesignDocument::paste(const QByteArray &data, FrComponent *page)
{
    if (!page || !page->isPage())
        return {};
    FrReader reader;
    std::unique_ptr<FrComponent> root = reader.read(data);
    if (!root || root->className() != kClipboardClass)
        return {};
    const QStringList parents = root->attr(kParents).split(QLatin1Char('\n'));
    std::vector<FrTreeCommand::Entry> entries;
    QList<FrComponent *> pasted;
    QSet<QString> names;
    collectNames(m_report.root(), names);
    for (int i = 0; root->childCount() > 0; ++i) {
        std::unique_ptr<FrComponent> c = root->takeChild(0);
        if (!c->isView())
            continue;
        FrComponent *target = page;
        const QString parentName = parents.value(i);
        for (FrComponent *band : FrDesignGeometry::bandsOf(page))
            if (!parentName.isEmpty() && band->name() == parentName)
                target = band;
        if (c->name().isEmpty() || names.contains(c->name().toLower())) {
            const QString prefix = namePrefix(c->className());
            for (int n = 1;; ++n)
                if (!names.contains((prefix + QString::number(n)).toLower())) {
                    c->setName(prefix + QString::number(n));
                    break;
                }
        }
        names.insert(c->name().toLower());
        FrTreeCommand::Entry e;
        e.parent = target;
        e.component = c.get();
        e.owned = std::move(c);
        pasted.append(e.component);
        entries.push_back(std::move(e));
    }
    if (entries.empty())
        return {};
    // A copy that would lie exactly on an object of its kind goes down and right, so it is seen.
    auto coincides = [&](double shift) {
        for (const FrTreeCommand::Entry &e : entries)
            for (const FrComponent *o : e.parent->children())
                if (o->className() == e.component->className() && std::abs(o->left() - e.component->left() - shift) < 0.01
                    && std::abs(o->top() - e.component->top() - shift) < 0.01)
                    return true;
        return false;
    };
    double shift = 0;
    while (coincides(shift) && shift < 50 * kUnitsPerMm)
        shift += 2 * kUnitsPerMm;
    if (shift > 0)
        for (const FrTreeCommand::Entry &e : entries) {
            e.component->setNumber(QStringLiteral("Left"), e.component->left() + shift);
            e.component->setNumber(QStringLiteral("Top"), e.component->top() + shift);
        }
    m_undo->push(new FrTreeCommand(this, QStringLiteral("Вставка"), FrTreeCommand::Insert, std::move(entries)));
    setSelection(pasted);
    return pasted;
}

// ---- Page

FrComponent *FrDesignDocument::addPage()
{
    auto page = std::make_unique<FrComponent>(QStringLiteral("TfrxReportPage"));
    page->setName(uniqueName(QStringLiteral("Page")));
    page->setNumber(QStringLiteral("PaperWidth"), 210);
    page->setNumber(QStringLiteral("PaperHeight"), 297);
    page->setAttr(QStringLiteral("PaperSize"), QStringLiteral("9"));
    for (const char *m : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
        page->setNumber(QLatin1String(m), 10);
    FrComponent *raw = page.get();
    std::vector<FrTreeCommand::Entry> entries(1);
    entries[0].parent = m_report.root();
    entries[0].component = raw;
    entries[0].owned = std::move(page);
    m_undo->push(new FrTreeCommand(this, QStringLiteral("Новая страница"), FrTreeCommand::Insert, std::move(entries)));
    return raw;
}

void FrDesignDocument::setPaper(FrComponent *page, double widthMm, double heightMm, int sizeCode)
{
    QVector<FrAttrChange> changes;
    upsertNumber(changes, page, QStringLiteral("PaperWidth"), widthMm, 210);
    upsertNumber(changes, page, QStringLiteral("PaperHeight"), heightMm, 297);
    if (page->integer(QStringLiteral("PaperSize"), 9) != sizeCode)
        upsert(changes, page, QStringLiteral("PaperSize"), QString::number(sizeCode));
    push(QStringLiteral("Размер бумаги"), changes, 0);
}

void FrDesignDocument::setLandscape(FrComponent *page, bool landscape)
{
    if (page->landscape() == landscape)
        return;
    QVector<FrAttrChange> changes;
    upsert(changes, page, QStringLiteral("Orientation"), landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    // The format keeps the sides as the sheet lies.
    upsertNumber(changes, page, QStringLiteral("PaperWidth"), page->paperHeight(), 210);
    upsertNumber(changes, page, QStringLiteral("PaperHeight"), page->paperWidth(), 297);
    push(QStringLiteral("Ориентация"), changes, 0);
}

void FrDesignDocument::setMargin(FrComponent *page, Edge edge, double mm, int mergeKey)
{
    static const char *names[] = {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"};
    QVector<FrAttrChange> changes;
    upsertNumber(changes, page, QLatin1String(names[edge]), mm, 10);
    push(QStringLiteral("Поля страницы"), changes, mergeKey);
}

void FrDesignDocument::setBackground(FrComponent *page, const QByteArray &imageFile)
{
    if (imageFile.isEmpty())
        return;
    push(QStringLiteral("Подложка"),
         {change(page, FrPageBackground::ImageAttr, QString::fromLatin1(imageFile.toBase64()))}, 0);
}

void FrDesignDocument::clearBackground(FrComponent *page)
{
    QVector<FrAttrChange> changes;
    for (const QLatin1String name : {FrPageBackground::ImageAttr, FrPageBackground::LeftAttr, FrPageBackground::TopAttr})
        if (page->hasAttr(name)) {
            FrAttrChange ch = change(page, name, QString());
            ch.hasNew = false;
            changes.append(ch);
        }
    push(QStringLiteral("Удаление подложки"), changes, 0);
}

void FrDesignDocument::setBackgroundOffset(FrComponent *page, double xMm, double yMm, int mergeKey)
{
    QVector<FrAttrChange> changes;
    upsertNumber(changes, page, FrPageBackground::LeftAttr, xMm);
    upsertNumber(changes, page, FrPageBackground::TopAttr, yMm);
    push(QStringLiteral("Сдвиг подложки"), changes, mergeKey);
}

bool FrDesignDocument::preparePreview()
{
    // The engine lays the page's scan under the objects itself, marked as not printed.
    return m_report.prepare(true);
}

} // namespace fr
