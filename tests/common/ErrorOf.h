#pragma once

#include "common/LumoError.h"

#include <QString>
#include <functional>

// The message of the error a call raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ELumoError &e) {
        return e.message();
    }
    return QString();
}
