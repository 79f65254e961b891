/*
 * Checks edits of a report template made through a design document: moving, resizing, adding,
 * removing, pasting, property and page edits, saving and the background picture. The fixture loads
 * the same small template before each test, wraps it in a fresh document, and keeps the file's
 * bytes as the reference. A typical test makes an edit, reads the result off the live component
 * tree, undoes it and compares the serialized report with those bytes, so one comparison covers
 * the whole template. Where an edit stays in place, differences() parses two serialized states and
 * names the attributes that changed. Tests reach objects by name, so they depend on the names and
 * numbers in the template.
 */
#include "report/designer/FrDesignBackground.h"
#include "report/designer/FrDesignDocument.h"
#include "report/designer/FrDesignGeometry.h"
#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"
#include "report/render/FrPageBackground.h"

#include "../common/SamplesDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using namespace fr;
using Geo = FrDesignDocument;

namespace {

// Geometry such as left(), moveBy() and setRect() is in report units, so millimetres are
// multiplied by U. nudge(), grow() and setEdgeMm() take millimetres themselves.
constexpr double U = FrDesignGeometry::UserUnitsPerMm;

// Returns empty bytes when the file can't be opened, so the comparison that follows fails instead
// of the helper.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Attributes of every element, in document order: what a save changed, element by element.
QList<QMap<QString, QString>> attributeMaps(const QByteArray &data)
{
    // Parses into a report of its own, so the report under test and its undo stack stay untouched.
    FrReport r;
    r.loadFromData(data);
    QList<QMap<QString, QString>> out;
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<void(const FrComponent *)> walk = [&](const FrComponent *c) {
        QMap<QString, QString> m;
        // '#' can't start an XML attribute name, so this key can't clash with a real attribute.
        // differences() uses it to label an element that has no Name.
        m.insert(QStringLiteral("#class"), c->className());
        for (const auto &a : c->attributes())
            m.insert(a.first, a.second);
        // Appended before the children are walked, so parents come first and two saves of the same
        // tree line up index by index.
        out.append(m);
        for (const FrComponent *ch : c->children())
            walk(ch);
    };
    walk(r.root());
    return out;
}

// Names of the attributes that differ between two saves, as "Element.Attribute".
QStringList differences(const QByteArray &before, const QByteArray &after)
{
    // Elements are paired by position, not by name. This works as long as the edit neither adds,
    // removes nor reorders elements.
    const auto a = attributeMaps(before), b = attributeMaps(after);
    QStringList out;
    // With different counts the pairing below would mean nothing and could index past the end of
    // b, so a marker is returned that matches no expected attribute list.
    if (a.size() != b.size())
        return {QStringLiteral("#element count")};
    for (int i = 0; i < a.size(); ++i) {
        // The union of both key sets, so an attribute that appears or vanishes is reported as well
        // as one whose value changes.
        QSet<QString> keys;
        for (const QString &k : a[i].keys()) keys.insert(k);
        for (const QString &k : b[i].keys()) keys.insert(k);
        // The default stands for "absent" and is a character XML 1.0 does not allow in a value. An
        // attribute that is missing on one side and empty on the other therefore counts as a
        // difference.
        for (const QString &k : keys)
            if (a[i].value(k, QStringLiteral("\x01")) != b[i].value(k, QStringLiteral("\x01")))
                out << a[i].value(QStringLiteral("Name"), a[i].value(QStringLiteral("#class"))) + QLatin1Char('.') + k;
    }
    // QSet has no fixed iteration order. Sorting makes the result comparable, and the expected
    // lists in the tests must be in sorted order too.
    out.sort();
    return out;
}

} // namespace

