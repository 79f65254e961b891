#pragma once

#include "common/Prompt.h"

class QWidget;

// The prompt interface on Qt's message boxes and file dialogs.
class TQtPrompt : public IPrompt
{
public:
    explicit TQtPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget *parent) { m_parent = parent; }

    Answer Question(const QString &text, const QString &caption, bool withCancel) override;
    bool Confirm(const QString &text, const QString &caption) override;
    int Choose(const QString &text, const QString &caption, const QStringList &buttons) override;
    void Information(const QString &text, const QString &caption = QString()) override;
    void Error(const QString &text) override;
    QString OpenFile(const QString &filter, const QString &dir = QString()) override;
    QString SaveFile(const QString &initialName, const QString &filter, const QString &dir = QString()) override;

private:
    QWidget *m_parent;
};
