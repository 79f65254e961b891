// The engine as the expressions' context: data fields, variables, system names, objects and
// their properties and methods.

#include "report/engine/FrEngine_p.h"

#include "report/engine/FrDataSet.h"
#include "report/engine/FrReport.h"
#include "report/expression/FrExpressionValue.h"
#include "report/model/FrUnits.h"
#include "report/model/FrValues.h"

#include <QDate>
#include <QTime>
#include <exception>
#include <iterator>
#include <new>

namespace fr {

namespace {

// Report variables evaluated for one value: real templates read a few dozen.
constexpr qint64 kMaxNestedVariables = 100000;

} // namespace

// Comparing addresses works because r.name shares the text it was asked with: while the entry
// holds it, that memory cannot be freed and given to another string. An equal name stored
// elsewhere simply misses here and goes to lookUpDataSet().
FrDataSet *FrEngine::dataSetNamed(const QString &name)
{
    // Data fields ask again and again with the very strings their expressions were parsed with:
    // the last few are known by where their text is, without hashing it.
    for (const RecentDataSet &r : m_recentDataSets)
        if (r.known && name.constData() == r.name.constData() && name.size() == r.name.size())
            return r.dataSet;
    // The entries are replaced in turn: the fifth different string takes the place of the first,
    // whichever was used last.
    RecentDataSet &r = m_recentDataSets[m_nextRecentDataSet];
    m_nextRecentDataSet = (m_nextRecentDataSet + 1) % int(std::size(m_recentDataSets));
    r.known = true;
    r.name = name;
    r.dataSet = lookUpDataSet(name);
    return r.dataSet;
}

// The key is the name as written, so two spellings get two entries. A null result is cached too,
// and a name once not found stays unknown as long as the entry lasts.
FrDataSet *FrEngine::lookUpDataSet(const QString &name)
{
    auto it = m_dataSetCache.constFind(name);
    if (it != m_dataSetCache.constEnd())
        return *it;
    FrDataSet *ds = m_report.dataSet(name);
    m_dataSetCache.insert(name, ds);
    return ds;
}

// False means only that the data set is unknown. Past the last row the field is an invalid
// QVariant and still counts as resolved, and so does a field whose reading failed: that failure is
// left in m_fatal.
bool FrEngine::resolveField(const QString &dataSet, const QString &field, QVariant &out)
{
    FrDataSet *ds = dataSetNamed(dataSet);
    if (!ds)
        return false;
    runOutside([&] { out = ds->eof() ? QVariant() : ds->value(field); });
    return true;
}

bool FrEngine::runOutside(const std::function<void()> &work)
{
    try {
        work();
        // Must stand before the next handler: bad_alloc is a std::exception too and would be
        // caught there.
        return true;
    } catch (const std::bad_alloc &) {
        throw; // ends the run with its own message
    } catch (const std::exception &e) {
        // The text is kept in m_fatal besides being passed to fail(), so the engine can end the
        // run later even if the expression that asked goes on. Exceptions not derived from
        // std::exception pass through.
        m_fatal = QString::fromUtf8(e.what());
        fail(m_fatal);
        return false;
    }
}

// The order decides who wins: system names first, then the application's callback, then the
// report's variables. A callback therefore cannot replace Page, but it does override a variable
// declared in the template.
bool FrEngine::resolveName(const QString &name, QVariant &out)
{
    const QString n = name.trimmed();
    // The system names without regard to case; most names asked are other lengths.
    // As compare(…, Qt::CaseInsensitive) matches them, letter by letter: the names are lower case.
    const auto is = [&n](QLatin1String system) {
        // The length test also keeps Page and Page# apart, as well as TotalPages and TotalPages#.
        if (n.size() != system.size())
            return false;
        for (qsizetype i = 0; i < n.size(); ++i)
            if (n.at(i).toCaseFolded() != QLatin1Char(system.at(i)))
                return false;
        return true;
    };
    if (is(QLatin1String("page"))) { out = m_pageNo; return true; }
    // The position among all prepared pages, counted from 1; m_pageIndex is -1 before the first
    // page, which gives 0. Page above is the logical number and may differ.
    if (is(QLatin1String("page#"))) { out = m_pageIndex + 1; return true; }
    if (is(QLatin1String("totalpages#"))) {
        // Two passes know the count, so it is a number scripts can compare; one pass leaves the
        // macro that painting fills in.
        if (m_doublePass)
            out = m_allPages;
        else
            out = totalPagesMacro();
        return true;
    }
    if (is(QLatin1String("totalpages"))) { out = m_totalPages; return true; }
    if (is(QLatin1String("line"))) { out = m_line; return true; }
    if (is(QLatin1String("line#"))) { out = m_lineAll; return true; }
    if (is(QLatin1String("date"))) { out = QDate::currentDate(); return true; }
    if (is(QLatin1String("time"))) {
        // A time value: printed in the locale's long time form, as the format does.
        const QTime now = QTime::currentTime();
        // Rebuilt from its parts to drop the milliseconds: 14:05:09.123 becomes 14:05:09.
        out = QTime(now.hour(), now.minute(), now.second());
        return true;
    }
    if (is(QLatin1String("copyname#"))) { out = QString(); return true; }
    if (is(QLatin1String("value"))) { out = m_memoValue; return true; }

    if (const auto &callback = m_report.valueCallback()) {
        // A slot left invalid means the callback does not know the name, and the search goes on.
        // So a callback cannot answer with an invalid value.
        QVariant slot;
        // After a failure the name counts as resolved, so no variable is evaluated for a run that
        // is ending; out is left as it was.
        if (!runOutside([&] { callback(n, slot); }))
            return true;
        if (slot.isValid()) {
            out = slot;
            return true;
        }
    }

    // Report variables: their values are expressions.
    if (const FrComponent *item = variableItem(n)) {
        const QString key = n.toLower();
        const QString expr = item->attr(QStringLiteral("Value"));
        int &depth = m_variableDepth[key];
        if (expr.trimmed().isEmpty() || depth > 0) {
            out = QString();
            return true;
        }
        // Variables that each read the next one twice would take 2^n evaluations.
        if (m_variableNesting == 0)
            m_nestedVariables = 0;
        else if (++m_nestedVariables > kMaxNestedVariables) {
            // The count covers everything evaluated for one outermost variable and starts again
            // with the next. In a chain where each variable reads the next one twice, 16 variables
            // need 2 + 4 + … + 32768 = 65534 nested evaluations and pass; 17 need 131070 and stop
            // here.
            m_fatal = QStringLiteral("Переменная «%1»: переменные отчёта вычисляются друг через друга больше %2 раз "
                                     "для одного значения — подготовка остановлена").arg(n).arg(kMaxNestedVariables);
            fail(m_fatal);
            out = QString();
            return true;
        }
        ++depth;
        ++m_variableNesting;
        QString error;
        // A failed evaluation is not reported: the error text is dropped and the variable's own
        // text becomes the value.
        const bool ok = m_script->evaluate(expr, out, &error);
        --m_variableNesting;
        --depth;
        if (!ok) {
            // A value that is not an expression prints as written.
            out = expr;
        }
        return true;
    }
    return false;
}

// Looks names up in an index of the items under <Variables>, which stay owned by m_tpl. The index
// is built by the first call, even when the template has no such node, and is never built again,
// so code that adds an item must also put it into m_variables.
FrComponent *FrEngine::variableItem(const QString &name)
{
    // Indexed once: a script that sets thousands of variables searched them all for each.
    if (!m_variablesIndexed && m_tpl) {
        m_variablesIndexed = true;
        if (FrComponent *coll = m_tpl->childByClass(QStringLiteral("Variables")))
            for (FrComponent *item : coll->children()) {
                const QString key = item->attr(QStringLiteral("Name")).toLower();
                // The first of several items with the same name wins; the later ones are never
                // read.
                if (!m_variables.contains(key))
                    m_variables.insert(key, item);
            }
    }
    // Most names asked are whole expressions of templates without variables: no lower-case copy.
    return m_variables.isEmpty() ? nullptr : m_variables.value(name.toLower());
}

FrComponent *FrEngine::object(const QString &name) const
{
    // Keys are lower case, so the name must be lowered too. An unknown name gives null.
    return m_names.value(name.toLower());
}

bool FrEngine::hasObject(const QString &name)
{
    // A registered data set is an object too: band.DataSet := Other names it.
    return object(name) != nullptr || name.compare(QLatin1String("Engine"), Qt::CaseInsensitive) == 0
        || dataSetNamed(name) != nullptr;
}

// DataSetName is tried before DataSet, and each as a whole before its part after the last dot.
// With "Form1.Orders", a data set registered under that full name is taken first, then one called
// "Orders". The name returned is the one that was found, so callers can pass it on to
// dataSetNamed().
QString FrEngine::dataSetNameOf(const FrComponent *band)
{
    for (const QString &key : {QStringLiteral("DataSetName"), QStringLiteral("DataSet")}) {
        const QString name = band->attr(key);
        if (!name.isEmpty() && dataSetNamed(name))
            return name;
        if (!name.isEmpty() && dataSetNamed(name.section(QLatin1Char('.'), -1)))
            return name.section(QLatin1Char('.'), -1);
    }
    return QString();
}

// Looks for the object in a fixed order: Engine, then a component of the template, then a data
// set. A component hides a data set of the same name. The property is compared in lower case, but
// its original spelling is kept for nested names.
bool FrEngine::getProperty(const QString &objectName, const QString &property, QVariant &out)
{
    const QString p = property.toLower();
    if (objectName.compare(QLatin1String("Engine"), Qt::CaseInsensitive) == 0) {
        if (p == QLatin1String("cury")) { out = m_curY; return true; }
        if (p == QLatin1String("curx")) { out = m_xOffset; return true; }
        if (p == QLatin1String("freespace")) { out = freeSpace(); return true; }
        // Millimetres turned into units: paper 210 wide with margins of 10 and 10 gives the width
        // of 190 mm. Without a current page it is 0.
        if (p == QLatin1String("pagewidth")) { out = mmToUnits(m_page ? m_page->paperWidth() - m_page->leftMargin() - m_page->rightMargin() : 0); return true; }
        if (p == QLatin1String("finalpass")) { out = m_finalPass; return true; }
        if (p == QLatin1String("totalpages")) { out = m_totalPages; return true; }
        if (p == QLatin1String("page") || p == QLatin1String("pageno")) { out = m_pageNo; return true; }
        if (p == QLatin1String("pageheight")) { out = m_pageHeight; return true; }
        return false;
    }
    FrComponent *c = object(objectName);
    if (!c) {
        FrDataSet *ds = dataSetNamed(objectName);
        if (!ds)
            return false;
        // Data sets offer only these few properties here; their fields are read through
        // resolveField().
        if (p == QLatin1String("name") || p == QLatin1String("username")) out = objectName;
        else if (p == QLatin1String("eof")) out = ds->eof();
        else return false;
        return true;
    }
    if ((p == QLatin1String("dataset") || p.startsWith(QLatin1String("dataset."))) && c->isBand()) {
        const QString name = dataSetNameOf(c);
        // "dataset" has 7 letters, so a longer name has a dot and more after it:
        // "DataSet.UserName" from position 8 is "UserName", asked of the data set by a second
        // call.
        if (p.size() > 7)   // Band.DataSet.UserName
            return !name.isEmpty() && getProperty(name, property.mid(8), out);
        // A reference and not plain text, so a script can assign it to another band's DataSet;
        // setProperty() takes both. A band without a known data set gives an invalid value.
        out = name.isEmpty() ? QVariant() : QVariant::fromValue(FrObjectRef{name});
        return true;
    }
    // Colours are converted to Delphi's form here and back in setProperty(). Font.Height is given
    // negated: a height set to 13 or -13 is stored as 13 and reads as -13, so writing back what
    // was read changes nothing.
    if (p == QLatin1String("visible")) out = c->visible();
    else if (p == QLatin1String("text") || p == QLatin1String("memo.text") || p == QLatin1String("memo") || p == QLatin1String("lines.text"))
        out = c->text();
    else if (p == QLatin1String("left")) out = c->left();
    else if (p == QLatin1String("top")) out = c->top();
    else if (p == QLatin1String("width")) out = c->width();
    else if (p == QLatin1String("height")) out = c->height();
    else if (p == QLatin1String("name")) out = c->name();
    else if (p == QLatin1String("font.size")) out = c->fontSize();
    else if (p == QLatin1String("font.name")) out = c->font().name;
    else if (p == QLatin1String("font.style")) out = c->font().style;
    else if (p == QLatin1String("font.height")) out = -c->font().height;
    else if (p == QLatin1String("font.color")) out = colorToDelphi(c->font().color);
    else if (p == QLatin1String("color")) out = colorToDelphi(c->fill().back);
    else if (p == QLatin1String("itemindex")) out = c->integer(QStringLiteral("ItemIndex"), -1);
    else if (p == QLatin1String("checked")) out = c->flag(QStringLiteral("Checked"), false);
    else {
        // Any other property is looked for among the component's attributes, in any case.
        // Attributes are text, so the type is worked out from the content: exactly "True" or
        // "False" becomes a bool, "12" the number 12, and the rest stays a string. A script may
        // thus get a number from an attribute meant as text.
        for (const auto &a : c->attributes())
            if (a.first.compare(property, Qt::CaseInsensitive) == 0) {
                bool num = false;
                const double d = parseNumber(a.second, &num);
                if (a.second == QLatin1String("True") || a.second == QLatin1String("False"))
                    out = a.second == QLatin1String("True");
                else if (num && !a.second.isEmpty())
                    out = d;
                else
                    out = a.second;
                return true;
            }
        // Neither a known property nor an attribute: out is cleared so that no earlier value is
        // taken for the answer.
        out = QVariant();
        return false;
    }
    return true;
}

// Changes go into the engine's copy of the template and last for the rest of its life, not just
// for the current band. An attribute that does not exist yet is created, so a misspelled property
// of a component still returns true.
bool FrEngine::setProperty(const QString &objectName, const QString &property, const QVariant &value)
{
    if (objectName.compare(QLatin1String("Engine"), Qt::CaseInsensitive) == 0) {
        // Where the next band goes: handlers move it to leave room or to print beside.
        const QString p = property.toLower();
        // Takes effect at once, and CurX goes to m_xOffset, the same field getProperty() reads.
        // Engine's other properties are read-only.
        if (p == QLatin1String("cury")) m_curY = frToDouble(value);
        else if (p == QLatin1String("curx")) m_xOffset = frToDouble(value);
        else return false;
        return true;
    }
    FrComponent *c = object(objectName);
    if (!c)
        return false;
    const QString p = property.toLower();
    // The value may be a reference, as getProperty() gives for DataSet, or the name as text.
    if (p == QLatin1String("dataset") && c->isBand()) {
        // Only a data set the report knows: the band reads its rows from it the next time it runs.
        const QString name = value.userType() == qMetaTypeId<FrObjectRef>() ? value.value<FrObjectRef>().name : frToText(value);
        if (!dataSetNamed(name))
            return false;
        // Both attributes are written, because dataSetNameOf() reads both: an old name left in one
        // of them could otherwise still be found.
        c->setAttr(QStringLiteral("DataSetName"), name);
        c->setAttr(QStringLiteral("DataSet"), name);
        return true;
    }
    if (p == QLatin1String("visible")) c->setVisible(frToBool(value));
    else if (p == QLatin1String("text") || p == QLatin1String("memo.text") || p == QLatin1String("memo") || p == QLatin1String("lines.text"))
        c->setText(frToText(value));
    else if (p == QLatin1String("left")) c->setLeft(frToDouble(value));
    else if (p == QLatin1String("top")) c->setTop(frToDouble(value));
    else if (p == QLatin1String("width")) c->setWidth(frToDouble(value));
    else if (p == QLatin1String("height")) c->setHeight(frToDouble(value));
    else if (p == QLatin1String("font.size")) c->setFontSize(frToDouble(value));
    else if (p == QLatin1String("font.name")) c->setFontName(frToText(value));
    else if (p == QLatin1String("font.style") || p == QLatin1String("font.color") || p == QLatin1String("font.height")) {
        // The font is set as a whole, so it is copied, changed in one part and put back; the other
        // parts keep their values.
        FrFont f = c->font();
        if (p == QLatin1String("font.style")) f.style = int(frToInteger(value));
        else if (p == QLatin1String("font.height")) f.height = int(std::abs(frToInteger(value)));
        else f.color = colorFromDelphi(frToInteger(value));
        c->setFont(f);
    } else if (p == QLatin1String("color") || p == QLatin1String("fill.backcolor")) {
        // Colour attributes hold the integer as decimal text. Fill.BackColor follows Color where
        // the component already has it, so that the two do not disagree; it is added only when the
        // script names it.
        const QString v = QString::number(frToInteger(value));
        c->setAttr(QStringLiteral("Color"), v);
        if (c->hasAttr(QStringLiteral("Fill.BackColor")) || p == QLatin1String("fill.backcolor"))
            c->setAttr(QStringLiteral("Fill.BackColor"), v);
    } else {
        // The spelling of an existing attribute is kept: setting "filelink" must change "FileLink"
        // and not add a second attribute beside it.
        QString key = property;
        for (const auto &a : c->attributes())
            if (a.first.compare(property, Qt::CaseInsensitive) == 0)
                key = a.first;
        // The value's type picks the setter, so that bools and numbers are written in the form the
        // model reads.
        if (value.typeId() == QMetaType::Bool)
            c->setFlag(key, value.toBool());
        else if (frIsNumber(value))
            c->setNumber(key, frToDouble(value));
        else
            c->setAttr(key, frToText(value));
    }
    // What was cached of the component before the change no longer holds. Without this the band
    // would go on printing with the old values. The Engine and DataSet branches return earlier and
    // do not come here.
    invalidate(c);
    if (p == QLatin1String("filelink"))
        m_pictures.remove(c);
    return true;
}

// Methods run at once, in the middle of the handler that called them: ShowBand, NewPage and
// NewColumn move the current position and may end the page before the next statement runs. out is
// cleared first, so a method without a result gives an invalid value.
bool FrEngine::callMethod(const QString &objectName, const QString &method, const QVariantList &args, QVariant &out)
{
    const QString m = method.toLower();
    out = QVariant();
    if (objectName.compare(QLatin1String("Engine"), Qt::CaseInsensitive) == 0) {
        if (m == QLatin1String("showband") && args.size() == 1) {
            // The band may be given as an object or by its name.
            FrComponent *band = args.first().userType() == qMetaTypeId<FrObjectRef>() ? object(args.first().value<FrObjectRef>().name) : object(frToText(args.first()));
            if (!band || !band->isBand())
                return false;
            showBand(band);
            return true;
        }
        if (m == QLatin1String("newpage") && args.isEmpty()) {
            newPage();
            return true;
        }
        if (m == QLatin1String("newcolumn") && args.isEmpty()) {
            breakColumnOrPage();
            return true;
        }
        return false;
    }
    FrComponent *c = object(objectName);
    if (!c)
        return false;
    // The ending is compared, so "LoadFromFile" and "Picture.LoadFromFile" both match.
    if (m.endsWith(QLatin1String("loadfromfile")) && c->kind() == FrKind::Picture && !args.isEmpty()) {
        QImage image;
        image.load(frToText(args.first()));
        // Replaces the component's earlier picture until FileLink is set. A file that cannot be
        // loaded leaves a null image, which is stored as well.
        m_pictures.insert(c, image);
        return true;
    }
    // A memo's lines (Memo1.Lines, Memo1.Memo) as a list of strings.
    if (c->kind() == FrKind::Memo) {
        // The prefixes are taken off in this order, so "Memo.Lines.Add", "Lines.Add" and
        // "Memo.Add" all end as "add".
        QString list = m;
        if (list.startsWith(QLatin1String("memo.")))
            list.remove(0, 5);
        if (list.startsWith(QLatin1String("lines.")))
            list.remove(0, 6);
        if (list == QLatin1String("clear") && args.isEmpty()) {
            c->setText(QString());
            invalidate(c);
            return true;
        }
        if ((list == QLatin1String("add") || list == QLatin1String("append")) && args.size() == 1) {
            const QString text = c->text();
            // The separator goes in only between texts; otherwise the first line added to an empty
            // memo would print below a blank one.
            c->setText(text.isEmpty() ? frToText(args.first()) : text + QStringLiteral("\r\n") + frToText(args.first()));
            invalidate(c);
            // The index of the last line, counted from 0: adding "b" to a memo that holds "a"
            // leaves one line break and gives 1.
            out = qlonglong(c->text().count(QLatin1Char('\n')));
            return true;
        }
    }
    // Dialog controls are never shown; filling their lists changes nothing printed.
    if (m.startsWith(QLatin1String("items.")) || m == QLatin1String("setfocus"))
        return true;
    // Unknown methods are refused here, which leaves it to the caller to report them.
    return false;
}

void FrEngine::showMessage(const QString &text)
{
    // A two-pass run says it once.
    if (m_finalPass)
        m_report.scriptMessage(text);
}

// Changes the variable's item in the template's copy, where resolveName() finds it on the next
// read. A blank name is refused.
bool FrEngine::setVariable(const QString &name, const QVariant &value)
{
    if (!m_tpl || name.trimmed().isEmpty())
        return false;
    FrComponent *item = variableItem(name);
    if (!item) {
        // Set('V', …) of a name the template does not declare makes it a report variable, so
        // [V] reads it as one: its value is an expression too.
        FrComponent *coll = m_tpl->childByClass(QStringLiteral("Variables"));
        if (!coll)
            coll = m_tpl->insertChild(0, std::make_unique<FrComponent>(QStringLiteral("Variables")));
        item = coll->appendChild(std::make_unique<FrComponent>(QStringLiteral("item")));
        item->setAttr(QStringLiteral("Name"), name);
        // variableItem() has already built its index by now and will not scan the items again, so
        // the new one must be added by hand.
        m_variables.insert(name.toLower(), item);
    }
    // Strings are expression texts; other values are stored as their literal.
    QString expr;
    // The string 1+2 is stored as it is and read later as a sum. Doubles get 17 digits, enough to
    // read back the same value. Whatever is left, such as a date, becomes a quoted text with its
    // quotes doubled: it's is stored as 'it''s'.
    if (value.typeId() == QMetaType::QString)
        expr = value.toString();
    else if (value.typeId() == QMetaType::Bool)
        expr = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else if (frIsInteger(value))
        expr = QString::number(frToInteger(value));
    else if (frIsNumber(value))
        expr = QString::number(frToDouble(value), 'g', 17);
    else
        expr = QLatin1Char('\'') + frToText(value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    item->setAttr(QStringLiteral("Value"), expr);
    return true;
}

} // namespace fr
