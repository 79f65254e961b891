// Discipline templates, JSON and the older ini format: a damaged file is an error, never a
// crash or a hang.
#include "FuzzApp.h"
#include "FuzzFile.h"

#include "common/LumoError.h"
#include "persistence/Student.h"
#include "templates/TemplateUnit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    MakeFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFile(QStringLiteral("Шаблон.dtmpl"), data, size);
    TStudent work;
    TStudent target;
    try {
        TTemplateLoader(&work).Load(path, target);
    } catch (const ELumoError &) {
    }
    return 0;
}
