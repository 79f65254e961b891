// Expressions of report templates: parsing, the aggregates asked for, and evaluation against a
// report that knows no names.
#include "FuzzApp.h"

#include "report/expression/FrExpression.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const fr::FrExpression e = fr::FrExpression::parse(FuzzText(data, size), &error);
    if (!e.isValid())
        return 0;
    (void)e.aggregates();
    fr::FrExprContext context;
    QVariant value;
    (void)e.evaluate(context, value, &error);
    return 0;
}
