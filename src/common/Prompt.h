#pragma once

#include <QString>
#include <QStringList>

// Every question, message and file dialog goes through this interface, so command flows can
// be tested without windows.
class IPrompt
{
public:
    enum Answer { Yes, No, Cancel };
    virtual ~IPrompt() = default;

    // Да / Нет / Отмена when withCancel, else Да / Нет.
    virtual Answer Question(const QString &text, const QString &caption, bool withCancel) = 0;
    // ОК / Отмена with Отмена as the default button; true on ОК.
    virtual bool Confirm(const QString &text, const QString &caption)
    {
        return Question(text, caption, false) == Yes;
    }
    // A question with buttons of the given captions, the first the default one: the index of
    // the button chosen; the last one when the window is closed otherwise. Without anyone to
    // ask, the last one.
    virtual int Choose(const QString &text, const QString &caption, const QStringList &buttons)
    {
        Q_UNUSED(text);
        Q_UNUSED(caption);
        return int(buttons.size()) - 1;
    }
    virtual void Information(const QString &text, const QString &caption = QString()) = 0;
    virtual void Error(const QString &text) = 0;
    // Empty result: the dialog was cancelled.
    virtual QString OpenFile(const QString &filter, const QString &dir = QString()) = 0;
    // The caller asks about overwriting, on the final name it writes to.
    virtual QString SaveFile(const QString &initialName, const QString &filter,
                             const QString &dir = QString()) = 0;
};
