#pragma once

#include "report/model/FrPreparedPage.h"

#include <QString>
#include <QVector>

namespace fr { class FrReport; }
class IPrompt;
class TSettings;

// What the parameters dialog needs from the main window: the application settings, the report
// component the layout tab edits, the graduate list for the preview, and the modal windows.
class ISettingsHost
{
public:
    virtual ~ISettingsHost() = default;
    virtual TSettings &AppSettings() = 0;
    // Writes the application settings to their file now, so a confirmed change survives a
    // crash; a failure is reported to the user.
    virtual void SaveAppSettings() = 0;
    virtual IPrompt &Prompt() = 0;
    virtual fr::FrReport &Report() = 0;
    // Graduate list: row count, the selected row (1-based, 0 when none), selecting a row and
    // loading the graduate of a row as the current graduate.
    virtual int GraduateCount() const = 0;
    virtual int SelectedGraduate() const = 0;
    virtual void SelectGraduate(int row) = 0;
    virtual void LoadGraduate(int row) = 0;
    // The journal hides the switches its kind has no use for.
    virtual bool HideKindOptions() const = 0;
    virtual void ShowPreview(fr::FrReport &report) = 0;
    virtual void ShowPages(const QVector<fr::FrPreparedPage> &pages, const QString &title) = 0;
    // The designer, modal; it saves to file.
    virtual void Design(fr::FrReport &report, const QString &file) = 0;
};
