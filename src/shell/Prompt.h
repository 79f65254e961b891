#pragma once

#include <QString>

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
    virtual void Information(const QString &text, const QString &caption = QString()) = 0;
    virtual void Error(const QString &text) = 0;
    // Empty result: the dialog was cancelled.
    virtual QString OpenFile(const QString &filter, const QString &dir = QString()) = 0;
    // The caller asks about overwriting, on the final name it writes to.
    virtual QString SaveFile(const QString &initialName, const QString &filter,
                             const QString &dir = QString()) = 0;
};
