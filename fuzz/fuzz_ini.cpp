// lumo.ini and the older templates: the ini store reads a section, writes it back, and reads
// the same values again; escaping and unescaping give back the text.
#include "FuzzApp.h"
#include "FuzzFile.h"

#include "common/SharedTypes.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

static void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "ini store: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    check(UnescapeIniValue(EscapeIniValue(text)) == text, "unescaping an escaped text changed it");

    const QString path = FuzzFile(QStringLiteral("lumo.ini"), data, size);
    TSettings read;
    read.LoadFromIni(path, QStringLiteral("main"));
    check(read.SaveToIni(path, QStringLiteral("main")), "writing failed");
    TSettings again;
    again.LoadFromIni(path, QStringLiteral("main"));
    check(again.Count() == read.Count(), "a value written was not read back");
    for (int i = 0; i < read.Count(); ++i)
        check(again.Value(read.Name(i)) == read.ValueAt(i), "a value read back differs");
    return 0;
}
