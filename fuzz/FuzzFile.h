#pragma once

// Targets whose code under test reads a file get the input as a file in a folder of their own.

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

inline QString FuzzFile(const QString &name, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort(); // the machine, not the input: stop rather than fuzz nothing
    return path;
}
