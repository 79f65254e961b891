// Report templates: reading (plain or packed .fr3), writing back what was read, and preparing
// its pages over a small data set "DS": a damaged template ends in a message, within bounds.
#include "FuzzApp.h"

#include "report/engine/FrReport.h"
#include "report/engine/FrTableDataSet.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fr::FrReport report;
    if (!report.loadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    (void)report.saveToData();
    fr::FrTableDataSet ds;
    ds.setFields({QStringLiteral("N"), QStringLiteral("Name")});
    for (int i = 1; i <= 3; ++i)
        ds.addRow({i, QStringLiteral("Строка %1").arg(i)});
    report.registerDataSet(QStringLiteral("DS"), &ds);
    report.prepare(true);
    return 0;
}