// Qt Test uses one instance of this class for the whole run and calls init() and cleanup() around
// each test function and each data row. State therefore carries over in the members unless init()
// sets it anew.
class TestFrDesignDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_doc, which refers to it: members are destroyed in reverse order, so the
    // document goes first.
    FrReport m_report;
    std::unique_ptr<FrDesignDocument> m_doc;
    // Bytes of the template as they are on disk, the reference for "nothing changed".
    QByteArray m_original;

    // Gives null for a name that is not in the tree; the removal test relies on that.
    FrComponent *obj(const char *name) { return m_report.findObject(QString::fromUtf8(name)); }
    QString path(const char *name) { return m_dir.filePath(QString::fromUtf8(name)); }
    // Serializes the live tree, with edits that have not been saved to a file.
    QByteArray current() { return m_report.saveToData(); }

private slots:
    // The report is loaded before the document is built on it, so each test starts with an
    // unmodified document and an empty undo stack. A failed check here keeps the test function
    // from running.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_report.load(QStringLiteral(OSTREL_TEST_DATA "/blank.fr3")));
        m_original = readFile(QStringLiteral(OSTREL_TEST_DATA "/blank.fr3"));
        m_doc = std::make_unique<FrDesignDocument>(m_report);
    }
    // Drops the document before the next init() loads a new tree into the same report.
    void cleanup() { m_doc.reset(); }

    // The ground for the other tests: loading and saving must reproduce the file byte for byte, or
    // comparing current() with m_original after an undo would prove nothing.
    void unchangedSaveIsTheSameFile()
    {
        QCOMPARE(current(), m_original);
        QVERIFY(!m_doc->isModified());
    }

    void moveUndoRedo()
    {
        FrComponent *memo = obj("Surname");
        const double left = memo->left(), top = memo->top();
        // Offsets are in units, y growing downwards: -2 * U moves the memo up by 2 mm.
        m_doc->moveBy({memo}, QPointF(5 * U, -2 * U));
        QCOMPARE(memo->left(), left + 5 * U);
        QCOMPARE(memo->top(), top - 2 * U);
        QVERIFY(m_doc->isModified());
        m_doc->undoStack()->undo();
        // Compares the whole report, so a leftover attribute or a reformatted number would show,
        // not just a wrong position.
        QCOMPARE(current(), m_original);
        QVERIFY(!m_doc->isModified());
        m_doc->undoStack()->redo();
        QCOMPARE(memo->left(), left + 5 * U);
    }

    void nudge_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addRow("right by a tenth") << 0.1 << 0.0;
        QTest::addRow("up by a millimetre (Ctrl)") << 0.0 << -1.0;
        QTest::addRow("left by a tenth") << -0.1 << 0.0;
    }
    void nudge()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        FrComponent *memo = obj("Grade");
        m_doc->setSelection({memo});
        // The memo starts at left 0, top 5. Ten steps of 0.1 mm end at left 1 * U, and ten steps
        // of -1 mm at top 5 - 10 * U.
        for (int i = 0; i < 10; ++i)
            m_doc->nudge(dx, dy);
        // An absolute tolerance: repeated steps of 0.1 may gather rounding errors, and QCOMPARE's
        // relative comparison is too strict where the expected value is 0.
        QVERIFY(qAbs(memo->left() - 10 * dx * U) < 1e-9);
        QVERIFY(qAbs(memo->top() - (5 + 10 * dy * U)) < 1e-9);
        // Ten presses in a row are one step of undo.
        QCOMPARE(m_doc->undoStack()->count(), 1);
        m_doc->undoStack()->undo();
        QCOMPARE(current(), m_original);
    }

    void nudgesApartAreSeparateSteps()
    {
        FrComponent *memo = obj("Grade");
        m_doc->setSelection({memo});
        m_doc->nudge(1, 0);
        // An edit of another kind between two nudges keeps them from joining, hence three steps.
        m_doc->setText(memo, QStringLiteral("x"));
        m_doc->nudge(1, 0);
        QCOMPARE(m_doc->undoStack()->count(), 3);
        // A save ends the joining too: the saved state stays reachable.
        m_doc->save(path("a.fr3"));
        // Had this nudge joined the third step, undo would jump from here to the state after the
        // second, passing over the saved one.
        m_doc->nudge(1, 0);
        QCOMPARE(m_doc->undoStack()->count(), 4);
        m_doc->undoStack()->undo();
        QVERIFY(!m_doc->isModified());
    }

    void resize()
    {
        FrComponent *memo = obj("Surname");
        // The rectangle is in units relative to the parent. All four values differ from the
        // template's, so exactly four attributes must change.
        m_doc->setRect(memo, QRectF(10, 20, 100, 40));
        QCOMPARE(memo->left(), 10.0);
        QCOMPARE(memo->height(), 40.0);
        QCOMPARE(differences(m_original, current()),
                 QStringList({"Surname.Height", "Surname.Left", "Surname.Top", "Surname.Width"}));
        // Growing a plain line lengthens it and never tilts it.
        FrComponent *line = obj("Line1");
        m_doc->setSelection({line});
        // Works on the selection, in millimetres. The line is 500 wide and 0 high, so the width
        // becomes 500 + U while the height part is ignored.
        m_doc->grow(1, 1);
        QCOMPARE(line->width(), 500 + U);
        QCOMPARE(line->height(), 0.0);
    }

    void editOnlyBandHeight()
    {
        FrComponent *band = obj("MasterData1");
        // A band's top can't be set by hand: the call has to leave the report as it was, byte for
        // byte.
        m_doc->setEdgeMm({band}, FrDesignDocument::TopEdge, 50);
        QCOMPARE(current(), m_original);
        m_doc->setEdgeMm({band}, FrDesignDocument::HeightEdge, 20);
        QCOMPARE(band->height(), 20 * U);
    }

    void add_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("name");
        // New objects take the first free number for their kind. Memo1 is free in the template,
        // while Line1 is taken, so the new line becomes Line2. The type travels as int and is cast
        // back in add().
        QTest::addRow("text on a band") << int(Geo::TextObject) << "MasterData1" << "TfrxMemoView" << "Memo1";
        QTest::addRow("text on the page") << int(Geo::TextObject) << "Page1" << "TfrxMemoView" << "Memo1";
        QTest::addRow("line on the page") << int(Geo::LineObject) << "Page1" << "TfrxLineView" << "Line2";
        QTest::addRow("rectangle on a band") << int(Geo::RectangleObject) << "MasterData1" << "TfrxShapeView" << "Shape1";
    }
    void add()
    {
        QFETCH(int, type);
        QFETCH(QString, container);
        QFETCH(QString, className);
        QFETCH(QString, name);
        FrComponent *parent = m_report.findObject(container);
        FrComponent *c = m_doc->addObject(Geo::ObjectType(type), parent, QRectF(10, 10, 80, 30));
        QVERIFY(c);
        QCOMPARE(c->parent(), parent);
        QCOMPARE(c->className(), className);
        QCOMPARE(c->name(), name);
        QCOMPARE(m_doc->selection(), QList<FrComponent *>{c});
        // The rectangle asks for a height of 30, but a new line comes out level.
        if (type == Geo::LineObject)
            QCOMPARE(c->height(), 0.0);
        // Views redraw on every change: by then the selection holds only what is in the tree.
        bool detachedSelected = false;
        // Connected before the undo, so the slot sees the selection at the moment of the signal
        // rather than after undo() has returned. A component taken out of the tree has no parent.
        connect(m_doc.get(), &FrDesignDocument::changed, this, [&] {
            for (const FrComponent *s : m_doc->selection())
                detachedSelected = detachedSelected || !s->parent();
        });
        m_doc->undoStack()->undo();
        QVERIFY(!detachedSelected);
        QCOMPARE(current(), m_original);
        QVERIFY(m_doc->selection().isEmpty());
        m_doc->undoStack()->redo();
        // Compares pointers: redo puts the same component back instead of building a new one, so
        // pointers held from before the undo stay usable.
        QCOMPARE(m_report.findObject(name), c);
    }

    void removeAndUndoKeepsPlace()
    {
        FrComponent *grade = obj("Grade");
        FrComponent *line = obj("Line1");
        m_doc->setSelection({grade, line});
        // Passed in the opposite order to the selection; undo must still put both back at their
        // old places among their siblings, or the bytes would differ.
        m_doc->remove({line, grade});
        QVERIFY(!obj("Grade") && !obj("Line1"));
        QVERIFY(m_doc->selection().isEmpty());
        m_doc->undoStack()->undo();
        QCOMPARE(obj("Grade"), grade);
        QCOMPARE(current(), m_original);
        // A band goes with its objects, and comes back with them.
        m_doc->remove({obj("MasterData1"), grade});
        QVERIFY(!obj("Grade"));
        m_doc->undoStack()->undo();
        QCOMPARE(current(), m_original);
    }

    void copyPaste()
    {
        FrComponent *page1 = obj("Page1");
        // One object from a band and one from the page itself, to check that each paste finds the
        // right parent.
        const QByteArray data = m_doc->copy({obj("Grade"), obj("Surname")});
        QVERIFY(FrDesignDocument::isClipboardData(data));
        QVERIFY(!FrDesignDocument::isClipboardData("<TfrxReport/>"));
        const QList<FrComponent *> pasted = m_doc->paste(data, page1);
        QCOMPARE(pasted.size(), 2);
        QCOMPARE(pasted[0]->parent(), obj("MasterData1"));
        QCOMPARE(pasted[1]->parent(), page1);
        // The originals still hold their names, so the copies are given free ones.
        QCOMPARE(pasted[0]->name(), QStringLiteral("Memo1"));
        QCOMPARE(pasted[1]->name(), QStringLiteral("Memo2"));
        // Shifted so that the copies do not hide under the originals.
        QCOMPARE(pasted[0]->left(), 2 * U);
        // An attribute that none of the edits here deals with is carried over to the copy
        // unchanged.
        QCOMPARE(pasted[0]->attr("Mystery"), QStringLiteral("x"));
        QCOMPARE(pasted[0]->text(), obj("Grade")->text());
        QCOMPARE(m_doc->selection(), pasted);
        // On a page without that band the copy lands on the page.
        const QList<FrComponent *> onPage2 = m_doc->paste(data, obj("Page2"));
        QCOMPARE(onPage2[0]->parent(), obj("Page2"));
        // Page2 holds no original to hide, so the copy keeps left 0 instead of the 2 * U it got on
        // Page1.
        QCOMPARE(onPage2[0]->left(), 0.0);
        // Two undos for four pasted objects: a paste is one step however many objects it brings.
        m_doc->undoStack()->undo();
        m_doc->undoStack()->undo();
        QCOMPARE(current(), m_original);
        QVERIFY(m_doc->paste("not xml", page1).isEmpty());
    }

    void cutAndPasteRestoresPlace()
    {
        FrComponent *memo = obj("Surname");
        const double left = memo->left();
        // The data is taken before the removal. With the original gone its name is free again, so
        // the paste keeps both name and position, unlike in copyPaste().
        const QByteArray data = m_doc->copy({memo});
        m_doc->remove({memo});
        const QList<FrComponent *> pasted = m_doc->paste(data, obj("Page1"));
        QCOMPARE(pasted.first()->name(), QStringLiteral("Surname"));
        QCOMPARE(pasted.first()->left(), left);
    }

    // Each row gives an object, a key that propertyEdits() turns into a call, and the exact sorted
    // list of attributes that may change.
    void propertyEdits_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("changed");
        // A memo that took the page's font gets a font of its own, starting from the page's.
        QTest::addRow("font name, inherited") << "Surname" << "fontName"
            << QStringList{"Surname.Font.Charset", "Surname.Font.Color", "Surname.Font.Height", "Surname.Font.Name",
                           "Surname.Font.Style", "Surname.ParentFont"};
        // Grade already has a font of its own, so a new font name touches a single attribute,
        // against six in the row above.
        QTest::addRow("font name, own") << "Grade" << "fontName" << QStringList{"Grade.Font.Name"};
        QTest::addRow("font size") << "Grade" << "fontSize" << QStringList{"Grade.Font.Height"};
        QTest::addRow("bold") << "Grade" << "bold" << QStringList{"Grade.Font.Style"};
        QTest::addRow("frame left side") << "Grade" << "frameLeft" << QStringList{"Grade.Frame.Typ"};
        QTest::addRow("frame width") << "Grade" << "frameWidth" << QStringList{"Grade.Frame.Width"};
        QTest::addRow("alignment") << "Grade" << "align" << QStringList{"Grade.HAlign"};
        QTest::addRow("word wrap") << "Grade" << "wrap" << QStringList{"Grade.WordWrap"};
        QTest::addRow("visibility") << "Surname" << "hide" << QStringList{"Surname.Visible"};
        QTest::addRow("text") << "Surname" << "text" << QStringList{"Surname.Text"};
        QTest::addRow("left in mm") << "Surname" << "left" << QStringList{"Surname.Left"};
        QTest::addRow("name") << "Grade" << "rename" << QStringList{"Mark.Name"};
    }
    void propertyEdits()
    {
        QFETCH(QString, object);
        QFETCH(QString, edit);
        QFETCH(QStringList, changed);
        FrComponent *c = m_report.findObject(object);
        const QList<FrComponent *> list{c};
        // A key without a branch here would change nothing and fail below, since each row expects
        // at least one difference.
        if (edit == "fontName") m_doc->setFontName(list, QStringLiteral("Liberation Serif"));
        else if (edit == "fontSize") m_doc->setFontSize(list, 14);
        else if (edit == "bold") m_doc->setFontStyle(list, FrFont::Bold, true);
        else if (edit == "frameLeft") m_doc->setFrameSide(list, FrFrame::Left, true);
        else if (edit == "frameWidth") m_doc->setFrameWidth(list, 2);
        else if (edit == "align") m_doc->setAttribute(list, "HAlign", "haRight", "x");
        else if (edit == "wrap") m_doc->setAttribute(list, "WordWrap", "False", "x");
        else if (edit == "hide") m_doc->setAttribute(list, "Visible", "False", "x");
        else if (edit == "text") m_doc->setText(c, QStringLiteral("Строка 1\r\nСтрока 2"));
        else if (edit == "left") m_doc->setEdgeMm(list, Geo::LeftEdge, 39);
        else if (edit == "rename") QVERIFY(m_doc->rename(c, QStringLiteral("Mark")));
        const QByteArray after = current();
        // The differences list the element under its new name for a rename.
        QStringList diff = differences(m_original, after);
        // differences() labels an element by its name in the first save, so the entry arrives as
        // Grade.Name and is turned into Mark.Name to match the row.
        if (edit == "rename")
            diff.replaceInStrings(QStringLiteral("Grade."), QStringLiteral("Mark."));
        QCOMPARE(diff, changed);
        // A single undo is enough even for the inherited font, where six attributes change
        // together.
        m_doc->undoStack()->undo();
        QCOMPARE(current(), m_original);
    }

    void editedValuesReadBack()
    {
        FrComponent *c = obj("Surname");
        m_doc->setFontName({c}, QStringLiteral("Liberation Serif"));
        QCOMPARE(c->fontName(), QStringLiteral("Liberation Serif"));
        QCOMPARE(c->font().height, 16);   // the page's size is kept
        m_doc->setFontSize({c}, 14);
        QCOMPARE(c->fontSize(), 14.0);
        m_doc->setFontStyle({c}, FrFont::Italic, true);
        // An exact match, not a bit test: turning italic on must bring no other style with it.
        QCOMPARE(c->font().style, int(FrFont::Italic));
        m_doc->setEdgeMm({c}, Geo::LeftEdge, 39);
        QCOMPARE(unitsToWholeMm(c->left()), 39);
        // A text of the oldest files stays in Memo.Text.
        c->removeAttr("Text");
        // Written straight to the component, past the document, to set up the old form of the
        // text. setText() then has to update the attribute in use instead of adding Text beside
        // it.
        c->setAttr("Memo.Text", "a");
        m_doc->setText(c, "b");
        QCOMPARE(c->attr("Memo.Text"), QStringLiteral("b"));
        QVERIFY(!c->hasAttr("Text"));
    }

    void typingJoinsIntoOneStep()
    {
        FrComponent *c = obj("Surname");
        // Edits with the same key join into one undo step; a new key starts another, even for the
        // same object and property.
        const int key = m_doc->newMergeKey();
        m_doc->setText(c, "a", key);
        m_doc->setText(c, "ab", key);
        m_doc->setText(c, "abc", key);
        QCOMPARE(m_doc->undoStack()->count(), 1);
        m_doc->setText(c, "abcd", m_doc->newMergeKey());
        QCOMPARE(m_doc->undoStack()->count(), 2);
    }

    void renameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addRow("free") << "Фамилия1" << true;
        QTest::addRow("taken") << "Grade" << false;
        // Names are compared without regard to case, so "grade" clashes with Grade.
        QTest::addRow("taken, other case") << "grade" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("starts with a digit") << "1abc" << false;
        QTest::addRow("space") << "a b" << false;
        // An object's present name does not count as taken by itself.
        QTest::addRow("own name") << "Surname" << true;
    }
    void renameRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QString error;
        QCOMPARE(m_doc->rename(obj("Surname"), name, &error), ok);
        // The error text is filled exactly when the rename is refused.
        QCOMPARE(error.isEmpty(), ok);
    }

    void saveChangesOnlyEditedAttributes()
    {
        FrComponent *memo = obj("Surname");
        m_doc->moveBy({memo}, QPointF(5 * U, 0));
        QVERIFY(m_doc->save(path("saved.fr3")));
        QVERIFY(!m_doc->isModified());
        const QByteArray saved = readFile(path("saved.fr3"));
        QCOMPARE(differences(m_original, saved), QStringList{"Surname.Left"});
        // Line by line: only the moved memo's line differs, and only in its Left.
        const QList<QByteArray> a = m_original.split('\n'), b = saved.split('\n');
        QCOMPARE(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                QVERIFY(a[i].contains("Name=\"Surname\""));
                QVERIFY(QByteArray(a[i]).replace("Left=\"151.1811\"", "").length() > 0);
                // Both Left values are replaced by the same mark, and the rest of the line must
                // then be equal. If the new value were written in any other form than up to 15
                // significant digits, the pattern would not be found and the lines would differ.
                // replace() edits in place, hence the copies.
                QCOMPARE(QByteArray(b[i]).replace(QByteArray("Left=\"") + QByteArray::number(151.1811 + 5 * U, 'g', 15) + "\"", "L"),
                         QByteArray(a[i]).replace("Left=\"151.1811\"", "L"));
            }
        FrReport again;
        QVERIFY(again.load(path("saved.fr3")));
        QCOMPARE(again.findObject("Surname")->left(), 151.1811 + 5 * U);
    }

    void revertToSavedRestoresTree()
    {
        FrComponent *memo = obj("Surname");
        // Moved before the save, so that the saved state differs from the template and a revert to
        // the wrong one would be noticed.
        m_doc->moveBy({memo}, QPointF(U, 0));
        QVERIFY(m_doc->save(path("s.fr3")));
        const QByteArray saved = current();
        m_doc->remove({obj("MasterData1")});
        m_doc->setLandscape(obj("Page1"), true);
        // The spy has to exist before the revert to catch the signal.
        QSignalSpy replaced(m_doc.get(), &FrDesignDocument::treeReplaced);
        m_doc->revertToSaved();
        QCOMPARE(replaced.count(), 1);
        // Checked through the serialized report: memo points into the tree from before the revert
        // and is not used again.
        QCOMPARE(current(), saved);
        QVERIFY(!m_doc->isModified());
        QCOMPARE(m_doc->undoStack()->count(), 0);
    }

    void pageSettings()
    {
        FrComponent *page = obj("Page1");
        m_doc->setLandscape(page, true);
        // Turning the page swaps its sides, 210 x 297 mm becoming 297 x 210.
        QCOMPARE(page->paperWidth(), 297.0);
        QCOMPARE(page->paperHeight(), 210.0);
        QVERIFY(page->landscape());
        m_doc->setPaper(page, 148, 210, 11);
        QCOMPARE(page->attr("PaperSize"), QStringLiteral("11"));
        m_doc->setMargin(page, Geo::LeftEdge, 25.5);
        QCOMPARE(page->leftMargin(), 25.5);
        QCOMPARE(FrDesignGeometry::printableRect(page).left(), mmToUnits(25.5));
        // Three page settings were changed, each as a step of its own.
        for (int i = 0; i < 3; ++i)
            m_doc->undoStack()->undo();
        QCOMPARE(current(), m_original);
    }

    void geometryAndHitTest()
    {
        FrComponent *page = obj("Page1");
        const double m = mmToUnits(10);
        // Grade sits at 0, 5 in its band, the band 200 below the top margin, and the margins are
        // 10 mm: hence m and m + 205 on the page.
        QCOMPARE(FrDesignGeometry::objectRect(obj("Grade")).topLeft(), QPointF(m, m + 205));
        QCOMPARE(FrDesignGeometry::objectAt(page, QPointF(m + 10, m + 210), 1), obj("Grade"));
        // A line of no height is hit within the tolerance.
        QCOMPARE(FrDesignGeometry::objectAt(page, QPointF(m + 400, m + 231), 2), obj("Line1"));
        QCOMPARE(FrDesignGeometry::objectAt(page, QPointF(m + 400, m + 236), 2), nullptr);
        // The band ends between these two points, at 200 + 40 below the margin.
        QCOMPARE(FrDesignGeometry::bandAt(page, QPointF(m + 10, m + 239)), obj("MasterData1"));
        QCOMPARE(FrDesignGeometry::bandAt(page, QPointF(m + 10, m + 241)), nullptr);
        const QList<FrComponent *> inBand = FrDesignGeometry::objectsIn(page, QRectF(m, m + 200, 10, 40));
        QCOMPARE(inBand, (QList<FrComponent *>{obj("Grade"), obj("Line1")}));
        QCOMPARE(FrDesignGeometry::snap(mmToUnits(12.4), 1), mmToUnits(12));
        // Data fields show as written, never evaluated.
        const FrPreparedPage shown = FrDesignGeometry::designPage(page);
        QStringList texts;
        for (const FrPreparedItem &item : shown.items)
            texts << item.text;
        QVERIFY(texts.contains(QStringLiteral("[Фамилия]")));
        QVERIFY(texts.contains(QStringLiteral("[Student.\"Оценка\"]")));
    }

    void background()
    {
        FrComponent *page = obj("Page1");
        QImage scan(2480, 3508, QImage::Format_RGB32);   // A4 at 300 dpi
        scan.fill(QColor(250, 248, 240));
        const QByteArray file = FrDesignBackground::encode(scan, QSizeF(210, 297));
        QImage stored;
        QVERIFY(stored.loadFromData(file));
        // The stored picture is held to 200 dpi: 210 / 25.4 * 200 rounds to 1654 pixels, so the
        // 2480 of the scan must have been reduced.
        QVERIFY(stored.width() <= qRound(210 / 25.4 * 200));
        m_doc->setBackground(page, file);
        // Millimetres from the page's corner; the negative value moves the scan up past the top
        // edge.
        m_doc->setBackgroundOffset(page, 1.5, -2);
        QVERIFY(m_doc->save(path("bg.fr3")));
        QCOMPARE(differences(m_original, current()),
                 QStringList({"Page1.OstrelBackground", "Page1.OstrelBackgroundLeft", "Page1.OstrelBackgroundTop"}));

        FrReport again;
        QVERIFY(again.load(path("bg.fr3")));
        FrComponent *page2 = again.firstPage();
        QVERIFY(FrPageBackground::has(page2));
        QCOMPARE(FrPageBackground::image(page2).size(), stored.size());
        QCOMPARE(FrPageBackground::rect(page2).topLeft(), QPointF(1.5 * U, -2 * U));
        // Any preparation of the saved template, as the application's preview makes it, shows the scan.
        QVERIFY(again.prepare());
        // The first item lies beneath those that follow, so the scan must come first.
        QCOMPARE(again.preparedPages().first().items.first().type, FrPreparedItem::Picture);
        QVERIFY(!again.preparedPages().first().items.first().printable);

        // The preparation that the designer previews shows the scan, not printable, under all.
        QVERIFY(m_doc->preparePreview());
        const FrPreparedPage &p = m_report.preparedPages().first();
        QCOMPARE(p.items.first().type, FrPreparedItem::Picture);
        QVERIFY(!p.items.first().printable);
        QVERIFY(!p.items.first().image.isNull());
        QCOMPARE(p.items.first().rect.topLeft(), QPointF(1.5 * U, -2 * U));
        // The comparison is with the file saved before the preview, so anything the preview left
        // in the report would show.
        QCOMPARE(current(), readFile(path("bg.fr3")));   // nothing of it stays in the template

        // The offset must go along with the picture, as the report has to match the template again
        // without any undo.
        m_doc->clearBackground(page);
        QVERIFY(!FrPageBackground::has(page));
        QCOMPARE(current(), m_original);
    }

    void realSampleEditRoundTrip()
    {
        OSTREL_REQUIRE_SAMPLES();
        const QString sample = SamplePath(QStringLiteral(
            "02-tsvtitan_bis__reports_callcenter_FastReport_CallCenter_Reports_Sergey_Uvedomlenie_licevaya_storona_bez_fona.fr3"));
        FrReport report;
        QVERIFY(report.load(sample));
        // The reference is a save of the loaded report, not the file's bytes, so differences in
        // how the sample was written do not count as edits.
        const QByteArray before = report.saveToData();
        FrDesignDocument doc(report);
        FrComponent *memo = nullptr;
        // Takes the first memo that lies directly on a page, not in a band.
        for (FrComponent *c : report.objects())
            if (c->kind() == FrKind::Memo && c->parent()->isPage()) {
                memo = c;
                break;
            }
        QVERIFY(memo);
        const double left = memo->left();
        doc.setSelection({memo});
        for (int i = 0; i < 5; ++i)
            doc.nudge(1, 0);
        doc.setFontName({memo}, QStringLiteral("Liberation Sans"));
        QVERIFY(doc.save(path("sample.fr3")));
        FrReport again;
        QVERIFY(again.load(path("sample.fr3")));
        FrComponent *moved = again.findObject(memo->name());
        QVERIFY(qAbs(moved->left() - (left + 5 * U)) < 1e-9);
        QCOMPARE(moved->fontName(), QStringLiteral("Liberation Sans"));
        // The dot after the name matters: without it, changes to Memo10 would pass as changes to
        // Memo1.
        for (const QString &d : differences(before, again.saveToData()))
            QVERIFY2(d.startsWith(memo->name() + QLatin1Char('.')), qPrintable(d));
    }
};

// Runs with a QCoreApplication, so the tests need no display; code here must keep to classes that
// work without a GUI application, such as QImage.
QTEST_GUILESS_MAIN(TestFrDesignDocument)
#include "tst_frdesigndocument.moc"
