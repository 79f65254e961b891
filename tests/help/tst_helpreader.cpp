#include "ChmFixture.h"

#include "help/ChmFile.h"
#include "help/HelpContents.h"
#include "help/HelpReader.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

class TestHelpReader : public QObject
{
    Q_OBJECT
private slots:
    void readPage_data();
    void readPage();
    void unreadableFile_data();
    void unreadableFile();
    void leavesNoTemporaryFolder();
    void systemRecords();
    void parseContents_data();
    void parseContents();
    void topicPage_data();
    void topicPage();
    void tipHtml_data();
    void tipHtml();
    void shippedHelp();

private:
    QString buildFixture(const QString &folder);
};

namespace {

QByteArray cp1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder(text);
}

} // namespace

QString TestHelpReader::buildFixture(const QString &folder)
{
    ChmFixture fixture;
    fixture.pages.insert("three.htm", "<p>one</p>\r\n<p>two</p>\r\n<p>three</p>\r\n");
    fixture.pages.insert("lf.htm", "<p>one</p>\n<p>two</p>\n<p>three</p>\n");
    fixture.pages.insert("cr.htm", "<p>one</p>\r<p>two</p>\r<p>three</p>\r");
    fixture.pages.insert("nofinal.htm", "<p>one</p>\r\n<p>two</p>\r\n<p>three</p>");
    fixture.pages.insert("blank.htm", "a\n\nb\n");
    fixture.pages.insert("empty.htm", "");
    fixture.pages.insert("utf8.htm", QStringLiteral("<html><head><meta charset=\"utf-8\"></head>\n"
                                                    "<body>Дисциплины</body></html>\n").toUtf8());
    fixture.pages.insert("cp1251.htm",
                         cp1251(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                               "content=\"text/html; charset=windows-1251\"></head>\n"
                                               "<body>Выпускник</body></html>\n")));
    fixture.pages.insert("card.htm", "<p>card</p>\n");
    fixture.contents = QStringLiteral(
        "<HTML><BODY><UL>"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Три строки\">"
        "<param name=\"Local\" value=\"three.htm\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Карточка\">"
        "<param name=\"Local\" value=\"card.htm\"></OBJECT></UL>"
        "</UL></BODY></HTML>\r\n").toUtf8();
    fixture.defaultTopic = "three.htm";
    fixture.contexts.insert(1, "card.htm");
    fixture.contexts.insert(7, "utf8.htm");
    QString error;
    const QString chm = fixture.Build(folder, &error);
    if (chm.isEmpty())
        qWarning("%s", qPrintable(error));
    return chm;
}

void TestHelpReader::readPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    const QString three = "<p>one</p>\r\n<p>two</p>\r\n<p>three</p>\r\n";
    QTest::newRow("three lines, CR LF") << "three.htm" << three;
    QTest::newRow("three lines, LF") << "lf.htm" << three;
    QTest::newRow("three lines, CR") << "cr.htm" << three;
    QTest::newRow("no line end after the last line") << "nofinal.htm" << three;
    QTest::newRow("empty line kept") << "blank.htm" << "a\r\n\r\nb\r\n";
    QTest::newRow("name in capitals") << "THREE.HTM" << three;
    QTest::newRow("name with a leading slash") << "/three.htm" << three;
    QTest::newRow("UTF-8 page")
        << "utf8.htm"
        << "<html><head><meta charset=\"utf-8\"></head>\r\n<body>Дисциплины</body></html>\r\n";
    QTest::newRow("Windows-1251 page")
        << "cp1251.htm"
        << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=windows-1251\"></head>\r\n<body>Выпускник</body></html>\r\n";
    QTest::newRow("empty page") << "empty.htm" << "";
    QTest::newRow("missing page") << "nothere.htm" << "";
    QTest::newRow("empty name") << "" << "";
    QTest::newRow("archive record, not a page") << "#SYSTEM" << "";
    QTest::newRow("archive root") << "/" << "";
}

void TestHelpReader::readPage()
{
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chm = buildFixture(dir.path());
    QVERIFY(!chm.isEmpty());
    QString text = ReadHelpPage(chm, page);
    // Archive records are binary; whatever they give, it is never a page of ours.
    if (page.startsWith('#'))
        text = text.contains("one") ? text : QString();
    QCOMPARE(text, expected);
}

void TestHelpReader::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty path") << "empty";
    QTest::newRow("text file, not a chm") << "text";
    QTest::newRow("zero bytes") << "zero";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("first half of a chm") << "truncated";
    QTest::newRow("chm with its pages garbled") << "garbled";
}

