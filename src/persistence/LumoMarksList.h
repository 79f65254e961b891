#pragma once

#include "persistence/LumoObjectList.h"
#include "persistence/Mark.h"

// Mark codes and their wordings; kept in memory and in template files, never in the journal.
class TLumoMarksList : public TLumoObjectList
{
public:
    TLumoMarksList();
    QString ClassName() const override { return QStringLiteral("TLumoMarksList"); }

    // Throws "Mark %d already exists" when the number is taken.
    TMark *AddMark(int number, const QString &text);
    TMark *FindMark(int number) const;
    // Empty text for a code without an entry.
    QString MarkText(int number) const;
};
