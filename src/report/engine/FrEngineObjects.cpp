// What a band's objects show: memo text with its formats and highlights, pictures, styles, and
// the handlers and expressions evaluated for them.

#include "report/engine/FrEngine_p.h"

#include "report/engine/FrReport.h"
#include "report/expression/FrExpressionValue.h"
#include "report/model/FrPropData.h"
#include "report/model/FrStyleReader.h"

#include <QFileInfo>
#include <exception>
#include <new>

namespace fr {

// The scanner belongs to m_scanners, which keeps one per delimiter string, so the reference stays
// good after the memo's cached info is dropped.
const FrTextScanner &FrEngine::scannerOf(FrComponent *memo)
{
    return *peekInfo(memo).scanner;
}

namespace {

// A memo's display formats: a <Formats> list, or the DisplayFormat attributes of older writers.
QList<FrDisplayFormat> readFormats(const FrComponent *memo)
{
    // The prefix lets one reader serve both forms: an empty one reads "Kind" of a list item,
    // "DisplayFormat." reads "DisplayFormat.Kind" of the memo itself. An absent kind reads as
    // fkText.
    auto read = [](const FrComponent *c, const QString &prefix) {
        FrDisplayFormat f;
        f.kind = FrDisplayFormat::kindFromString(c->attr(prefix + QLatin1String("Kind"), QStringLiteral("fkText")));
        f.formatStr = c->attr(prefix + QLatin1String("FormatStr"));
        f.decimalSeparator = c->attr(prefix + QLatin1String("DecimalSeparator"));
        f.thousandSeparator = c->attr(prefix + QLatin1String("ThousandSeparator"));
        return f;
    };
    QList<FrDisplayFormat> formats;
    // The list wins over the attributes even when it is empty; the memo then has no formats.
    if (const FrComponent *list = memo->childByClass(QStringLiteral("Formats"))) {
        for (const FrComponent *item : list->children())
            formats.append(read(item, QString()));
    } else if (memo->hasAttr(QStringLiteral("DisplayFormat.Kind")) || memo->hasAttr(QStringLiteral("DisplayFormat.FormatStr"))) {
        formats.append(read(memo, QStringLiteral("DisplayFormat.")));
    }
    return formats;
}

} // namespace

QString FrEngine::memoText(FrComponent *memo)
{
    // Held while the memo's expressions run: a handler they call may drop the cached one.
    const std::shared_ptr<const ViewInfo> info = infoOf(memo);
    return memoText(memo, *info);
}

// A data field comes first, then expressions in the text, then the text as it stands. The first
// two leave the raw value in m_memoValue, while plain text leaves that member as it was.
QString FrEngine::memoText(FrComponent *memo, const ViewInfo &info)
{
    QString text;
    const QString &field = info.dataField;
    const QList<FrDisplayFormat> &formats = info.formats;
    QString refused; // a display format the formatter refused: the value shows unformatted
    if (!field.isEmpty()) {
        QVariant v;
        // Without a data set, or past its last record, v stays invalid and is turned into text
        // like any other value.
        if (FrDataSet *ds = dataSetOf(memo)) {
            if (!ds->eof()) {
                try {
                    v = ds->value(field);
                } catch (const std::bad_alloc &) {
                    throw; // ends the run with its own message
                } catch (const std::exception &e) {
                    // A failing data set ends the run with its own message instead of printing a
                    // blank value.
                    throw RunError{QString::fromUtf8(e.what())};
                }
            }
        }
        text = formats.isEmpty() ? frToText(v, *m_fs) : FrTextScanner::formatValue(v, formats.first(), *m_fs, &refused);
        m_memoValue = v;
    } else if (info.allowExpressions) {
        // The segments were split when the info was cached, so a row costs no new parsing. With
        // several expressions, m_memoValue ends up holding the value of the one evaluated last.
        text = FrTextScanner::expand(info.segments, [this](const QString &e) {
            m_memoValue = evaluate(e);
            return m_memoValue;
        }, formats, *m_fs, &refused);
    } else {
        text = info.text;
    }
    if (!refused.isEmpty() && m_finalPass) {
        // The \x01 prefix keeps this key apart from the expression texts that evaluate() stores in
        // the same set.
        const QString key = QLatin1String("\x01" "format ") + memo->name(); // one warning per memo and run
        if (!m_warned.contains(key)) {
            m_warned.insert(key);
            m_report.warn(QStringLiteral("Объект «%1»: %2; значение выведено без формата").arg(memo->name(), refused));
        }
    }
    // The test is on the finished text, so " 0 " is cleared but "0,00" still prints.
    if (info.hideZeros && text.trimmed() == QLatin1String("0"))
        text.clear();
    return text;
}

// The conditions and their ready styles are built once per memo, while the conditions are
// evaluated on each call, since the data changes from row to row. The first true one wins; null
// means that no highlight applies and the memo keeps its usual style.
std::shared_ptr<const FrViewStyle> FrEngine::highlighted(FrComponent *memo)
{
    auto it = m_highlights.constFind(memo);
    if (it == m_highlights.constEnd()) {
        QList<Highlight> list;
        const auto add = [&](const FrComponent &h) {
            const QString condition = h.attr(QStringLiteral("Condition"));
            if (condition.trimmed().isEmpty())
                return;
            // Starting from a copy of the memo's own style means that a highlight changes just
            // what it sets and inherits the rest.
            FrViewStyle style = *styleOf(memo);
            if (h.flag(QStringLiteral("ApplyFont"), true) && (h.hasAttr(QStringLiteral("Font.Name")) || h.hasAttr(QStringLiteral("Font.Color"))
                                                            || h.hasAttr(QStringLiteral("Font.Style")) || h.hasAttr(QStringLiteral("Font.Height")))) {
                FrFont f = style.font;
                // font() yields a complete font, so it is copied attribute by attribute. A
                // highlight with just Font.Color must not replace the memo's font name or height
                // with defaults.
                const FrFont own = h.font();
                if (h.hasAttr(QStringLiteral("Font.Name"))) f.name = own.name;
                if (h.hasAttr(QStringLiteral("Font.Height"))) f.height = own.height;
                if (h.hasAttr(QStringLiteral("Font.Style"))) f.style = own.style;
                if (h.hasAttr(QStringLiteral("Font.Color"))) f.color = own.color;
                style.font = f;
            }
            if (h.flag(QStringLiteral("ApplyFill"), true)) {
                const FrFill fill = h.fill();
                if (!fill.isEmpty())
                    style.fill = fill;
            }
            list.append({condition, std::make_shared<const FrViewStyle>(style)});
        };
        // The older form becomes a temporary item so that add() can treat both alike: cutting the
        // 10 characters of "Highlight." turns "Highlight.Font.Color" into "Font.Color". It goes
        // into the list first, so it is tested before the <Highlights> items.
        if (memo->hasAttr(QStringLiteral("Highlight.Condition"))) {
            FrComponent h(QStringLiteral("item"));
            h.setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
            for (const auto &a : memo->attributes())
                if (a.first.startsWith(QLatin1String("Highlight.")))
                    h.setAttr(a.first.mid(10), a.second);
            add(h);
        }
        if (const FrComponent *items = memo->childByClass(QStringLiteral("Highlights")))
            for (FrComponent *item : items->children()) {
                item->setAttr(QStringLiteral("ParentFont"), QStringLiteral("False"));
                add(*item);
            }
        it = m_highlights.insert(memo, list);
    }
    // frToBool() decides on the result, and a condition that cannot be evaluated reaches it as an
    // invalid value.
    for (const Highlight &h : *it)
        if (frToBool(evaluate(h.condition)))
            return h.style;
    return nullptr;
}

// The sources are tried in order: data field, linked file, picture embedded in the template. A
// source that is named but gives nothing yields a null image; the next one is not tried.
QImage FrEngine::pictureOf(FrComponent *c)
{
    auto it = m_pictures.constFind(c);
    if (it != m_pictures.constEnd())
        return *it;
    QImage image;
    const QString field = c->attr(QStringLiteral("DataField"));
    if (!field.isEmpty()) {
        // A blob field changes per record: never cached.
        if (FrDataSet *ds = dataSetOf(c)) {
            const QVariant v = ds->eof() ? QVariant() : ds->value(field);
            // A data set may deliver a decoded image, which is returned as it is; other values are
            // taken as the bytes of a picture file.
            if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage)
                return v.value<QImage>();
            image.loadFromData(v.toByteArray());
        }
        return image;
    }
    QString link = c->attr(QStringLiteral("FileLink"));
    if (!link.isEmpty()) {
        // The link may contain expressions, so it is expanded on each call and can name another
        // file for another record.
        link = scannerOf(c).expand(link, [this](const QString &e) { return evaluate(e); });
        const QFileInfo file(link);
        if (!file.isFile())
            return image; // the link may change with the data
        // This cache belongs to the report, not to the engine, so a picture decoded in one run
        // serves the next. A change of the file's time or size makes it load again.
        FrReport::LinkedPicture &cached = m_report.m_linkedPictures[file.absoluteFilePath()];
        if (cached.modified != file.lastModified() || cached.size != file.size()) {
            cached.modified = file.lastModified();
            cached.size = file.size();
            cached.image.load(link);
        }
        return cached.image;
    }
    const QString hex = c->attr(QStringLiteral("Picture.PropData"));
    if (!hex.isEmpty())
        image.loadFromData(FrPropData::pictureBytes(hex.toLatin1()));
    // An image that could not be decoded is kept as well, so the decoding is not repeated for each
    // copy.
    m_pictures.insert(c, image);
    return image;
}

