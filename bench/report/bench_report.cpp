// Prepares a master-detail report of about 500 pages and exports it to PDF; prints pages per second,
// and how long a plain QPainter program takes to draw the same pages into a PDF (the floor).
#include "PdfFloor.h"
#include "report/engine/FrCallbackDataSet.h"
#include "report/engine/FrReport.h"
#include "report/engine/FrTableDataSet.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace fr;

namespace {

const char *kTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport>
  <TfrxReportPage Name="Page1">
    <TfrxPageHeader Name="PageHeader1" Top="10" Height="30" Width="718">
      <TfrxMemoView Name="Title" Width="718" Height="24" HAlign="haCenter" ParentFont="False" Font.Height="-16" Font.Style="1" Font.Name="Arial" Text="Ведомость выдачи аттестатов"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="Master1" Top="60" Height="22" Width="718" DataSetName="Classes">
      <TfrxMemoView Name="ClassName" Width="500" Height="20" ParentFont="False" Font.Height="-13" Font.Style="1" Font.Name="Arial" Frame.Typ="8" Text="Класс [Classes.&#34;Name&#34;], учитель [Classes.&#34;Teacher&#34;]"/>
    </TfrxMasterData>
    <TfrxDetailData Name="Detail1" Top="100" Height="19" Width="718" DataSetName="Pupils">
      <TfrxMemoView Name="No" Width="40" Height="19" Frame.Typ="15" HAlign="haRight" Text="[Line]"/>
      <TfrxMemoView Name="Fio" Left="40" Width="330" Height="19" Frame.Typ="15" Text="[Pupils.&#34;FIO&#34;]"/>
      <TfrxMemoView Name="Born" Left="370" Width="110" Height="19" Frame.Typ="15" HAlign="haCenter" Text="[Pupils.&#34;Born&#34;]"/>
      <TfrxMemoView Name="Mark" Left="480" Width="238" Height="19" Frame.Typ="15" Text="[IIF(&#60;Pupils.&#34;Mark&#34;&#62; = 5, 'отлично', 'хорошо')]"/>
    </TfrxDetailData>
    <TfrxFooter Name="Footer1" Top="130" Height="22" Width="718">
      <TfrxMemoView Name="Total" Width="718" Height="20" HAlign="haRight" Text="Всего в классе: [COUNT(Detail1)]"/>
    </TfrxFooter>
    <TfrxPageFooter Name="PageFooter1" Top="200" Height="22" Width="718">
      <TfrxLineView Name="Rule" Width="718" Height="0" Frame.Width="0,5"/>
      <TfrxMemoView Name="PageNo" Left="518" Width="200" Height="18" HAlign="haRight" Text="Страница [Page#] из [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // 1000 classes of 25 pupils: about 500 A4 pages; fewer for a profiler's run (bench_report 100).
    // A folder as the second argument keeps both PDFs there, to compare the output of two builds.
    const int classes = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 1000, perClass = 25;
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    FrTableDataSet master({QStringLiteral("Name"), QStringLiteral("Teacher")}, {});
    for (int c = 0; c < classes; ++c)
        master.addRow({QStringLiteral("%1-%2").arg(c / 4 + 1).arg(QChar(0x0410 + c % 4)), QStringLiteral("Петрова Анна Сергеевна")});
    int pupil = 0;
    FrCallbackDataSet detail;
    detail.declaredFields = {QStringLiteral("FIO"), QStringLiteral("Born"), QStringLiteral("Mark")};
    detail.onFirst = [&] { pupil = 0; };
    detail.onNext = [&] { ++pupil; };
    detail.onEof = [&] { return pupil >= perClass; };
    detail.onValue = [&](const QString &field, QVariant &v) {
        if (field == QLatin1String("FIO"))
            v = QStringLiteral("Иванов Иван Иванович %1").arg(master.position() * perClass + pupil);
        else if (field == QLatin1String("Born"))
            v = QStringLiteral("%1.05.2008").arg(pupil % 28 + 1, 2, 10, QLatin1Char('0'));
        else if (field == QLatin1String("Mark"))
            v = 4 + pupil % 2;
    };

    FrReport report;
    if (!report.loadFromData(kTemplate)) {
        std::fprintf(stderr, "%s\n", qPrintable(report.errorString()));
        return 1;
    }
    report.registerDataSet(QStringLiteral("Classes"), &master);
    report.registerDataSet(QStringLiteral("Pupils"), &detail);

    // The machine may be shared: the figures count this single-threaded process's CPU time,
    // wall-clock figures are printed beside them.
    QElapsedTimer timer;
    timer.start();
    std::clock_t cpu = std::clock();
    if (!report.prepare()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.errors().join(QLatin1Char('\n'))));
        return 1;
    }
    const double prepareSeconds = timer.nsecsElapsed() / 1e9;
    const double prepareCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    const int pages = report.preparedPageCount();

    QTemporaryDir tmp;
    const auto outPath = [&](const char *name) {
        return keep.isEmpty() ? tmp.filePath(QLatin1String(name)) : keep + QLatin1Char('/') + QLatin1String(name);
    };
    timer.restart();
    cpu = std::clock();
    QString error;
    if (!report.exportPdf(outPath("bench.pdf"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double pdfSeconds = timer.nsecsElapsed() / 1e9;
    const double pdfCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;

    timer.restart();
    cpu = std::clock();
    if (!paintPdfFloor(report.preparedPages(), outPath("floor.pdf"))) {
        std::fprintf(stderr, "the floor's PDF could not be written\n");
        return 1;
    }
    const double floorSeconds = timer.nsecsElapsed() / 1e9;
    const double floorCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;

    std::printf("pages=%d pdf_bytes=%lld floor_bytes=%lld\n", pages,
                QFileInfo(outPath("bench.pdf")).size(),
                QFileInfo(outPath("floor.pdf")).size());
    std::printf("wall: prepare_s=%.3f pdf_s=%.3f floor_s=%.3f\n", prepareSeconds, pdfSeconds, floorSeconds);
    std::printf("cpu: prepare_s=%.3f pdf_s=%.3f floor_s=%.3f\n", prepareCpu, pdfCpu, floorCpu);
    // The goals: preparation at least 4000 pages a second, export at most 1.5 times the floor's time.
    const int preparePerSecond = int(pages / qMax(prepareCpu, 1e-6));
    const double overFloor = pdfCpu / qMax(floorCpu, 1e-6);
    std::printf("prepare_pages_per_s=%d (goal >= 4000: %s)\n", preparePerSecond, preparePerSecond >= 4000 ? "met" : "not met");
    std::printf("pdf_pages_per_s=%d floor_pages_per_s=%d pdf_over_floor=%.2f (goal <= 1.50: %s)\n", int(pages / qMax(pdfCpu, 1e-6)),
                int(pages / qMax(floorCpu, 1e-6)), overFloor, overFloor <= 1.5 ? "met" : "not met");
    return 0;
}
