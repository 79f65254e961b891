#include "templates/TemplatesForm.h"

#include "common/LumoError.h"
#include "common/Prompt.h"
#include "templates/TemplateFolder.h"
#include "templates/TemplateUnit.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Captions sort as a Russian reader expects (Ё with Е, letter case aside).
class TTemplateItem : public QListWidgetItem
{
public:
    explicit TTemplateItem(const QString &caption) : QListWidgetItem(caption)
    {
        setFlags(flags() | Qt::ItemIsEditable);
    }
    bool operator<(const QListWidgetItem &other) const override
    {
        return QString::localeAwareCompare(text(), other.text()) < 0;
    }
};

// The end of an in-place edit renames the file. The rename (and any message) runs after the
// editor has closed, so a message box never interrupts the editor's own focus handling.
class TCaptionDelegate : public QStyledItemDelegate
{
public:
    TCaptionDelegate(TTemplatesForm *form) : QStyledItemDelegate(form), m_form(form) {}

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        QListWidgetItem *item = m_form->List()->item(index.row());
        if (!edit || !item || edit->text() == item->text())
            return;
        const QString caption = edit->text();
        const QString old = item->text();
        TTemplatesForm *form = m_form; // the context object: the call is dropped with the form
        QMetaObject::invokeMethod(
            m_form,
            [form, old, caption] {
                const QList<QListWidgetItem *> found = form->List()->findItems(old, Qt::MatchExactly);
                if (!found.isEmpty() && form->lvTemplatesEdited(found.first(), caption))
                    found.first()->setText(caption);
            },
            Qt::QueuedConnection);
    }

private:
    TTemplatesForm *m_form;
};

} // namespace

