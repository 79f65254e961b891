/*
 * Keeps a report template as a component tree, loads and saves it, and starts its preparation and
 * export. Both ways of loading meet in loadData(), which parses the bytes, brings older forms to
 * the current one and, for an inherited template, has a second FrReport load the parent before the
 * changes are laid over it. The accessors read the tree in m_root on demand, so edits show at
 * once. prepare() lends the report to an engine for one run, and the exports write whatever pages
 * m_pages holds at that moment.
 */
#include "report/engine/FrReport.h"

#include "report/engine/FrDataSet.h"
#include "report/engine/FrEngine.h"
#include "report/model/FrGzip.h"
#include "report/model/FrPropData.h"
#include "report/model/FrReader.h"
#include "report/model/FrValues.h"
#include "report/model/FrWriter.h"
#include "report/render/FrExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <new>

namespace fr {

namespace {

const QString kVariables = QStringLiteral("Variables");
const QString kDatasets = QStringLiteral("Datasets");
const QString kItem = QStringLiteral("item");

std::unique_ptr<FrComponent> emptyRoot()
{
    return std::make_unique<FrComponent>(QStringLiteral("TfrxReport"));
}

// Goes depth first and lists a parent before its children. Components that are not views are left
// out, but their children are still visited.
void collectViews(const FrComponent *c, QList<FrComponent *> &out)
{
    for (FrComponent *ch : c->children()) {
        if (ch->isView())
            out.append(ch);
        collectViews(ch, out);
    }
}

// Applies an inherited template's deltas onto its parent's tree.
void applyDelta(FrComponent *target, const FrComponent *delta)
{
    // The delta's values replace the target's. Name is left alone because it is what the target
    // was found by, and ParentReport because it describes the heir's link, not the merged object.
    for (const auto &a : delta->attributes())
        if (a.first != QLatin1String("ParentReport") && a.first != QLatin1String("Name"))
            target->setAttr(a.first, a.second);
    for (const FrComponent *d : delta->children()) {
        if (d->className() == QLatin1String("inherited")) {
            // An object the parent no longer has is skipped together with the changes meant for
            // it.
            FrComponent *t = target->find(d->name());
            if (t)
                applyDelta(t, d);
        } else if (d->className() == kVariables || d->className() == kDatasets) {
            FrComponent *coll = target->childByClass(d->className());
            if (!coll)
                coll = target->insertChild(0, std::make_unique<FrComponent>(d->className()));
            // The heir's entries go behind the parent's; items with neither kind of name are
            // dropped.
            for (const FrComponent *item : d->children())
                if (item->hasAttr(QStringLiteral("Name")) || item->hasAttr(QStringLiteral("DataSetName")))
                    coll->appendChild(item->clone());
        } else if (!d->hasAttr(QStringLiteral("Name"))) {
            // Collections of an inherited object (<Formats>) come from the parent.
            continue;
        } else {
            // A named object of another class is new in the heir. It is cloned because the delta
            // stays constant and keeps its own tree.
            target->appendChild(d->clone());
        }
    }
}

} // namespace

FrReport::FrReport()
    : m_root(emptyRoot())
{
}

FrReport::~FrReport() = default;

// Resets the template and the results of loading it. Registered data sets, the legacy codec and
// the handlers stay, so a report can be loaded again without setting them up anew.
void FrReport::clear()
{
    m_root = emptyRoot();
    m_fileName.clear();
    m_error.clear();
    m_chainBroken = false;
    m_errorLine = m_errorColumn = 0;
    m_warnings.clear();
}

bool FrReport::load(const QString &path)
{
    return loadFile(path, {});
}

// The chain lists the canonical paths of the templates already being loaded, from the first heir
// down to the one that asked for this file. It is empty for a load from outside.
bool FrReport::loadFile(const QString &path, const QStringList &chain)
{
    clear();
    const QFileInfo info(path);
    // A path that is not a file fails without an error text; the failures below set one.
    if (!info.isFile())
        return false;
    // Real templates, pictures included, are a few megabytes; reading a huge file whole would
    // only exhaust the memory.
    if (info.size() > MaxUnpackedSize) {
        m_error = QStringLiteral("Файл %1 слишком большой для шаблона: %2 МБ, допустимо не больше %3 МБ")
                      .arg(path).arg(info.size() / (1024 * 1024)).arg(MaxUnpackedSize / (1024 * 1024));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray data;
    try {
        // The size is checked above; read(max) would set aside the whole maximum for every file.
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        m_error = QStringLiteral("Не хватило памяти для чтения шаблона");
        return false;
    }
    // This file joins the chain before its parent is sought, so an ancestor that leads back to it
    // is recognised. Canonical paths make that work through links and relative paths too.
    const bool ok = loadData(data, info.absolutePath(), chain + QStringList{info.canonicalFilePath()});
    // Has to come after loadData(), whose clear() would wipe the name. It is set for a template
    // that failed to parse as well.
    m_fileName = path;
    return ok;
}

// The folder serves just to find a parent template; with no file behind the data the chain starts
// empty.
bool FrReport::loadFromData(const QByteArray &data, const QString &folder)
{
    return loadData(data, folder, {});
}

bool FrReport::loadData(const QByteArray &data, const QString &folder, const QStringList &chain)
{
    clear();
    FrReader reader(m_legacyCodec);
    std::unique_ptr<FrComponent> root;
    try {
        // The tree is read into a local first, so a failed parse leaves the empty root from
        // clear() in place and m_root is not null.
        root = reader.read(data);
    } catch (const std::bad_alloc &) {
        m_error = QStringLiteral("Не хватило памяти для чтения шаблона");
        return false;
    }
    if (!root) {
        // The position is quoted just when the reader has one; a line of 0 means that there is
        // none.
        m_error = reader.errorLine() > 0
                      ? QStringLiteral("Ошибка в шаблоне (строка %1, столбец %2): %3")
                            .arg(reader.errorLine()).arg(reader.errorColumn()).arg(reader.errorString())
                      : QStringLiteral("Ошибка в шаблоне: %1").arg(reader.errorString());
        m_errorLine = reader.errorLine();
        m_errorColumn = reader.errorColumn();
        return false;
    }
    m_root = std::move(root);
    // Must come before the merge: applyDelta() looks for Datasets and Variables as nested
    // collections. The parent has been through the same step in its own loadData().
    normalizeRoot();
    // Only a broken chain, a loop or too many levels, makes the load fail. When no parent could be
    // loaded, the heir's changes alone become the report and the load succeeds with a warning.
    if (m_root->className() == QLatin1String("inherited") && !mergeParent(folder, chain) && m_chainBroken) {
        m_root = emptyRoot();
        return false;
    }
    return true;
}

// Datasets and Variables of the older writers sit in the root's binary PropData; the model
// keeps them as the nested collections the current form writes.
void FrReport::normalizeRoot()
{
    const QString hex = m_root->attr(QStringLiteral("PropData"));
    if (hex.isEmpty())
        return;
    FrPropData pd;
    pd.parse(hex.toLatin1());
    FrReader reader(m_legacyCodec);
    bool changed = false;
    // Advances with each collection moved, so Datasets lands at 0 and Variables at 1, or Variables
    // at 0 when it is the only one.
    int insertAt = 0;
    for (const QByteArray &key : {QByteArrayLiteral("Datasets"), QByteArrayLiteral("Variables")}) {
        const FrPropData::Entry *e = pd.entry(key);
        if (!e)
            continue;
        const QString cls = QString::fromLatin1(key);
        if (m_root->childByClass(cls))
            continue; // both forms present: the nested one wins
        auto coll = std::make_unique<FrComponent>(cls);
        // Each string holds the attributes of one item as text, which the reader parses with the
        // report's legacy codec.
        for (const QByteArray &s : e->strings) {
            auto item = std::make_unique<FrComponent>(kItem);
            for (const auto &a : reader.parseAttributes(s))
                item->setAttr(a.first, a.second);
            coll->appendChild(std::move(item));
        }
        m_root->insertChild(insertAt++, std::move(coll));
        // The entry goes once its strings have been read, since e points into pd. Leaving it would
        // save the same collection in both forms.
        pd.remove(key);
        changed = true;
    }
    if (changed) {
        // Whatever else PropData held is encoded again and kept; the attribute goes when nothing
        // remains.
        if (pd.isEmpty())
            m_root->removeAttr(QStringLiteral("PropData"));
        else
            m_root->setAttr(QStringLiteral("PropData"), QString::fromLatin1(pd.toHex()));
    }
}

// On success m_root becomes the merged tree. A false result has two meanings that m_chainBroken
// tells apart: set, the error is final; not set, no parent could be loaded and m_root still holds
// the changes alone.
bool FrReport::mergeParent(const QString &folder, const QStringList &chain)
{
    // Real templates inherit one or two levels deep.
    constexpr int MaxInheritance = 8;
    const QString parentPath = m_root->attr(QStringLiteral("ParentReport"));
    QString baseName = parentPath;
    // Parent paths may use Windows separators: "..\common\base.fr3" gives "base.fr3" on any
    // platform, which is then sought beside the heir.
    baseName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    baseName = baseName.section(QLatin1Char('/'), -1);
    // The path as written is tried first, then the bare file name in the heir's folder, which
    // helps when templates were moved together.
    QStringList candidates{parentPath};
    if (!folder.isEmpty() && !baseName.isEmpty())
        candidates << QDir(folder).filePath(baseName);
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (candidate.isEmpty() || !info.isFile())
            continue;
        // A template that is its own ancestor would be read for ever.
        if (chain.contains(info.canonicalFilePath())) {
            m_error = QStringLiteral("Шаблоны наследуют друг от друга по кругу (ParentReport): %1")
                          .arg((chain + QStringList{info.canonicalFilePath()}).join(QStringLiteral(" → ")));
            m_chainBroken = true;
            return false;
        }
        // The chain already holds the heir itself, so a template loaded from a file has 1 entry
        // here for its first parent and 8 for its eighth; with 9 the ninth is refused.
        if (chain.size() > MaxInheritance) {
            m_error = QStringLiteral("Цепочка родительских шаблонов (ParentReport) длиннее %1").arg(MaxInheritance);
            m_chainBroken = true;
            return false;
        }
        // The parent is loaded whole, its own ancestors included, so changes are applied from the
        // oldest template to the newest.
        FrReport parent;
        parent.setLegacyCodec(m_legacyCodec);
        if (!parent.loadFile(candidate, chain)) {
            // A loop or an excess found further up is passed down with its message, as another
            // candidate would not cure it. Other failures move on to the next candidate.
            if (parent.m_chainBroken) {
                m_error = parent.m_error;
                m_chainBroken = true;
                return false;
            }
            continue;
        }
        // The parent's tree is the base and this report's root the delta, so m_root may be
        // replaced only after applyDelta() has read it.
        std::unique_ptr<FrComponent> merged = std::move(parent.m_root);
        applyDelta(merged.get(), m_root.get());
        m_root = std::move(merged);
        return true;
    }
    warn(QStringLiteral("Родительский шаблон «%1» не найден: загружены только изменения").arg(parentPath));
    return false;
}

// The template's own ReportOptions.Compressed decides on packing; without it plain XML is written.
QByteArray FrReport::saveToData() const
{
    const QByteArray xml = FrWriter::write(*m_root);
    if (parseBool(m_root->attr(QStringLiteral("ReportOptions.Compressed")), false))
        return gzip(xml);
    return xml;
}

bool FrReport::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at
    // one of these steps leaves the previous file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(saveToData()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Looks at the root's direct children, where report pages sit, and keeps their order.
QList<FrComponent *> FrReport::pages() const
{
    QList<FrComponent *> out;
    for (FrComponent *c : m_root->children())
        if (c->kind() == FrKind::ReportPage)
            out.append(c);
    return out;
}

FrComponent *FrReport::firstPage() const
{
    for (FrComponent *c : m_root->children())
        if (c->kind() == FrKind::ReportPage)
            return c;
    return nullptr;
}

FrComponent *FrReport::findObject(const QString &name) const
{
    // An empty name is refused here, as it could otherwise match a component that has no name.
    if (name.isEmpty())
        return nullptr;
    return m_root->find(name);
}

QList<FrComponent *> FrReport::objects() const
{
    QList<FrComponent *> out;
    collectViews(m_root.get(), out);
    return out;
}

// The collection is flat: an item whose name starts with a space opens a category for those after
// it. The items " Totals", "Sum" give one variable, Sum, in the category Totals; variables before
// the first header have an empty category.
QList<FrReport::Variable> FrReport::variables() const
{
    QList<Variable> out;
    const FrComponent *coll = m_root->childByClass(kVariables);
    if (!coll)
        return out;
    QString category;
    for (const FrComponent *item : coll->children()) {
        const QString name = item->attr(QStringLiteral("Name"));
        if (name.startsWith(QLatin1Char(' '))) {
            category = name.mid(1);
            continue;
        }
        if (!name.isEmpty())
            out.append({name, item->attr(QStringLiteral("Value")), category});
    }
    return out;
}

bool FrReport::hasVariable(const QString &name) const
{
    for (const Variable &v : variables())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Letter case is ignored and the first match counts. An unknown name gives the same empty string
// as a variable without a value; hasVariable() tells the two apart.
QString FrReport::variable(const QString &name) const
{
    for (const Variable &v : variables())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    return {};
}

// A variable that exists, in whatever letter case, gets the new expression and keeps its place and
// spelling; the category matters just for a new one.
void FrReport::setVariable(const QString &name, const QString &expression, const QString &category)
{
    FrComponent *coll = m_root->childByClass(kVariables);
    if (!coll) {
        // A new collection goes right behind Datasets, or first when there is none, the same order
        // normalizeRoot() produces.
        int at = 0;
        if (m_root->childByClass(kDatasets))
            at = m_root->indexOf(m_root->childByClass(kDatasets)) + 1;
        coll = m_root->insertChild(at, std::make_unique<FrComponent>(kVariables));
    }
    for (FrComponent *item : coll->children())
        if (item->attr(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0) {
            item->setAttr(QStringLiteral("Value"), expression);
            return;
        }
    int at = coll->childCount();
    if (!category.isEmpty()) {
        const QString header = QLatin1Char(' ') + category;
        int headerAt = -1;
        for (int i = 0; i < coll->childCount(); ++i)
            if (coll->child(i)->attr(QStringLiteral("Name")) == header)
                headerAt = i;
        if (headerAt < 0) {
            auto h = std::make_unique<FrComponent>(kItem);
            h->setAttr(QStringLiteral("Name"), header);
            coll->appendChild(std::move(h));
        } else {
            // Steps past the variables of the category up to the next header. With " A", x, y, "
            // B" the header is at 0 and the new item goes in at 3, before " B".
            at = headerAt + 1;
            while (at < coll->childCount() && !coll->child(at)->attr(QStringLiteral("Name")).startsWith(QLatin1Char(' ')))
                ++at;
        }
    }
    auto item = std::make_unique<FrComponent>(kItem);
    item->setAttr(QStringLiteral("Name"), name);
    item->setAttr(QStringLiteral("Value"), expression);
    coll->insertChild(at, std::move(item));
}

QStringList FrReport::dataSetNames() const
{
    QStringList out;
    if (const FrComponent *coll = m_root->childByClass(kDatasets))
        for (const FrComponent *item : coll->children()) {
            // DataSet stands in for an absent DataSetName; entries with neither are left out.
            const QString n = item->attr(QStringLiteral("DataSetName"), item->attr(QStringLiteral("DataSet")));
            if (!n.isEmpty())
                out.append(n);
        }
    return out;
}

QString FrReport::scriptText() const
{
    return m_root->attr(QStringLiteral("ScriptText.Text"));
}

void FrReport::setScriptText(const QString &text)
{
    m_root->setAttr(QStringLiteral("ScriptText.Text"), text);
}

QString FrReport::scriptLanguage() const
{
    // A template that names no language counts as PascalScript.
    return m_root->attr(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
}

QString FrReport::reportName() const
{
    return m_root->attr(QStringLiteral("ReportOptions.Name"));
}

void FrReport::setReportName(const QString &name)
{
    m_root->setAttr(QStringLiteral("ReportOptions.Name"), name);
}

// Names are stored in lower case, which makes the lookup in dataSet() ignore case. The report
// keeps a bare pointer and does not delete it, so the caller must unregister a data set before
// destroying it. Passing null removes the name.
void FrReport::registerDataSet(const QString &name, FrDataSet *dataSet)
{
    if (dataSet)
        m_dataSets.insert(name.toLower(), dataSet);
    else
        m_dataSets.remove(name.toLower());
}

void FrReport::unregisterDataSet(const QString &name)
{
    m_dataSets.remove(name.toLower());
}

// Gives null for a name that is not registered.
FrDataSet *FrReport::dataSet(const QString &name) const
{
    return m_dataSets.value(name.toLower());
}

// The message is both kept in the list and handed to the handler at once.
void FrReport::warn(const QString &message)
{
    m_warnings.append(message);
    if (m_warningHandler)
        m_warningHandler(message);
}

// With a message handler set, the text goes there and does not appear among the warnings.
void FrReport::scriptMessage(const QString &text)
{
    if (m_messageHandler)
        m_messageHandler(text);
    else
        warn(QStringLiteral("Сообщение сценария: %1").arg(text));
}

// Without startAnew the pages prepared earlier are kept, while the errors are cleared either way.
// The engine exists for this call alone, so its caches start empty on each run.
bool FrReport::prepare(bool startAnew)
{
    if (startAnew)
        clearPrepared();
    m_errors.clear();
    FrEngine engine(*this);
    return engine.run();
}

namespace {

// Returns false in every case, so an export can report the failure and return in one statement;
// error may be null.
bool outOfMemory(QString *error)
{
    if (error)
        *error = QStringLiteral("Не хватило памяти для вывода страниц отчёта");
    return false;
}

} // namespace

bool FrReport::exportPdf(const QString &path, QString *error) const
{
    // Rendering large pages can exhaust memory; that becomes an ordinary error here, while other
    // exceptions pass on to the caller.
    try {
        return FrExport::toPdf(m_pages, path, error, reportName());
    } catch (const std::bad_alloc &) {
        return outOfMemory(error);
    }
}

bool FrReport::exportPng(const QString &folder, double dpi, QStringList *files, QString *error) const
{
    try {
        return FrExport::toPng(m_pages, folder, dpi, files, error);
    } catch (const std::bad_alloc &) {
        return outOfMemory(error);
    }
}

} // namespace fr