// The style is shared and constant: whoever holds the pointer keeps the old style after
// invalidate() drops the cache entry.
std::shared_ptr<const FrViewStyle> FrEngine::styleOf(FrComponent *c)
{
    auto it = m_styles.constFind(c);
    if (it != m_styles.constEnd())
        return *it;
    auto style = std::make_shared<const FrViewStyle>(readViewStyle(*c));
    m_styles.insert(c, style);
    return style;
}

// Returns a share in the info, for callers that run script while using it; peekInfo() is the
// cheaper form without that protection.
std::shared_ptr<const FrEngine::ViewInfo> FrEngine::infoOf(FrComponent *c)
{
    return std::static_pointer_cast<const ViewInfo>(cachedInfo(c));
}

// The reference dies with the cached info, so it must not be held across a handler or an
// expression, which may lead to invalidate().
const FrEngine::ViewInfo &FrEngine::peekInfo(FrComponent *c)
{
    return *static_cast<const ViewInfo *>(cachedInfo(c).get());
}

// The slot is typed as void, so the component can store the info without knowing the engine's
// private type. The two callers above cast it back.
const std::shared_ptr<const void> &FrEngine::cachedInfo(FrComponent *c)
{
    // Kept on the run's own copy of the component, which goes with the run.
    std::shared_ptr<const void> &slot = c->runData();
    if (slot)
        return slot;
    auto info = std::make_shared<ViewInfo>();
    info->rect = QRectF(c->left(), c->top(), c->width(), c->height());
    info->name = c->name();
    // "baNone" and an absent attribute both become an empty string, which leaves one case to test
    // for an unaligned object.
    info->align = c->attr(QStringLiteral("Align"));
    if (info->align == QLatin1String("baNone"))
        info->align.clear();
    info->dataField = c->attr(QStringLiteral("DataField"));
    info->text = c->text();
    const QString delimiters = c->attr(QStringLiteral("ExpressionDelimiters"), QStringLiteral("[,]"));
    // The reference to the map's entry is filled in place, so objects with the same delimiters
    // share one scanner.
    std::shared_ptr<FrTextScanner> &scanner = m_scanners[delimiters];
    if (!scanner)
        scanner = std::make_shared<FrTextScanner>(delimiters);
    info->scanner = scanner.get();
    info->segments = scanner->split(info->text);
    info->formats = readFormats(c);
    info->onBeforePrint = c->attr(QStringLiteral("OnBeforePrint"));
    info->onAfterData = c->attr(QStringLiteral("OnAfterData"));
    info->onAfterPrint = c->attr(QStringLiteral("OnAfterPrint"));
    // Anything but smDontStretch sets stretch; smMaxHeight sets both stretch and maxHeight.
    const QString mode = c->attr(QStringLiteral("StretchMode"), QStringLiteral("smDontStretch"));
    info->stretch = mode != QLatin1String("smDontStretch");
    info->maxHeight = mode == QLatin1String("smMaxHeight");
    info->canShrink = c->flag(QStringLiteral("CanShrink"), false);
    info->printable = c->flag(QStringLiteral("Printable"), true);
    info->allowExpressions = c->flag(QStringLiteral("AllowExpressions"), true);
    info->hideZeros = c->flag(QStringLiteral("HideZeros"), false);
    info->suppressRepeated = c->flag(QStringLiteral("SuppressRepeated"), false);
    info->visible = c->visible();
    info->autoWidth = c->flag(QStringLiteral("AutoWidth"), false);
    info->child = c->attr(QStringLiteral("Child"));
    info->columns = c->integer(QStringLiteral("Columns"), 0);
    info->startNewPage = c->flag(QStringLiteral("StartNewPage"), false);
    info->keepChild = c->flag(QStringLiteral("KeepChild"), false);
    info->stretched = c->flag(QStringLiteral("Stretched"), false);
    // The slot is filled last, when the info is complete.
    slot = std::move(info);
    return slot;
}

