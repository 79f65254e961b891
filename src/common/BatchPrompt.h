#pragma once

#include "common/ErrorText.h"
#include "common/Prompt.h"

#include <QStringList>
#include <QTextStream>

// The prompt of runs without a window: no one is there to answer, so questions get "Нет" and
// file dialogs are cancelled; messages are kept and, when a stream is given, written to it.
class TBatchPrompt : public IPrompt
{
public:
    explicit TBatchPrompt(QTextStream *out = nullptr) : m_out(out) {}
    Answer Question(const QString &, const QString &, bool) override { return No; }
    void Information(const QString &text, const QString &) override { message(text); }
    void Error(const QString &text) override { message(ReadableErrorText(text)); }
    QString OpenFile(const QString &, const QString &) override { return QString(); }
    QString SaveFile(const QString &, const QString &, const QString &) override { return QString(); }
    const QStringList &Messages() const { return m_messages; }

private:
    void message(const QString &text)
    {
        m_messages << text;
        if (m_out)
            *m_out << text << Qt::endl;
    }

    QTextStream *m_out;
    QStringList m_messages;
};
