#include "persistence/LumoMarksList.h"

TLumoMarksList::TLumoMarksList() : TLumoObjectList(TMark::StaticClass(), QString()) {}

TMark *TLumoMarksList::AddMark(int number, const QString &text)
{
    if (FindMark(number))
        throw ELumoError(QStringLiteral("Mark %1 already exists").arg(number));
    auto mark = std::make_unique<TMark>();
    mark->Setnumber(number);
    mark->Settext(text);
    return static_cast<TMark *>(Append(std::move(mark)));
}

TMark *TLumoMarksList::FindMark(int number) const
{
    for (int i = 0; i < Count(); ++i)
        if (auto *mark = ItemAs<TMark>(i); mark && mark->number() == number)
            return mark;
    return nullptr;
}

QString TLumoMarksList::MarkText(int number) const
{
    const TMark *mark = FindMark(number);
    return mark ? mark->text() : QString();
}
