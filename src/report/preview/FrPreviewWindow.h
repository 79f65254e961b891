#pragma once

#include "report/model/FrPreparedPage.h"

#include <QDialog>
#include <QPointF>
#include <QStringList>
#include <QVector>
#include <functional>

class QComboBox;
class QPrinter;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace fr {

class FrPageView;
class FrReport;

// The modal preview of prepared pages: paging, zoom, printing at 100 % and PDF export.
class FrPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    enum ZoomMode { PageWidth, WholePage, Percent };

    FrPreviewWindow(const QVector<FrPreparedPage> &pages, const QString &title, QWidget *parent = nullptr);
    // Shows the report's prepared pages modally, titled with its report name; "Экспорт в PDF…"
    // proposes pdfFileName when given.
    static void showReport(const FrReport &report, QWidget *parent = nullptr, const QString &pdfFileName = QString());
    void setPdfFileName(const QString &name) { m_pdfName = name; }

    int currentPage() const { return m_current; }
    int pageCount() const { return m_pages.size(); }
    void setCurrentPage(int index);
    void setZoom(ZoomMode mode, double percent = 100);
    double zoomPercent() const;
    // What the preparation warned about (objects it cannot print …), shown above the pages.
    void setWarnings(const QStringList &warnings);
    QString warningText() const;

    // Printer calibration: the millimetres every page sent to a printer is moved by, asked at
    // each print. The screen and PDF export are never moved.
    static void setPrintShiftSource(std::function<QPointF()> source);
    static QPointF printShift();
    // Pages first..last (0-based) on a printer the caller has set up, moved by the print shift.
    static bool printPages(QPrinter &printer, const QVector<FrPreparedPage> &pages, int first, int last);

public slots:
    void print();
    // Asks for a file name; returns false when cancelled or when the file cannot be written.
    bool exportPdf();
    bool exportPdfTo(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyZoom();
    void updatePageControls();
    void onScrolled();

    QVector<FrPreparedPage> m_pages;
    QString m_pdfName;
    QString m_title;   // as the caller gave it: the exported PDF's title
    FrPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_warnings = nullptr;
    ZoomMode m_zoomMode = PageWidth;
    double m_percent = 100;
    int m_current = 0;
    bool m_syncing = false;
};

} // namespace fr
