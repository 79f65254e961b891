#include "report/designer/FrDesignTextDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace fr {

FrDesignTextDialog::FrDesignTextDialog(const QString &objectName, const QString &text, const QStringList &variables,
                                       QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Текст объекта %1").arg(objectName));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(760, 420);

    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *textLabel = new QLabel(QStringLiteral("&Текст (выражения пишутся в квадратных скобках):"), left);
    m_edit = new QPlainTextEdit(left);
    m_edit->setPlainText(text);
    m_edit->setTabChangesFocus(true);
    textLabel->setBuddy(m_edit);
    leftLayout->addWidget(textLabel);
    leftLayout->addWidget(m_edit);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *listLabel = new QLabel(QStringLiteral("&Переменные и поля:"), right);
    m_filter = new QLineEdit(right);
    m_filter->setPlaceholderText(QStringLiteral("Поиск"));
    m_filter->setClearButtonEnabled(true);
    m_list = new QListWidget(right);
    m_list->addItems(variables);
    listLabel->setBuddy(m_filter);
    auto *insert = new QPushButton(QStringLiteral("&Вставить в текст"), right);
    rightLayout->addWidget(listLabel);
    rightLayout->addWidget(m_filter);
    rightLayout->addWidget(m_list, 1);
    rightLayout->addWidget(insert);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(insert, &QPushButton::clicked, this, &FrDesignTextDialog::insertCurrent);
    connect(m_list, &QListWidget::itemActivated, this, [this] { insertCurrent(); });
    connect(m_filter, &QLineEdit::textChanged, this, &FrDesignTextDialog::filter);
    connect(m_filter, &QLineEdit::returnPressed, this, &FrDesignTextDialog::insertCurrent);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_edit->setFocus();
    m_edit->moveCursor(QTextCursor::End);
}

QString FrDesignTextDialog::text() const
{
    return m_edit->toPlainText();
}

void FrDesignTextDialog::filter(const QString &pattern)
{
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool shown = item->text().contains(pattern, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    if (first && (!m_list->currentItem() || m_list->currentItem()->isHidden()))
        m_list->setCurrentItem(first);
}

void FrDesignTextDialog::insertCurrent()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item || item->isHidden())
        return;
    m_edit->insertPlainText(QLatin1Char('[') + item->text() + QLatin1Char(']'));
    m_edit->setFocus();
}

} // namespace fr
