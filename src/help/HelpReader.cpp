#include "help/HelpReader.h"

#include "common/AppPaths.h"
#include "help/ChmFile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>

QString HelpFilePath()
{
    return AppPaths::ApplicationFolder() + QLatin1String(HelpFileName);
}

QString DecodeHelpPage(const QByteArray &data)
{
    QStringDecoder declared = QStringDecoder::decoderForHtml(data);
    if (declared.isValid()) {
        const QString text = declared(data);
        if (!declared.hasError())
            return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? QString(cp1251(data)) : QString::fromLatin1(data);
}

QString ReadHelpPage(const QString &helpFile, const QString &pageName)
{
    TChmFile chm;
    QByteArray data;
    if (!chm.Open(helpFile) || !chm.Read(pageName, &data))
        return QString();
    QString text = DecodeHelpPage(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isEmpty())
        return QString();
    // Lines end in CR LF, LF or CR; the result ends every line, the last one too, in CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text + QLatin1String("\r\n");
}

QString HelpTopicPage(const QString &keyword)
{
    const QString lower = keyword.toLower();
    if (lower.endsWith(QLatin1String(".htm")) || lower.endsWith(QLatin1String(".html")))
        return keyword;
    return keyword + QLatin1String(".htm");
}

QString HelpTipHtml(const QString &pageText)
{
    if (pageText.trimmed().isEmpty())
        return QString();
    QString body;
    if (Qt::mightBeRichText(pageText)) {
        static const QRegularExpression bodyRe(QStringLiteral("<body[^>]*>(.*)</body>"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression headRe(QStringLiteral("<head[^>]*>.*</head>"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = bodyRe.match(pageText);
        body = match.hasMatch() ? match.captured(1) : QString(pageText).remove(headRe);
        // Scripts would show as text in a panel that does not run them.
        static const QRegularExpression scriptRe(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::DotMatchesEverythingOption);
        body.remove(scriptRe);
    } else {
        body = pageText.trimmed().toHtmlEscaped();
        body.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    // The panel is a few lines high: headings at text size, little space between blocks.
    return QStringLiteral("<html><head><style>"
                          "h1, h2, h3 { font-size: medium; font-weight: bold; margin: 0 0 2px 0; }"
                          "p { margin: 0 0 3px 0; } ul, ol { margin: 0 0 3px 0; }"
                          "</style></head><body>")
        + body + QStringLiteral("</body></html>");
}
