#include "shell/QtPrompt.h"

#include "common/ErrorText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString appTitle() { return QStringLiteral("Острел"); }
} // namespace

IPrompt::Answer TQtPrompt::Question(const QString &text, const QString &caption, bool withCancel)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? appTitle() : caption, text,
                    QMessageBox::Yes | QMessageBox::No | (withCancel ? QMessageBox::Cancel : QMessageBox::NoButton),
                    m_parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    if (withCancel) {
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
        box.setEscapeButton(QMessageBox::Cancel);
    }
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return withCancel ? Cancel : No;
    }
}

bool TQtPrompt::Confirm(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? appTitle() : caption, text,
                    QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

int TQtPrompt::Choose(const QString &text, const QString &caption, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? appTitle() : caption, text, QMessageBox::NoButton,
                    m_parent);
    QList<QAbstractButton *> added;
    for (const QString &b : buttons)
        added << box.addButton(b, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (added.isEmpty())
        return -1;
    box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    box.setEscapeButton(added.last());
    box.exec();
    const int chosen = int(added.indexOf(box.clickedButton()));
    return chosen < 0 ? int(added.size()) - 1 : chosen;
}

void TQtPrompt::Information(const QString &text, const QString &caption)
{
    QMessageBox::information(m_parent, caption.isEmpty() ? appTitle() : caption, text);
}

void TQtPrompt::Error(const QString &text)
{
    QMessageBox::critical(m_parent, appTitle(), ReadableErrorText(text));
}

QString TQtPrompt::OpenFile(const QString &filter, const QString &dir)
{
    return QFileDialog::getOpenFileName(m_parent, QStringLiteral("Открыть"), dir, filter);
}

QString TQtPrompt::SaveFile(const QString &initialName, const QString &filter, const QString &dir)
{
    const QString start = dir.isEmpty() ? initialName : dir + QLatin1Char('/') + initialName;
    return QFileDialog::getSaveFileName(m_parent, QStringLiteral("Сохранить как"), start, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