TTemplatesForm::TTemplatesForm(ITemplatesHost &host, QWidget *parent)
    : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("TemplatesForm"));
    setWindowTitle(QStringLiteral("Список шаблонов"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(800, 440);

    QStyle *s = style();
    QAction *create = addAction(QStringLiteral("CreateTmpl"), QStringLiteral("Создать шаблон"));
    create->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    create->setShortcut(QKeySequence(Qt::Key_Insert));
    QAction *edit = addAction(QStringLiteral("EditTmpl"), QStringLiteral("Редактировать шаблон"));
    edit->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    QAction *copy = addAction(QStringLiteral("CopyTmpl"), QStringLiteral("Копировать шаблон"));
    copy->setIcon(s->standardIcon(QStyle::SP_FileLinkIcon));
    QAction *del = addAction(QStringLiteral("DeleteTmpl"), QStringLiteral("Удалить шаблон"));
    del->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    QAction *rename = addAction(QStringLiteral("actRename"), QStringLiteral("Переименовать шаблон"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    QAction *close = addAction(QStringLiteral("Action1"), QStringLiteral("Закрыть"));
    close->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    connect(create, &QAction::triggered, this, &TTemplatesForm::CreateTmplExecute);
    connect(edit, &QAction::triggered, this, &TTemplatesForm::EditTmplExecute);
    connect(copy, &QAction::triggered, this, &TTemplatesForm::CopyTmplExecute);
    connect(del, &QAction::triggered, this, &TTemplatesForm::DeleteTmplExecute);
    connect(rename, &QAction::triggered, this, &TTemplatesForm::actRenameExecute);
    connect(close, &QAction::triggered, this, &TTemplatesForm::Action1Execute);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->addAction(create);
    bar->addAction(edit);
    bar->addAction(copy);
    bar->addAction(del);
    bar->addSeparator();
    bar->addAction(close);
    layout->addWidget(bar);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lvTemplates"));
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_list->setItemDelegate(new TCaptionDelegate(this));
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget#lvTemplates::item { border-bottom: 1px solid #d8d8d8; padding: 3px; }"
        "QListWidget#lvTemplates::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(create);
    popup->addAction(copy);
    popup->addAction(del);
    popup->addAction(rename);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->popup(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { EditTmplExecute(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TTemplatesForm::updateActions);
    layout->addWidget(m_list, 1);
    updateActions();
}

QAction *TTemplatesForm::addAction(const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    QDialog::addAction(a);
    m_actions.insert(name, a);
    return a;
}

QString TTemplatesForm::Folder() const
{
    return TemplateFolder(m_host.AppSettings());
}

QString TTemplatesForm::selectedCaption() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool TTemplatesForm::SelectTemplate(const QString &caption)
{
    const QList<QListWidgetItem *> found = m_list->findItems(caption, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_list->setCurrentItem(found.first());
    return true;
}

void TTemplatesForm::updateActions()
{
    const bool any = !m_list->selectedItems().isEmpty();
    for (const char *n : {"EditTmpl", "CopyTmpl", "DeleteTmpl", "actRename"})
        Action(QLatin1String(n))->setEnabled(any);
}

void TTemplatesForm::run(const std::function<void()> &command)
{
    m_host.RunCommand(command);
}

void TTemplatesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    run([this] { FormShow(); });
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->setFocus();
}

void TTemplatesForm::FormShow()
{
    const QString current = selectedCaption();
    m_list->clear();
    for (const QString &name : ListTemplateNames(Folder()))
        m_list->addItem(new TTemplateItem(name));
    if (!current.isEmpty())
        SelectTemplate(current);
    updateActions();
}

void TTemplatesForm::CreateTmplExecute()
{
    run([this] {
        const QString name = NewTemplateName(Folder());
        TStudent record;
        record.markslist().Assign(m_host.MarksVocabulary());
        WriteTemplateFile(TemplateFileName(Folder(), name), record);
        FormShow();
        SelectTemplate(name);
    });
}

void TTemplatesForm::EditTmplExecute()
{
    const QString caption = selectedCaption();
    if (caption.isEmpty())
        return;
    run([this, caption] {
        const QString file = TemplateFileName(Folder(), caption);
        TStudent &current = m_host.CardRecord();
        TTemplateLoader(&current).Load(file, current);
        if (m_host.EditTemplate(caption))
            WriteTemplateFile(file, current);
        FormShow();
    });
}

void TTemplatesForm::CopyTmplExecute()
{
    const QString caption = selectedCaption();
    if (caption.isEmpty())
        return;
    run([this, caption] {
        const QString copy = CopyTemplateName(Folder(), caption);
        QFile::copy(TemplateFileName(Folder(), caption), TemplateFileName(Folder(), copy));
        FormShow();
        SelectTemplate(copy);
    });
}

void TTemplatesForm::DeleteTmplExecute()
{
    const QString caption = selectedCaption();
    if (caption.isEmpty())
        return;
    if (m_host.Prompt().Question(QStringLiteral("Вы действительно хотите удалить шаблон %1?").arg(caption),
                                 QStringLiteral("Удаление"), false)
        != IPrompt::Yes)
        return;
    run([this, caption] {
        QFile::remove(TemplateFileName(Folder(), caption));
        FormShow();
    });
}

void TTemplatesForm::actRenameExecute()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (!selected.isEmpty())
        m_list->editItem(selected.first());
}

bool TTemplatesForm::lvTemplatesEdited(QListWidgetItem *item, const QString &newCaption)
{
    QString from, to;
    try {
        from = TemplateFileName(Folder(), item->text());
        to = TemplateFileName(Folder(), newCaption);
    } catch (const ELumoError &e) {
        m_host.Prompt().Error(e.message());
        return false;
    }
    if (from == to || QFile::rename(from, to))
        return true;
    if (QFile::exists(to))
        m_host.Prompt().Information(
            QStringLiteral("Шаблон %1 уже существует, выберите другое имя").arg(newCaption));
    return false;
}

void TTemplatesForm::Action1Execute()
{
    accept();
}
