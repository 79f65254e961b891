#pragma once

#include "help/ChmFile.h"

#include <QTextBrowser>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QAction;

// Help for the windows: "Справка" shows the contents, F1 in the card shows a tab's topic.
// The help window is one non-modal window for the whole run; it is re-parented to the
// caller's window so that it stays usable above a modal dialog. A missing help file shows
// a note inside the window, never a message box.
void ShowHelp(QWidget *parent);
// A keyword or a page name: "disc" and "disc.htm" both open disc.htm.
void ShowHelpTopic(QWidget *parent, const QString &keyword);
// A help context number of the help file's map; 1 is the graduate card.
void ShowHelpContext(QWidget *parent, int context);
// F1 in any window of the application that has no help key of its own opens the help over
// that window. Lives as long as owner.
void InstallHelpKey(QObject *owner);

// A text browser whose pages, pictures and style sheets come out of a help file.
class THelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget *parent = nullptr);
    void SetHelpFile(const TChmFile *chm) { m_chm = chm; }
    QVariant loadResource(int type, const QUrl &name) override;

private:
    const TChmFile *m_chm = nullptr;
};

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Opens the help file and fills the contents; false when it is missing or not a help file.
    bool OpenFile(const QString &helpFile);
    QString FileName() const { return m_fileName; }
    // Each of these returns false, and shows a note in place of the page, when there is no such page.
    bool ShowContents();
    bool ShowTopic(const QString &page);
    bool ShowContext(int context);

    QString CurrentPage() const;
    QTreeWidget *ContentsTree() const { return m_tree; }
    THelpBrowser *Browser() const { return m_browser; }

    static QUrl PageUrl(const QString &page);

private:
    void fillTree();
    void selectTreeItem(const QString &page);
    void showNote(const QString &text);
    void onAnchorClicked(const QUrl &url);
    void onItemActivated(QTreeWidgetItem *item);

    TChmFile m_chm;
    QString m_fileName;
    QTreeWidget *m_tree = nullptr;
    THelpBrowser *m_browser = nullptr;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
};
