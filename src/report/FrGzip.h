#pragma once

#include <QByteArray>

namespace fr {

bool isGzip(const QByteArray &data);
// Empty result and ok=false when the stream is broken.
QByteArray gunzip(const QByteArray &data, bool *ok = nullptr);
QByteArray gzip(const QByteArray &data);

} // namespace fr
