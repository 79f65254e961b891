// Template scripts: parsing and running the main block under a small step limit.
#include "FuzzApp.h"

#include "report/expression/FrScript.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fr::FrExprContext context;
    fr::FrScript script(&context);
    script.setStepLimit(20000);
    if (script.load(FuzzText(data, size))) {
        script.runMain();
        // A handler of the usual shape, when the script has one.
        if (script.hasProcedure(QStringLiteral("Page1OnBeforePrint")))
            script.call(QStringLiteral("Page1OnBeforePrint"), QStringLiteral("Page1"));
    }
    return 0;
}