// Has to follow a change to an object's attributes during a run, or the cached values go on being
// printed. References from peekInfo() end here; pointers from infoOf() and styleOf() live on.
void FrEngine::invalidate(FrComponent *c)
{
    c->runData().reset();
    m_highlights.remove(c);
    m_styles.remove(c);
    // Children that take the parent's font change with it.
    for (FrComponent *ch : c->children())
        m_styles.remove(ch);
}

// Finds the handler by the event's attribute name, without the cached info; fireHandler() takes a
// handler name already read.
void FrEngine::fire(FrComponent *c, const char *event)
{
    fireHandler(c, c->attr(QLatin1String(event)));
}

void FrEngine::fireHandler(FrComponent *c, const QString &handler)
{
    if (handler.isEmpty() || m_silent || !m_script->isEnabled())
        return;
    // The report itself is passed as an empty name, other components by their own.
    m_script->call(handler, c == m_tpl.get() ? QString() : c->name());
    checkFatal();
}

// A failed expression gives an invalid value and the run goes on, unless the script left a fatal
// message, which checkFatal() throws first. The warning waits for the final pass and is given once
// per expression text, however many rows fail.
QVariant FrEngine::evaluate(const QString &expression)
{
    QVariant v;
    QString error;
    if (!m_script->evaluate(expression, v, &error)) {
        checkFatal();
        if (m_finalPass && !m_warned.contains(expression)) {
            m_warned.insert(expression);
            m_report.warn(QStringLiteral("Выражение «%1» не вычислено: %2").arg(expression, error));
        }
        return QVariant();
    }
    checkFatal();
    return v;
}

// Turns a message left in m_fatal during a script call into a RunError once the call has returned.
// The member is cleared before the throw, so the same message is not raised twice.
void FrEngine::checkFatal()
{
    if (!m_fatal.isEmpty()) {
        const QString message = m_fatal;
        m_fatal.clear();
        throw RunError{message};
    }
}

} // namespace fr
