/*
 * Plays the user for code that asks through IPrompt. A test fills the queues before it triggers an
 * action; a dialog call then takes the front entry, and the texts shown are logged for checks
 * afterwards. An empty queue acts as a user who backs out: Cancel, or no file name.
 */
#pragma once

#include "common/Prompt.h"

#include <QStringList>

// Answers questions and file dialogs from queues and records what was shown.
class FakePrompt : public IPrompt
{
public:
    QList<Answer> answers;
    QStringList openFiles, saveFiles;
    QStringList questions, informations, errors;

    Answer Question(const QString &text, const QString &caption, bool) override
    {
        questions << caption + QLatin1Char('|') + text;
        return answers.isEmpty() ? Cancel : answers.takeFirst();
    }
    QList<int> choices;
    int Choose(const QString &text, const QString &caption, const QStringList &buttons) override
    {
        questions << caption + QLatin1Char('|') + text;
        // With nothing queued the last button is pressed: four buttons give 3.
        return choices.isEmpty() ? int(buttons.size()) - 1 : choices.takeFirst();
    }
    void Information(const QString &text, const QString &) override { informations << text; }
    void Error(const QString &text) override { errors << text; }
    QString OpenFile(const QString &, const QString &) override
    {
        return openFiles.isEmpty() ? QString() : openFiles.takeFirst();
    }
    QString SaveFile(const QString &, const QString &, const QString &) override
    {
        return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst();
    }
};
