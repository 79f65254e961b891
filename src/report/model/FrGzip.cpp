/*
 * Recognises, unpacks and packs gzip data in memory with zlib, each call using a stream of its
 * own.
 */
#include "report/model/FrGzip.h"

#include <zlib.h>

namespace fr {

bool isGzip(const QByteArray &data)
{
    return data.size() >= 2 && uchar(data[0]) == 0x1F && uchar(data[1]) == 0x8B;
}

QByteArray gunzip(const QByteArray &data, bool *ok, qint64 maxSize)
{
    z_stream zs = {};
    QByteArray out;
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // format.
    bool good = inflateInit2(&zs, 16 + MAX_WBITS) == Z_OK;
    if (good) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        zs.avail_in = uInt(data.size());
        char buf[65536];
        int rc = Z_OK;
        while (rc == Z_OK) {
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof buf;
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_OK || rc == Z_STREAM_END)
                out.append(buf, int(sizeof buf - zs.avail_out));
            // Checked after every block of up to 65536 bytes, so a small input that expands
            // enormously is stopped soon after passing maxSize.
            if (out.size() > maxSize)
                rc = Z_MEM_ERROR;
            if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
                rc = Z_DATA_ERROR; // truncated stream
        }
        good = rc == Z_STREAM_END;
        inflateEnd(&zs);
    }
    if (ok)
        *ok = good;
    // Output gathered before a failure is discarded, so callers never receive partial data.
    return good ? out : QByteArray();
}

QByteArray gzip(const QByteArray &data)
{
    z_stream zs = {};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    // Sized for the worst case, which lets a single deflate call with Z_FINISH complete the
    // stream.
    out.resize(int(deflateBound(&zs, uLong(data.size()))) + 32);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace fr
