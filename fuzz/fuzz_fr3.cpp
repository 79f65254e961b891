// Report templates: reading (plain or packed .fr3) and writing back what was read.
#include "FuzzApp.h"

#include "report/engine/FrReport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fr::FrReport report;
    if (report.loadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        (void)report.saveToData();
    return 0;
}
