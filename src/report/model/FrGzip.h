#pragma once

#include <QByteArray>

namespace fr {

bool isGzip(const QByteArray &data);
// A template never unpacks to more; a small file that does is a bomb, not a report.
constexpr qint64 MaxUnpackedSize = 64 * 1024 * 1024;
// Empty result and ok=false when the stream is broken or unpacks beyond maxSize.
QByteArray gunzip(const QByteArray &data, bool *ok = nullptr, qint64 maxSize = MaxUnpackedSize);
QByteArray gzip(const QByteArray &data);

} // namespace fr
