/*
 * Drives a designer window with synthetic keys, mouse events and panel input, then checks the
 * results in the report model, the undo stack and the saved file. Before each test, init() copies
 * a template into a temporary directory, loads it and builds a window on the loaded report;
 * cleanup() destroys that window. The window and the tests share one report object, so an edit
 * made through the canvas or the panel can be read straight from the component. Prompts are
 * replaced by lambdas, which lets a test choose the answer to the save question and count how
 * often it was asked.
 */
#include "report/designer/FrDesignCanvas.h"
#include "report/designer/FrDesignDocument.h"
#include "report/designer/FrDesignGeometry.h"
#include "report/designer/FrDesignerWindow.h"
#include "report/engine/FrReport.h"
#include "report/model/FrUnits.h"

#include <QAction>
#include <QFile>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using namespace fr;

// The designer window driven as a user would: keys and mouse on the page, the property panel,
// saving and closing. The editing itself is tested on the document; here, the wiring.
class TestFrDesignerWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    // Declared before the window that is built on it, so it is destroyed after the window. Each
    // init() loads it afresh, which means component pointers must not be kept from one test to the
    // next.
    FrReport m_report;
    std::unique_ptr<FrDesignerWindow> m_window;
    FrDesignerPrompts::Answer m_answer = FrDesignerPrompts::Cancel;
    int m_asked = 0;

    // Fetched from the window on each call, because every test gets a new window with its own
    // document and canvas.
    FrDesignDocument *doc() { return m_window->document(); }
    FrDesignCanvas *canvas() { return m_window->canvas(); }
    QAction *action(const QString &text)
    {
        // Menu captions carry an ampersand for the shortcut letter; it is stripped before the
        // comparison. No match gives null, which the caller has to check.
        for (QAction *a : m_window->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == text)
                return a;
        return nullptr;
    }
    QPoint centreOf(const char *name)
    {
        // An object drawn up or to the left has a negative width or height, so the rectangle is
        // normalized before it is mapped from page units to widget pixels.
        const QRectF r = FrDesignGeometry::objectRect(m_report.findObject(QString::fromUtf8(name))).normalized();
        return canvas()->toWidget(r.center()).toPoint();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("blank.fr3"));
        // QFile::copy refuses to overwrite, and the directory lives as long as the test object, so
        // the copy left by the previous test has to go first.
        QFile::remove(m_file);
        QVERIFY(QFile::copy(QStringLiteral(OSTREL_TEST_DATA "/blank.fr3"), m_file));
        // QFile::copy also copies the permissions. A read-only source tree would otherwise make
        // the saving tests fail.
        QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(m_report.load(m_file));
        m_window = std::make_unique<FrDesignerWindow>(m_report, m_file, QStringList{QStringLiteral("Фамилия")});
        FrDesignerPrompts prompts;
        prompts.askSave = [this](QWidget *, const QString &q) {
            ++m_asked;
            // The chosen answer is given only to this exact question. Any other wording gets
            // Cancel, so the closing rows that expect the window to go away would fail.
            return q == QStringLiteral("Сохранить изменения?") ? m_answer : FrDesignerPrompts::Cancel;
        };
        // QFAIL returns from the lambda alone: the test is marked as failed, but its remaining
        // lines still run.
        prompts.error = [](QWidget *, const QString &text) { QFAIL(qPrintable(text)); };
        prompts.openFile = [](QWidget *, const QString &, const QString &) { return QString(); };
        prompts.saveFile = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
        m_window->setPrompts(prompts);
        m_asked = 0;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // A fixed zoom keeps the conversion from millimetres to pixels the same for the mouse
        // tests.
        m_window->setZoomPercent(100);
    }
    // The window goes before the next init() reloads the report it works on.
    void cleanup() { m_window.reset(); }

    void keysMoveFontAndSaveReachThePreparedPage()
    {
        FrComponent *memo = m_report.findObject(QStringLiteral("Surname"));
        const double left = memo->left();
        doc()->setSelection({memo});
        canvas()->setFocus();
        // Each Ctrl+arrow moves by one millimetre, 3.7795 units, and a plain arrow by a tenth of
        // that. Five presses to the right add 18.8975 units; one press down takes the top from
        // 75.5906 to 75.96855.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(canvas(), Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(canvas(), Qt::Key_Down);
        QVERIFY(qAbs(memo->left() - (left + 5 * 3.7795)) < 1e-9);
        QVERIFY(qAbs(memo->top() - (75.5906 + 0.37795)) < 1e-9);

        auto *fonts = m_window->findChild<QFontComboBox *>();
        QVERIFY(fonts && fonts->isVisibleTo(m_window.get()));
        fonts->setCurrentFont(QFont(QStringLiteral("Liberation Serif")));
        // Compared with the family the combo box reports, not with the literal, since the machine
        // may not have that font installed.
        QCOMPARE(memo->fontName(), fonts->currentFont().family());
        QVERIFY(m_window->isWindowModified());

        QTest::keySequence(m_window.get(), QKeySequence::Save);
        QVERIFY(!doc()->isModified());
        QVERIFY(m_window->savedAny());

        // A second report reads the file back, so the checks below cover what was written to disk,
        // not what is still in memory.
        FrReport again;
        QVERIFY(again.load(m_file));
        QVERIFY(again.prepare());
        bool found = false;
        // No data set or callback is attached to this report, so the memo's field prints as empty
        // text. It is therefore recognised by being an empty text item of the memo's width.
        for (const FrPreparedItem &item : again.preparedPages().first().items)
            if (item.text.isEmpty() && item.type == FrPreparedItem::Text && qAbs(item.rect.width() - 264.5671) < 1e-6) {
                found = true;
                // Prepared rectangles are measured from the edge of the sheet, while the memo's
                // left starts at the margin; hence the extra 10 mm.
                QVERIFY(qAbs(item.rect.left() - (mmToUnits(10) + left + 5 * 3.7795)) < 1e-6);
                QCOMPARE(item.style->font.name, fonts->currentFont().family());
            }
        QVERIFY(found);
    }

    void panelEditsTheSelection()
    {
        FrComponent *memo = m_report.findObject(QStringLiteral("Surname"));
        doc()->setSelection({memo});
        // Lines typed in the panel are kept as the format keeps them, joined by CR LF.
        auto *text = m_window->findChild<QPlainTextEdit *>();
        QVERIFY(text && text->isVisibleTo(m_window.get()));
        QCOMPARE(text->toPlainText(), QStringLiteral("[Фамилия]"));
        text->setPlainText(QStringLiteral("Первая\nВторая"));
        QCOMPARE(memo->text(), QStringLiteral("Первая\r\nВторая"));
        // Millimetres typed in a field, by the application's constant.
        QDoubleSpinBox *left = nullptr;
        // The field has no name to search by, so it is found by its value: 151.1811 / 3.7795 is
        // about 40.0 mm. The selection must be set first, or the panel would not show that number.
        for (QDoubleSpinBox *spin : m_window->findChildren<QDoubleSpinBox *>())
            if (spin->isVisibleTo(m_window.get()) && qAbs(spin->value() - 151.1811 / 3.7795) < 0.05)
                left = spin;
        QVERIFY(left);
        left->setValue(39);
        QCOMPARE(unitsToWholeMm(memo->left()), 39);
        // 39 mm becomes 39 * 3.7795 = 147.4005 units.
        QCOMPARE(memo->left(), 39 * 3.7795);
        // An undo shows in the panel at once.
        doc()->undoStack()->undo();
        // The tolerance allows for the spin box rounding its value to the decimals it shows.
        QVERIFY(qAbs(left->value() - 151.1811 / 3.7795) < 0.05);
    }

    void commaLocaleTypingSavesPoints()
    {
        // A designer run under a comma locale: millimetres typed with a comma, the file gets points.
        FrComponent *memo = m_report.findObject(QStringLiteral("Surname"));
        doc()->setSelection({memo});
        QDoubleSpinBox *left = nullptr;
        for (QDoubleSpinBox *spin : m_window->findChildren<QDoubleSpinBox *>())
            if (spin->isVisibleTo(m_window.get()) && qAbs(spin->value() - 151.1811 / 3.7795) < 0.05)
                left = spin;
        QVERIFY(left);
        // Only this spin box gets the comma locale, which is enough for it to read "39,5" as 39.5.
        left->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        left->setFocus();
        // Selecting the old value makes the typed text replace it instead of being inserted into
        // it.
        left->selectAll();
        QTest::keyClicks(left, QStringLiteral("39,5"));
        QTest::keyClick(left, Qt::Key_Return);
        QCOMPARE(memo->left(), 39.5 * 3.7795);
        QTest::keySequence(m_window.get(), QKeySequence::Save);
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // 39.5 * 3.7795 = 149.29025, written with a point.
        QVERIFY(saved.contains("Left=\"149.29025\""));
        // Looks for a comma after the leading digits in any of the four geometry attributes, such
        // as Left="149,29025".
        QVERIFY(!QRegularExpression(QStringLiteral("(Left|Top|Width|Height)=\"-?\\d*,")).match(QString::fromUtf8(saved)).hasMatch());
    }

    void mouseDragMovesOnTheGrid()
    {
        FrComponent *memo = m_report.findObject(QStringLiteral("Grade"));
        const QPoint from = centreOf("Grade");
        // Canvas scale is pixels per unit, so multiplying by the units in a millimetre gives
        // pixels per millimetre.
        const double pxPerMm = canvas()->scale() * mmToUnits(1);
        QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, from);
        // The press alone selects the object, before any movement.
        QCOMPARE(doc()->selection(), QList<FrComponent *>{memo});
        QTest::mouseMove(canvas(), from + QPoint(qRound(pxPerMm * 3), 0));
        // Offsets count from the press point, so this replaces the earlier 3 mm and does not add
        // to it. 10.2 and 5.1 mm are deliberately off the grid: without snapping the corner would
        // miss whole millimetres.
        QTest::mouseMove(canvas(), from + QPoint(qRound(pxPerMm * 10.2), qRound(pxPerMm * 5.1)));
        QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, from + QPoint(qRound(pxPerMm * 10.2), qRound(pxPerMm * 5.1)));
        // The corner lands on whole millimetres of the sheet.
        const QPointF corner = FrDesignGeometry::objectRect(memo).topLeft();
        QVERIFY(qAbs(unitsToMm(corner.x()) - qRound(unitsToMm(corner.x()))) < 1e-6);
        QVERIFY(qAbs(unitsToMm(corner.y()) - qRound(unitsToMm(corner.y()))) < 1e-6);
        // The grid check alone could also pass for an object that stayed where it was; this one
        // requires the 10.2 mm drag to end near 10 mm.
        QVERIFY(unitsToMm(memo->left()) > 9 && unitsToMm(memo->left()) < 11);
        // Two moves and a release make a single undo step.
        QCOMPARE(doc()->undoStack()->count(), 1);
    }

    void rubberBandSelects()
    {
        const QRectF band = FrDesignGeometry::bandRect(m_report.findObject(QStringLiteral("MasterData1")));
        // The corners are pulled a few units inside the band, so the drag begins on the band and
        // runs from right to left, giving a rectangle with negative width.
        const QPoint a = canvas()->toWidget(band.topRight() + QPointF(-5, 2)).toPoint();
        const QPoint b = canvas()->toWidget(band.bottomLeft() + QPointF(5, -2)).toPoint();
        QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(canvas(), (a + b) / 2);
        QTest::mouseMove(canvas(), b);
        QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, b);
        // The two are Grade and Line1, as the next step shows; the band itself is not counted.
        QCOMPARE(doc()->selection().size(), 2);
        // Shift-click takes one out again.
        QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, centreOf("Grade"));
        QCOMPARE(doc()->selection(), QList<FrComponent *>{m_report.findObject(QStringLiteral("Line1"))});
    }

    void textToolAddsOnTheBandUnderTheMouse()
    {
        QAction *tool = action(QStringLiteral("Текст"));
        QVERIFY(tool);
        tool->trigger();
        const QRectF band = FrDesignGeometry::bandRect(m_report.findObject(QStringLiteral("MasterData1")));
        // The text dialog that follows a new text object is closed unchanged.
        QTimer::singleShot(0, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        // A modal dialog opened by the click holds this call until it closes, so the timer that
        // closes it has to be queued beforehand.
        QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, canvas()->toWidget(band.topLeft() + QPointF(400, 10)).toPoint());
        QCOMPARE(doc()->selection().size(), 1);
        FrComponent *added = doc()->selection().first();
        QCOMPARE(added->className(), QStringLiteral("TfrxMemoView"));
        QCOMPARE(added->parent()->name(), QStringLiteral("MasterData1"));
        // The tool serves for one object, then the canvas goes back to selecting.
        QCOMPARE(canvas()->tool(), FrDesignCanvas::SelectTool);
        QCOMPARE(doc()->undoStack()->count(), 1);
        // The dialog took the activation, and shortcuts work only in the active window, so the
        // window must be active again before Undo is sent.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keySequence(m_window.get(), QKeySequence::Undo);
        QCOMPARE(doc()->undoStack()->index(), 0);
        // The name is read from the object after its creation was undone, so the undo step has to
        // keep the removed object alive.
        QVERIFY(!m_report.findObject(added->name()));
    }

    void deleteAndCopyPasteKeys()
    {
        FrComponent *memo = m_report.findObject(QStringLiteral("Surname"));
        doc()->setSelection({memo});
        canvas()->setFocus();
        QTest::keySequence(m_window.get(), QKeySequence::Copy);
        QTest::keySequence(m_window.get(), QKeySequence::Paste);
        // Paste gives the copy a free name and selects it, so the Delete below removes the copy
        // and leaves Surname alone.
        QCOMPARE(doc()->selection().first()->name(), QStringLiteral("Memo1"));
        QTest::keyClick(canvas(), Qt::Key_Delete);
        QVERIFY(!m_report.findObject(QStringLiteral("Memo1")));
        // Paste and delete are one step each; copying adds none.
        QCOMPARE(doc()->undoStack()->count(), 2);
    }

    void closing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("fileChanged");
        QTest::addRow("yes saves") << int(FrDesignerPrompts::Yes) << true << true;
        QTest::addRow("no drops the edits") << int(FrDesignerPrompts::No) << true << false;
        QTest::addRow("cancel stays") << int(FrDesignerPrompts::Cancel) << false << false;
    }
    void closing()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, fileChanged);
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        // Closed before the window may write the same file, and opened again afterwards to read
        // the new contents.
        f.close();
        const QByteArray inMemory = m_report.saveToData();
        m_answer = FrDesignerPrompts::Answer(answer);
        doc()->setSelection({m_report.findObject(QStringLiteral("Surname"))});
        // A small move makes the document modified, which is what brings up the question on
        // closing.
        doc()->nudge(1, 0);
        m_window->close();
        QCOMPARE(m_asked, 1);
        QCOMPARE(m_window->isVisible(), !closed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll() != before, fileChanged);
        // Without saving, the caller's report is what it was.
        if (answer == FrDesignerPrompts::No) {
            QCOMPARE(m_report.saveToData(), inMemory);
            // The views let go of the components that went with the edits.
            QCOMPARE(canvas()->page(), m_report.firstPage());
        }
        // Nothing to ask when nothing changed.
        if (!closed) {
            // Undoing the one edit returns the document to its unmodified state, so the second
            // close goes through and the count stays at 1.
            doc()->undoStack()->undo();
            m_window->close();
            QCOMPARE(m_asked, 1);
            QVERIFY(!m_window->isVisible());
        }
    }
};

QTEST_MAIN(TestFrDesignerWindow)
#include "tst_frdesignerwindow.moc"
