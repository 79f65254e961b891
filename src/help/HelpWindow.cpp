#include "help/HelpWindow.h"

#include "help/HelpContents.h"
#include "help/HelpReader.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>

namespace {

const char *const Scheme = "chm";

QString pageOf(const QUrl &url)
{
    QString path = url.path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

QPointer<THelpWindow> &sharedWindow()
{
    static QPointer<THelpWindow> window;
    return window;
}

// The one help window, opened on the application's help file and made a child of the
// caller's window (a modal dialog blocks every window that is not its own).
THelpWindow *helpWindowFor(QWidget *parent)
{
    QWidget *owner = parent ? parent->window() : nullptr;
    QPointer<THelpWindow> &window = sharedWindow();
    if (!window) {
        window = new THelpWindow(owner);
    } else if (window->parentWidget() != owner) {
        const QRect geometry = window->geometry();
        window->setParent(owner, window->windowFlags() | Qt::Window);
        window->setGeometry(geometry);
    }
    if (window->FileName() != HelpFilePath() || !window->ContentsTree()->topLevelItemCount())
        window->OpenFile(HelpFilePath());
    return window;
}

void present(THelpWindow *window)
{
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

} // namespace

void ShowHelp(QWidget *parent)
{
    THelpWindow *window = helpWindowFor(parent);
    window->ShowContents();
    present(window);
}

void ShowHelpTopic(QWidget *parent, const QString &keyword)
{
    THelpWindow *window = helpWindowFor(parent);
    if (keyword.trimmed().isEmpty())
        window->ShowContents();
    else
        window->ShowTopic(HelpTopicPage(keyword.trimmed()));
    present(window);
}

void ShowHelpContext(QWidget *parent, int context)
{
    THelpWindow *window = helpWindowFor(parent);
    window->ShowContext(context);
    present(window);
}

namespace {

// Sees the F1 that no shortcut of a window took.
class THelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        if (!window)
            window = static_cast<QWidget *>(watched)->window();
        ShowHelp(window);
        return true;
    }
};

} // namespace

void InstallHelpKey(QObject *owner)
{
    qApp->installEventFilter(new THelpKey(owner));
}

THelpBrowser::THelpBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
}

QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    if (!m_chm || !m_chm->IsOpen())
        return QVariant();
    QUrl url = name;
    if (url.isRelative())
        url = source().resolved(url);
    if (url.scheme() != QLatin1String(Scheme))
        return QVariant();
    QByteArray data;
    if (!m_chm->Read(pageOf(url), &data))
        return QVariant();
    if (type == QTextDocument::HtmlResource)
        return DecodeHelpPage(data);
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
    return data;
}

THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Справка"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(16, 16));
    m_back = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Назад"));
    m_back->setShortcut(QKeySequence::Back);
    m_back->setToolTip(tr("Назад (Alt+Стрелка влево)"));
    m_forward = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Вперёд"));
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setToolTip(tr("Вперёд (Alt+Стрелка вправо)"));
    QAction *home = toolBar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Начало"));
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    home->setToolTip(tr("Первая страница справки (Alt+Home)"));
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(close);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setMinimumWidth(180);
    // Long captions scroll rather than lose their ends.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);

    m_browser = new THelpBrowser(this);
    m_browser->SetHelpFile(&m_chm);
    m_browser->document()->setDocumentMargin(12);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({330, 650});
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, &THelpWindow::ShowContents);
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::onAnchorClicked);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this](const QUrl &url) { selectTreeItem(pageOf(url)); });
    connect(m_tree, &QTreeWidget::itemActivated, this, &THelpWindow::onItemActivated);
    // Moving through the contents with the arrow keys shows each page, as a help viewer does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { onItemActivated(item); });
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    resize(980, 660);
    if (parent) {
        const QRect owner = parent->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
}

QUrl THelpWindow::PageUrl(const QString &page)
{
    QUrl url;
    url.setScheme(QLatin1String(Scheme));
    url.setPath(QLatin1Char('/') + page);
    return url;
}

bool THelpWindow::OpenFile(const QString &helpFile)
{
    m_fileName = helpFile;
    m_browser->clearHistory();
    m_chm.Open(helpFile);
    fillTree();
    setWindowTitle(m_chm.Title().isEmpty() ? tr("Справка") : m_chm.Title());
    return m_chm.IsOpen();
}

void THelpWindow::fillTree()
{
    m_tree->clear();
    QString contentsFile = m_chm.ContentsFile();
    if (contentsFile.isEmpty()) {
        const QStringList files = m_chm.FileNames();
        for (const QString &name : files)
            if (name.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive))
                contentsFile = name;
    }
    QByteArray data;
    if (contentsFile.isEmpty() || !m_chm.Read(contentsFile, &data))
        return;
    const std::function<void(const QList<THelpTopic> &, QTreeWidgetItem *)> add =
        [&](const QList<THelpTopic> &topics, QTreeWidgetItem *parent) {
            for (const THelpTopic &topic : topics) {
                auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
                item->setText(0, topic.Name);
                item->setToolTip(0, topic.Name);
                item->setData(0, Qt::UserRole, topic.Local);
                add(topic.Children, item);
            }
        };
    add(ParseHelpContents(DecodeHelpPage(data)), nullptr);
    m_tree->expandAll();
}

bool THelpWindow::ShowContents()
{
    QString page = m_chm.DefaultTopic();
    if (page.isEmpty() && m_tree->topLevelItemCount())
        page = m_tree->topLevelItem(0)->data(0, Qt::UserRole).toString();
    return ShowTopic(page);
}

bool THelpWindow::ShowTopic(const QString &page)
{
    if (!m_chm.IsOpen()) {
        showNote(tr("Файл справки %1 не найден или повреждён.").arg(m_fileName));
        return false;
    }
    const QUrl url = PageUrl(page);
    if (!m_chm.Contains(pageOf(url))) {
        showNote(tr("В справке нет страницы «%1».").arg(page));
        return false;
    }
    m_browser->setSource(url, QTextDocument::HtmlResource);
    return true;
}

bool THelpWindow::ShowContext(int context)
{
    const QString page = m_chm.TopicForContext(context);
    if (page.isEmpty() && m_chm.IsOpen()) {
        showNote(tr("В справке нет раздела с номером %1.").arg(context));
        return false;
    }
    return ShowTopic(page);
}

QString THelpWindow::CurrentPage() const
{
    return pageOf(m_browser->source());
}

void THelpWindow::showNote(const QString &text)
{
    m_browser->setHtml(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

void THelpWindow::onAnchorClicked(const QUrl &link)
{
    const QUrl url = link.isRelative() ? m_browser->source().resolved(link) : link;
    if (url.scheme() == QLatin1String(Scheme))
        m_browser->setSource(url, QTextDocument::HtmlResource);
    else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")
             || url.scheme() == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

void THelpWindow::onItemActivated(QTreeWidgetItem *item)
{
    const QString page = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (!page.isEmpty() && page.compare(CurrentPage(), Qt::CaseInsensitive) != 0)
        ShowTopic(page);
}

void THelpWindow::selectTreeItem(const QString &page)
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString().compare(page, Qt::CaseInsensitive) == 0) {
            const QSignalBlocker blocker(m_tree);
            m_tree->setCurrentItem(*it);
            m_tree->scrollToItem(*it);
            return;
        }
    }
    const QSignalBlocker blocker(m_tree);
    m_tree->clearSelection();
}
