#pragma once

// What every target needs before its first input: an application object (fonts, code pages)
// on the offscreen platform, made once from libFuzzer's own arguments.

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

inline void MakeFuzzApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about damaged input would drown libFuzzer's output.
    qputenv("QT_LOGGING_RULES", "*=false");
    static QGuiApplication app(*argc, *argv);
}

// Fuzzer input as text: UTF-8, with what is not UTF-8 replaced, as a file read by Qt would be.
inline QString FuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}
