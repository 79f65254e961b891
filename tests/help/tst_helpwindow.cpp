#include "ChmFixture.h"

#include "help/HelpWindow.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class TestHelpWindow : public QObject
{
    Q_OBJECT
private slots:
    void contentsAndTopics();
    void linksAndHistory();
    void resources();
    void missingFile();
    void sharedWindowFollowsCaller();

private:
    QString build(const QString &folder);
};

QString TestHelpWindow::build(const QString &folder)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    ChmFixture fixture;
    fixture.pages.insert("index.htm", QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Введение</title>"
        "<link rel=\"stylesheet\" href=\"s.css\"></head>\n<body><h1>Введение</h1>\n"
        "<p>Откройте <a href=\"card.htm\">карточку</a>.</p><img src=\"pic.png\">\n</body></html>\n").toUtf8());
    fixture.pages.insert("card.htm", QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Карточка</title></head>\n"
        "<body><p>Карточка выпускника</p>\n<p><a href=\"http://example.org/\">сайт</a></p></body></html>\n").toUtf8());
    fixture.pages.insert("disc.htm", QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Дисциплины</title></head>\n"
        "<body><p>Вкладка дисциплин</p></body></html>\n").toUtf8());
    fixture.pages.insert("s.css", "h1 { color: #112233; }\n");
    fixture.pages.insert("pic.png", png);
    fixture.contents = QStringLiteral(
        "<HTML><BODY><UL>"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Введение\">"
        "<param name=\"Local\" value=\"index.htm\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Карточка\">"
        "<param name=\"Local\" value=\"card.htm\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Дисциплины\">"
        "<param name=\"Local\" value=\"disc.htm\"></OBJECT></UL></UL>"
        "</UL></BODY></HTML>\r\n").toUtf8();
    fixture.defaultTopic = "index.htm";
    fixture.contexts.insert(1, "card.htm");
    QString error;
    const QString chm = fixture.Build(folder, &error);
    if (chm.isEmpty())
        qWarning("%s", qPrintable(error));
    return chm;
}

void TestHelpWindow::contentsAndTopics()
{
    QTemporaryDir dir;
    const QString chm = build(dir.path());
    QVERIFY(!chm.isEmpty());
    THelpWindow window;
    QVERIFY(window.OpenFile(chm));
    QCOMPARE(window.windowTitle(), QString("Тестовая справка"));

    QTreeWidget *tree = window.ContentsTree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *intro = tree->topLevelItem(0);
    QCOMPARE(intro->text(0), QString("Введение"));
    QCOMPARE(intro->childCount(), 1);
    QCOMPARE(intro->child(0)->child(0)->text(0), QString("Дисциплины"));

    QVERIFY(window.ShowContents());
    QCOMPARE(window.CurrentPage(), QString("index.htm"));
    QVERIFY(window.Browser()->toPlainText().contains("Откройте карточку."));
    QCOMPARE(tree->currentItem(), intro);

    QVERIFY(window.ShowContext(1));
    QCOMPARE(window.CurrentPage(), QString("card.htm"));
    QCOMPARE(tree->currentItem(), intro->child(0));

    // Choosing an entry of the contents, by mouse or arrow keys, opens its page.
    tree->setCurrentItem(intro->child(0)->child(0));
    QCOMPARE(window.CurrentPage(), QString("disc.htm"));
    QVERIFY(window.Browser()->toPlainText().contains("Вкладка дисциплин"));

    QVERIFY(!window.ShowTopic("nothere.htm"));
    QVERIFY(window.Browser()->toPlainText().contains("нет страницы «nothere.htm»"));
    QVERIFY(!window.ShowContext(42));
    QVERIFY(window.Browser()->toPlainText().contains("42"));
}

void TestHelpWindow::linksAndHistory()
{
    QTemporaryDir dir;
    const QString chm = build(dir.path());
    QVERIFY(!chm.isEmpty());
    THelpWindow window;
    QVERIFY(window.OpenFile(chm));
    QVERIFY(window.ShowContents());
    emit window.Browser()->anchorClicked(QUrl("card.htm"));
    QCOMPARE(window.CurrentPage(), QString("card.htm"));
    QVERIFY(window.Browser()->isBackwardAvailable());
    window.Browser()->backward();
    QCOMPARE(window.CurrentPage(), QString("index.htm"));
    QVERIFY(window.Browser()->isForwardAvailable());
}

void TestHelpWindow::resources()
{
    QTemporaryDir dir;
    const QString chm = build(dir.path());
    QVERIFY(!chm.isEmpty());
    THelpWindow window;
    QVERIFY(window.OpenFile(chm));
    QVERIFY(window.ShowContents());
    THelpBrowser *browser = window.Browser();
    const QVariant picture = browser->loadResource(QTextDocument::ImageResource, QUrl("pic.png"));
    QImage image;
    QVERIFY(image.loadFromData(picture.toByteArray()));
    QCOMPARE(image.size(), QSize(8, 8));
    QCOMPARE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl("s.css")).toString(),
             QString("h1 { color: #112233; }\n"));
    QVERIFY(!browser->loadResource(QTextDocument::ImageResource, QUrl("none.png")).isValid());
    // Nothing outside the help file is reached.
    QVERIFY(!browser->loadResource(QTextDocument::HtmlResource,
                                   QUrl::fromLocalFile(chm)).isValid());
}

void TestHelpWindow::missingFile()
{
    QTemporaryDir dir;
    THelpWindow window;
    QVERIFY(!window.OpenFile(dir.filePath("Ostrel.chm")));
    QCOMPARE(window.ContentsTree()->topLevelItemCount(), 0);
    QVERIFY(!window.ShowContents());
    QVERIFY(window.Browser()->toPlainText().contains("не найден"));
    QVERIFY(!window.ShowContext(1));
}

void TestHelpWindow::sharedWindowFollowsCaller()
{
    // The application folder has no help file here: the window still opens, with a note.
    QWidget mainWindow;
    mainWindow.show();
    ShowHelp(&mainWindow);
    THelpWindow *window = mainWindow.findChild<THelpWindow *>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QVERIFY(window->Browser()->toPlainText().contains("не найден"));

    // F1 in a modal card: the same window moves to the card, so the card does not block it.
    QDialog card(&mainWindow);
    card.show();
    auto *edit = new QWidget(&card);
    ShowHelpTopic(edit, "disc");
    QCOMPARE(card.findChild<THelpWindow *>(), window);
    QVERIFY(!mainWindow.findChild<THelpWindow *>(QString(), Qt::FindDirectChildrenOnly));
    QVERIFY(window->isVisible());
    ShowHelpContext(&card, 1);
    QCOMPARE(card.findChild<THelpWindow *>(), window);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
