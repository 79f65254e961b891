// CSV import: decoding, lines, fields and graduates of both layouts; splitting what quoting
// and joining made gives the fields back.
#include "FuzzApp.h"

#include "common/LumoError.h"
#include "exchange/CsvExchange.h"
#include "exchange/LumoCSVUnit.h"
#include "persistence/Student.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TLumoCSVFilter filter;
    const QString text = DecodeCsvBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : SplitCsvLines(text)) {
        const QStringList fields = filter.SplitLine(line);
        QStringList quoted;
        for (const QString &field : fields)
            quoted << filter.QuoteField(field);
        const QString joined = filter.JoinFields(quoted);
        if (filter.SplitLine(joined) != fields) {
            std::fprintf(stderr, "csv: joining and splitting changed the fields\n");
            std::abort();
        }
        // A line break inside a value is quoted, so the line it was written as reads back whole.
        if (!joined.isEmpty() && SplitCsvLines(joined) != QStringList{joined}) {
            std::fprintf(stderr, "csv: a written line was read back as several\n");
            std::abort();
        }
        for (TCsvLayout layout : {TCsvLayout::FullName, TCsvLayout::SplitNames}) {
            TStudent graduate;
            try {
                CheckCsvLine(filter, line, 1, layout);
                GraduateFromCsvLine(filter, line, layout, graduate);
            } catch (const ELumoError &) {
            }
        }
    }
    return 0;
}
