#pragma once

#include "journal/Journal.h"

// The window side of a journal in tests: counts openings and closings, keeps the caption and
// answers the new-journal wizard with a prepared result.
class FakeJournalHost : public IJournalHost
{
public:
    QString caption;
    int opened = 0, closed = 0;
    bool wizardAccepts = false;
    TWizardResult wizard;
    void JournalOpened() override { ++opened; }
    void JournalClosed() override
    {
        ++closed;
        caption = QStringLiteral("Острел");
    }
    void SetCaption(const QString &c) override { caption = c; }
    bool RunWizard(TWizardResult &r) override
    {
        r = wizard;
        return wizardAccepts;
    }
};
