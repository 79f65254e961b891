#pragma once

#include "report/engine/FrFitReport.h"
#include "report/model/FrComponent.h"
#include "report/model/FrPreparedPage.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace fr {

class FrDataSet;

// A report: the loaded template, the data the application registers for it, and the pages
// prepared from them. Holds no window; the preview and the exporters take its prepared pages.
class FrReport
{
public:
    struct Variable {
        QString name;
        QString value;      // an expression, as the format stores it: 'text', 12, <DS."F">
        QString category;
    };
    // The application's value callback: leave value empty to let the engine resolve the name.
    using ValueCallback = std::function<void(const QString &name, QVariant &value)>;

    FrReport();
    ~FrReport();
    FrReport(const FrReport &) = delete;
    FrReport &operator=(const FrReport &) = delete;

    // ---- Template
    // Empties the report, then reads the file. False without an error when the file does not
    // exist; false with errorString() (and line, column) when it cannot be read; the report is
    // then empty.
    bool load(const QString &path);
    bool loadFromData(const QByteArray &data, const QString &folder = QString());
    bool save(const QString &path, QString *error = nullptr) const;
    QByteArray saveToData() const;
    void clear();
    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }
    int errorLine() const { return m_errorLine; }
    int errorColumn() const { return m_errorColumn; }
    // Code page of attribute values in files of the older header (Windows-1251 by default).
    void setLegacyCodec(const QByteArray &codec) { m_legacyCodec = codec; }

    FrComponent *root() const { return m_root.get(); }
    // Report pages (TfrxReportPage) in file order, and the first of them.
    QList<FrComponent *> pages() const;
    FrComponent *firstPage() const;
    // An object, band or page by name over all pages; nullptr when absent.
    FrComponent *findObject(const QString &name) const;
    // Every object (views) in the report's order.
    QList<FrComponent *> objects() const;

    QList<Variable> variables() const;
    bool hasVariable(const QString &name) const;
    QString variable(const QString &name) const;
    // Sets the expression of a variable, adding it (under category, if given) when absent.
    void setVariable(const QString &name, const QString &expression, const QString &category = QString());
    // The data sets the template lists (their user-visible names).
    QStringList dataSetNames() const;
    QString scriptText() const;
    void setScriptText(const QString &text);
    QString scriptLanguage() const;
    // Shown as the preview's title when not empty.
    QString reportName() const;
    void setReportName(const QString &name);

    // ---- Data and events of the application
    // Not owned; must outlive the preparation. Names compare without case.
    void registerDataSet(const QString &name, FrDataSet *dataSet);
    void unregisterDataSet(const QString &name);
    FrDataSet *dataSet(const QString &name) const;
    void setValueCallback(ValueCallback callback) { m_valueCallback = std::move(callback); }
    const ValueCallback &valueCallback() const { return m_valueCallback; }
    // Called at the start of every preparation, before any value is asked for, and at its end.
    void setBeginDocHandler(std::function<void()> handler) { m_beginDoc = std::move(handler); }
    void setEndDocHandler(std::function<void()> handler) { m_endDoc = std::move(handler); }
    // Warnings (an unsupported script, a missing parent template) as they happen.
    void setWarningHandler(std::function<void(const QString &)> handler) { m_warningHandler = std::move(handler); }
    // ShowMessage of a script: to this handler when a window shows it, else a warning line.
    void setMessageHandler(std::function<void(const QString &)> handler) { m_messageHandler = std::move(handler); }

    // ---- Preparation
    // Runs the template over its data, replacing the prepared pages or appending to them.
    // An error stops the run: the pages made so far stay, errors() holds the text, and the
    // result is false.
    bool prepare(bool startAnew = true);
    QStringList errors() const { return m_errors; }
    QStringList warnings() const { return m_warnings; }
    const QVector<FrPreparedPage> &preparedPages() const { return m_pages; }
    QVector<FrPreparedPage> &preparedPages() { return m_pages; }
    int preparedPageCount() const { return m_pages.size(); }
    void clearPrepared()
    {
        m_pages.clear();
        m_movedBands.clear();
        m_linkedPictures.clear();
        m_preparedWork = m_preparedText = 0;
    }
    // Bands that went on to the next page for want of room on theirs (page: where they would have
    // gone); frFitProblems() adds the texts that do not fit.
    const QVector<FrFitProblem> &movedBands() const { return m_movedBands; }

    // ---- Output without a window
    bool exportPdf(const QString &path, QString *error = nullptr) const;
    // One PNG per page, "page-001.png" and on; the written paths go to files.
    bool exportPng(const QString &folder, double dpi, QStringList *files = nullptr, QString *error = nullptr) const;

private:
    friend class FrEngine;
    void warn(const QString &message);
    void scriptMessage(const QString &text);
    void normalizeRoot();
    // chain: the files being loaded, the one that names this template as its parent first.
    bool loadFile(const QString &path, const QStringList &chain);
    bool loadData(const QByteArray &data, const QString &folder, const QStringList &chain);
    bool mergeParent(const QString &folder, const QStringList &chain);

    std::unique_ptr<FrComponent> m_root;
    QString m_fileName;
    QString m_error;
    bool m_chainBroken = false; // the error is an inheritance cycle or depth: no parent may hide it
    int m_errorLine = 0;
    int m_errorColumn = 0;
    QByteArray m_legacyCodec = QByteArrayLiteral("windows-1251");
    QHash<QString, FrDataSet *> m_dataSets;   // by lower-case name
    ValueCallback m_valueCallback;
    std::function<void()> m_beginDoc, m_endDoc;
    std::function<void(const QString &)> m_warningHandler;
    std::function<void(const QString &)> m_messageHandler;
    QStringList m_errors;
    QStringList m_warnings;
    QVector<FrPreparedPage> m_pages;
    QVector<FrFitProblem> m_movedBands;
    // Pictures of FileLink by path, read once while the file stays as it was: a scanned form
    // read again for every record took its size in memory each time.
    struct LinkedPicture {
        QDateTime modified;
        qint64 size = 0;
        QImage image;
    };
    QHash<QString, LinkedPicture> m_linkedPictures;
    // Layout work and memo text of every run since the pages were cleared (see FrEngine::spend).
    qint64 m_preparedWork = 0, m_preparedText = 0;
};

} // namespace fr
