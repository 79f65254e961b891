#pragma once

#include <QByteArray>
#include <QString>

// The application's help file, "Ostrel.chm", lies beside the executable.
inline constexpr const char *HelpFileName = "Ostrel.chm";
// Application folder + "/Ostrel.chm".
QString HelpFilePath();

// The whole text of one page of a help file, each line followed by CR LF; an empty text
// when the file or the page is missing or unreadable. Nothing is written to disk.
QString ReadHelpPage(const QString &helpFile, const QString &pageName);

// Page bytes as text: the charset the page declares, else UTF-8, else Windows-1251.
QString DecodeHelpPage(const QByteArray &data);

// The topic page of a help keyword: keyword + ".htm" unless it already ends in ".htm" or ".html".
QString HelpTopicPage(const QString &keyword);

// HTML for a read-only tip panel that renders rich text: the body of a help page with
// compact styles, or plain text escaped, so that no tag ever shows as text.
QString HelpTipHtml(const QString &pageText);
