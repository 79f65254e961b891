#pragma once

// The third-party sample templates come from one CMake setting, OSTREL_SAMPLES_DIR
// (ostrel_add_test(... SAMPLES ...)); a test that needs them skips when they are absent.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QtTest>

// The samples folder, or an empty string when it holds no template.
inline QString SamplesDir()
{
#ifdef OSTREL_SAMPLES_DIR
    const QDir dir(QStringLiteral(OSTREL_SAMPLES_DIR));
    if (!dir.entryList({QStringLiteral("*.fr3"), QStringLiteral("*.FR3")}, QDir::Files).isEmpty())
        return dir.absolutePath();
#endif
    return QString();
}

// The sample templates by name; empty when the folder is absent.
inline QStringList SampleFiles()
{
    const QString dir = SamplesDir();
    if (dir.isEmpty())
        return {};
    return QDir(dir).entryList({QStringLiteral("*.fr3"), QStringLiteral("*.FR3")}, QDir::Files, QDir::Name);
}

inline QString SamplePath(const QString &name)
{
    return SamplesDir() + QLatin1Char('/') + name;
}

#define OSTREL_SAMPLES_ABSENT_REASON "the sample templates are absent (CMake setting OSTREL_SAMPLES_DIR)"

// Skips the current test function (or data row) when the samples are absent.
#define OSTREL_REQUIRE_SAMPLES()                   \
    do {                                           \
        if (SamplesDir().isEmpty())                \
            QSKIP(OSTREL_SAMPLES_ABSENT_REASON);   \
    } while (false)