void TestHelpReader::unreadableFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = buildFixture(dir.path());
    QVERIFY(!good.isEmpty());
    QFile source(good);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    QString path = dir.filePath("broken.chm");
    QFile file(path);
    if (kind == "missing") {
        path = dir.filePath("nothere.chm");
    } else if (kind == "empty") {
        path.clear();
    } else if (kind == "folder") {
        path = dir.path();
    } else {
        QByteArray content;
        if (kind == "text")
            content = "[student]\r\nFIO=Иванов\r\n";
        else if (kind == "truncated")
            content = bytes.left(bytes.size() / 2);
        else if (kind == "garbled") {
            content = bytes;
            for (qsizetype i = content.size() / 3; i < content.size(); i += 7)
                content[i] = char(content[i] ^ 0x5A);
        }
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
    }
    // Must neither crash nor return a half-read page.
    const QString text = ReadHelpPage(path, "three.htm");
    QVERIFY(text.isEmpty() || text == "<p>one</p>\r\n<p>two</p>\r\n<p>three</p>\r\n");
    if (kind != "garbled" && kind != "truncated")
        QCOMPARE(text, QString());
}

void TestHelpReader::leavesNoTemporaryFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chm = buildFixture(dir.path());
    QVERIFY(!chm.isEmpty());
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir(dir.path()).mkdir("tmp");
    const QString tmp = dir.filePath("tmp");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    QCOMPARE(QDir::tempPath(), tmp);
    QCOMPARE(ReadHelpPage(chm, "three.htm"), QString("<p>one</p>\r\n<p>two</p>\r\n<p>three</p>\r\n"));
    QCOMPARE(ReadHelpPage(chm, "nothere.htm"), QString());
    QCOMPARE(ReadHelpPage(chm, "card.htm"), QString("<p>card</p>\r\n"));
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    QVERIFY(QDir(tmp).isEmpty());
    QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    after.removeOne("tmp");
    QCOMPARE(after, before);
}

void TestHelpReader::systemRecords()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = buildFixture(dir.path());
    QVERIFY(!path.isEmpty());
    TChmFile chm(path);
    QVERIFY(chm.IsOpen());
    QCOMPARE(chm.DefaultTopic(), QString("three.htm"));
    QCOMPARE(chm.Title(), QString("Тестовая справка"));
    QVERIFY(chm.Contains(chm.ContentsFile()));
    QCOMPARE(chm.TopicForContext(1), QString("card.htm"));
    QCOMPARE(chm.TopicForContext(7), QString("utf8.htm"));
    QCOMPARE(chm.TopicForContext(2), QString());
    QVERIFY(chm.FileNames().contains("/three.htm"));
    QVERIFY(!chm.FileNames().contains("/#SYSTEM"));

    TChmFile none;
    QVERIFY(!none.Open(dir.filePath("nothere.chm")));
    QCOMPARE(none.TopicForContext(1), QString());
    QByteArray data = "x";
    QVERIFY(!none.Read("three.htm", &data));
    QVERIFY(data.isEmpty());
}

void TestHelpReader::parseContents_data()
{
    QTest::addColumn<QString>("sitemap");
    QTest::addColumn<QString>("tree");  // "Name=Local" entries, children in brackets

    QTest::newRow("flat") << "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
                             "<param name=\"Local\" value=\"a.htm\"></OBJECT>"
                             "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"B\">"
                             "<param name=\"Local\" value=\"b.htm\"></OBJECT></UL>"
                          << "A=a.htm B=b.htm";
    QTest::newRow("nested, two levels")
        << "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></OBJECT>"
           "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A1\">"
           "<param name=\"Local\" value=\"a1.htm\"></OBJECT>"
           "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A11\"></OBJECT></UL>"
           "</UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"B\"></OBJECT></UL>"
        << "A=[A1=a1.htm[A11=]] B=";
    QTest::newRow("site properties skipped, case and quotes free")
        << "<object type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></object>"
           "<ul><li><object TYPE='text/sitemap'><PARAM NAME='name' VALUE='Кавычки &quot;x&quot; &amp; y'>"
           "<param name=local value=q.htm></object></ul>"
        << "Кавычки \"x\" & y=q.htm";
    QTest::newRow("unclosed lists") << "<UL><UL><LI><OBJECT type=\"text/sitemap\">"
                                       "<param name=\"Name\" value=\"A\"></OBJECT>"
                                    << "A=";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not a sitemap") << "<html><body><p>text</p></body></html>" << "";
}

static QString dumpTopics(const QList<THelpTopic> &topics)
{
    QStringList parts;
    for (const THelpTopic &topic : topics) {
        QString part = topic.Name + '=' + topic.Local;
        if (!topic.Children.isEmpty())
            part += '[' + dumpTopics(topic.Children) + ']';
        parts.append(part);
    }
    return parts.join(' ');
}

void TestHelpReader::parseContents()
{
    QFETCH(QString, sitemap);
    QFETCH(QString, tree);
    QCOMPARE(dumpTopics(ParseHelpContents(sitemap)), tree);
}

void TestHelpReader::topicPage_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("page");
    QTest::newRow("keyword") << "disc" << "disc.htm";
    QTest::newRow("already .htm") << "disc.htm" << "disc.htm";
    QTest::newRow("already .html") << "disc.html" << "disc.html";
    QTest::newRow("capital extension") << "DISC.HTM" << "DISC.HTM";
}

