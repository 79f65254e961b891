#pragma once

#include <QList>
#include <QString>

// One entry of a help file's table of contents: its caption, its page ("Local") and sub-entries.
struct THelpTopic
{
    QString Name;
    QString Local;
    QList<THelpTopic> Children;
};

// Reads the sitemap HTML of a contents file (.hhc): nested <UL> lists of <OBJECT type="text/sitemap">
// entries with their "Name" and "Local" parameters. Unknown markup is skipped.
QList<THelpTopic> ParseHelpContents(const QString &sitemap);