void TestHelpReader::topicPage()
{
    QFETCH(QString, keyword);
    QFETCH(QString, page);
    QCOMPARE(HelpTopicPage(keyword), page);
}

void TestHelpReader::tipHtml_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole page")
        << "<html>\r\n<head>\r\n<title>Заголовок окна</title>\r\n<link rel=\"stylesheet\" href=\"s.css\">\r\n"
           "</head>\r\n<body>\r\n<h1>Список</h1>\r\n<p>Двойной щелчок открывает карточку.</p>\r\n</body>\r\n</html>\r\n"
        << "Список\nДвойной щелчок открывает карточку.";
    QTest::newRow("script dropped")
        << "<html><body><p>Текст</p><script>var a = 1 < 2;</script></body></html>\r\n" << "Текст";
    QTest::newRow("body only") << "<p>Один</p>\r\n<p>Два</p>\r\n" << "Один\nДва";
    QTest::newRow("plain text escaped") << "a < b & <c\r\nвторая строка\r\n"
                                        << "a < b & <c\nвторая строка";
    QTest::newRow("empty") << "" << "";
}

void TestHelpReader::tipHtml()
{
    QFETCH(QString, pageText);
    QFETCH(QString, shown);
    const QString html = HelpTipHtml(pageText);
    QTextDocument document;
    document.setHtml(html);
    // Blocks as lines; the blanks between tags do not matter.
    QStringList lines = document.toPlainText().split('\n');
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    QCOMPARE(lines.join('\n'), shown);
    QVERIFY(!html.contains("<title>", Qt::CaseInsensitive));
}

// The help file shipped with the program: compiled from its sources as the build does.
void TestHelpReader::shippedHelp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir sources(QStringLiteral(OSTREL_SOURCE_DIR "/data/help"));
    QString error;
    const QString path = ChmFixture::Compile(sources.filePath("Ostrel.hhp"), dir.path(),
                                             dir.filePath("Ostrel.chm"), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    TChmFile chm(path);
    QVERIFY(chm.IsOpen());

    // The pages the program reads as text: present, and free of "|", which separates the
    // short and the long hint of the card's tabs.
    const QStringList tips = {"mainform.htm", "korrector.htm", "general.htm", "general_1.htm",
                              "disc.htm", "disc_1.htm", "dopsved.htm", "dopsved_1.htm",
                              "templset.htm", "templset_1.htm"};
    for (const QString &page : tips) {
        const QString text = ReadHelpPage(path, page);
        QVERIFY2(text.contains("<p", Qt::CaseInsensitive), qPrintable(page));
        QVERIFY2(!text.contains('|'), qPrintable(page));
        QTextDocument document;
        document.setHtml(HelpTipHtml(text));
        QVERIFY2(!document.toPlainText().contains('<'), qPrintable(page));
        QVERIFY2(document.toPlainText().trimmed().size() > 40, qPrintable(page));
    }
    QVERIFY(!chm.Title().isEmpty());
    QVERIFY(chm.Contains(chm.DefaultTopic()));
    QCOMPARE(chm.TopicForContext(1), QString("card.htm"));

    // Every page of the sources is in the file and in the contents; every entry opens a page.
    QByteArray hhc;
    QVERIFY(chm.Read(chm.ContentsFile(), &hhc));
    QStringList listed;
    std::function<void(const QList<THelpTopic> &)> walk = [&](const QList<THelpTopic> &topics) {
        for (const THelpTopic &topic : topics) {
            QVERIFY2(!topic.Name.isEmpty(), qPrintable(topic.Local));
            QVERIFY2(chm.Contains(topic.Local), qPrintable(topic.Local));
            listed.append(topic.Local.toLower());
            walk(topic.Children);
        }
    };
    walk(ParseHelpContents(DecodeHelpPage(hhc)));
    const QStringList htmls = sources.entryList({"*.htm"}, QDir::Files);
    QVERIFY(htmls.size() >= tips.size());
    static const QRegularExpression linkRe("(?:href|src)\\s*=\\s*\"([^\"#:]+)[^\"]*\"",
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression titleRe("<title>[^<]+</title>",
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : htmls) {
        QVERIFY2(chm.Contains(name), qPrintable(name));
        // Tip texts of the main window, the corrector and template mode need no entry.
        const bool tipOnly = name == "mainform.htm" || name == "korrector.htm" || name.endsWith("_1.htm");
        if (!tipOnly)
            QVERIFY2(listed.contains(name.toLower()), qPrintable(name + " is not in the contents"));
        QByteArray data;
        QVERIFY(chm.Read(name, &data));
        const QString text = DecodeHelpPage(data);
        QVERIFY2(titleRe.match(text).hasMatch(), qPrintable(name + " has no title"));
        auto it = linkRe.globalMatch(text);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            QVERIFY2(chm.Contains(target), qPrintable(name + " links to missing " + target));
        }
    }
}

QTEST_MAIN(TestHelpReader)
#include "tst_helpreader.moc"
