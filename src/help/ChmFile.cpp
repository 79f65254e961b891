#include "help/ChmFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <chm_lib.h>

namespace {

// A help page or picture is small; a larger length means a damaged or hostile file.
constexpr LONGUINT64 MaxObjectSize = 32 * 1024 * 1024;

// Names inside #SYSTEM and #STRINGS are in the compiler's code page: ours writes UTF-8,
// HTML Help Workshop on a Russian system writes Windows-1251.
QString decodeName(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? QString(cp1251(bytes)) : QString::fromLatin1(bytes);
}

int enumerateFile(chmFile *, chmUnitInfo *ui, void *context)
{
    const QString path = QString::fromUtf8(ui->path);
    // Ordinary files only: the archive's own records start with "#" or "$", or use "::".
    if (path.startsWith(QLatin1Char('/')) && path.size() > 1 && !path.endsWith(QLatin1Char('/'))
        && path.at(1) != QLatin1Char('#') && path.at(1) != QLatin1Char('$'))
        static_cast<QStringList *>(context)->append(path);
    return CHM_ENUMERATOR_CONTINUE;
}

quint32 dword(const QByteArray &data, qsizetype pos)
{
    return pos + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + pos) : 0;
}

quint64 qword(const QByteArray &data, qsizetype pos)
{
    return pos + 8 <= data.size() ? qFromLittleEndian<quint64>(data.constData() + pos) : 0;
}

// chmlib trusts the file's header records and crashes on some damaged ones (a window size
// its decompressor refuses, blocks beyond the end of a truncated file). These are checked
// here, before any compressed page is read.
bool soundArchive(chmFile *handle, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const quint64 fileSize = quint64(file.size());
    const QByteArray header = file.read(0x60);
    if (header.size() < 0x58 || !header.startsWith("ITSF"))
        return false;
    const quint32 version = dword(header, 4);
    const quint64 dirOffset = qword(header, 0x48), dirLength = qword(header, 0x50);
    const quint64 dataOffset = version >= 3 ? qword(header, 0x58) : dirOffset + dirLength;
    if ((version != 2 && version != 3) || dirOffset > fileSize || dirLength > fileSize - dirOffset
        || dataOffset > fileSize)
        return false;

    auto object = [&](const char *path, QByteArray *data) {
        chmUnitInfo ui;
        if (chm_resolve_object(handle, path, &ui) != CHM_RESOLVE_SUCCESS || ui.space != CHM_UNCOMPRESSED
            || ui.length > MaxObjectSize || ui.start > fileSize - dataOffset
            || ui.length > fileSize - dataOffset - ui.start)
            return false;
        if (!data)
            return true;
        data->resize(qsizetype(ui.length));
        return chm_retrieve_object(handle, &ui, reinterpret_cast<unsigned char *>(data->data()), 0,
                                   LONGINT64(ui.length)) == LONGINT64(ui.length);
    };
    QByteArray control, resetTable;
    chmUnitInfo content;
    if (!object("::DataSpace/Storage/MSCompressed/ControlData", &control)
        || !object("::DataSpace/Storage/MSCompressed/Transform/"
                   "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable", &resetTable)
        || !object("::DataSpace/Storage/MSCompressed/Content", nullptr)
        || chm_resolve_object(handle, "::DataSpace/Storage/MSCompressed/Content", &content)
            != CHM_RESOLVE_SUCCESS)
        return false;

    // LZX control data: the window must be one the decompressor accepts (2^15 to 2^21 bytes).
    if (control.size() < 24 || control.mid(4, 4) != "LZXC")
        return false;
    quint64 resetInterval = dword(control, 12), windowSize = dword(control, 16);
    if (dword(control, 8) == 2) {
        resetInterval *= 0x8000;
        windowSize *= 0x8000;
    }
    if (windowSize < (1u << 15) || windowSize > (1u << 21) || (windowSize & (windowSize - 1))
        || resetInterval == 0 || resetInterval % (windowSize / 2))
        return false;

    // Reset table: every block starts inside the compressed content, in order.
    const quint32 blockCount = dword(resetTable, 4), tableOffset = dword(resetTable, 12);
    const quint64 compressedLength = qword(resetTable, 24), blockLength = qword(resetTable, 32);
    if (resetTable.size() < 40 || dword(resetTable, 8) != 8 || blockLength == 0
        || compressedLength > content.length || tableOffset > quint64(resetTable.size())
        || blockCount > (quint64(resetTable.size()) - tableOffset) / 8)
        return false;
    quint64 previous = 0;
    for (quint32 i = 0; i < blockCount; ++i) {
        const quint64 start = qword(resetTable, tableOffset + qsizetype(i) * 8);
        if (start < previous || start > compressedLength)
            return false;
        previous = start;
    }
    return true;
}

} // namespace

TChmFile::~TChmFile()
{
    Close();
}

bool TChmFile::Open(const QString &fileName)
{
    Close();
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return false;
    m_handle = chm_open(QFile::encodeName(fileName).constData());
    if (m_handle && !soundArchive(m_handle, fileName)) {
        chm_close(m_handle);
        m_handle = nullptr;
    }
    if (m_handle)
        readSystem();
    return m_handle != nullptr;
}

void TChmFile::Close()
{
    if (m_handle)
        chm_close(m_handle);
    m_handle = nullptr;
    m_contentsFile.clear();
    m_defaultTopic.clear();
    m_title.clear();
}

QString TChmFile::archivePath(const QString &name) const
{
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

bool TChmFile::Contains(const QString &name) const
{
    if (!m_handle || name.trimmed().isEmpty())
        return false;
    chmUnitInfo ui;
    return chm_resolve_object(m_handle, archivePath(name).toUtf8().constData(), &ui)
        == CHM_RESOLVE_SUCCESS;
}

bool TChmFile::Read(const QString &name, QByteArray *data) const
{
    data->clear();
    if (!m_handle || name.trimmed().isEmpty())
        return false;
    const QByteArray path = archivePath(name).toUtf8();
    if (path.size() > CHM_MAX_PATHLEN)
        return false;
    chmUnitInfo ui;
    if (chm_resolve_object(m_handle, path.constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return false;
    if (ui.length > MaxObjectSize)
        return false;
    data->resize(qsizetype(ui.length));
    if (ui.length == 0)
        return true;
    const LONGINT64 got = chm_retrieve_object(m_handle, &ui,
                                              reinterpret_cast<unsigned char *>(data->data()), 0,
                                              LONGINT64(ui.length));
    if (got != LONGINT64(ui.length)) {
        data->clear();
        return false;
    }
    return true;
}

QStringList TChmFile::FileNames() const
{
    QStringList names;
    if (m_handle)
        chm_enumerate(m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, enumerateFile, &names);
    return names;
}

void TChmFile::readSystem()
{
    // #SYSTEM: a version word, then records of (code, length, data); code 0 names the
    // contents file, 2 the default topic, 3 the title.
    QByteArray system;
    if (!Read(QStringLiteral("#SYSTEM"), &system) || system.size() < 4)
        return;
    qsizetype pos = 4;
    while (pos + 4 <= system.size()) {
        const quint16 code = qFromLittleEndian<quint16>(system.constData() + pos);
        const quint16 length = qFromLittleEndian<quint16>(system.constData() + pos + 2);
        pos += 4;
        if (pos + length > system.size())
            break;
        QByteArray value = system.mid(pos, length);
        const qsizetype zero = value.indexOf('\0');
        if (zero >= 0)
            value.truncate(zero);
        if (code == 0)
            m_contentsFile = decodeName(value);
        else if (code == 2)
            m_defaultTopic = decodeName(value);
        else if (code == 3)
            m_title = decodeName(value);
        pos += length;
    }
}

QString TChmFile::TopicForContext(int context) const
{
    // #IVB: a byte count, then pairs (context number, offset of the alias in #STRINGS).
    QByteArray ivb, strings;
    if (!Read(QStringLiteral("#IVB"), &ivb) || !Read(QStringLiteral("#STRINGS"), &strings)
        || ivb.size() < 4)
        return QString();
    const quint32 count = qMin<quint32>(qFromLittleEndian<quint32>(ivb.constData()),
                                        quint32(ivb.size() - 4));
    for (quint32 pos = 4; pos + 8 <= count + 4; pos += 8) {
        if (qFromLittleEndian<qint32>(ivb.constData() + pos) != context)
            continue;
        const quint32 offset = qFromLittleEndian<quint32>(ivb.constData() + pos + 4);
        if (offset >= quint32(strings.size()))
            return QString();
        const QByteArray raw(strings.constData() + offset);
        QString topic = decodeName(raw);
        topic.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (Contains(topic))
            return archivePath(topic).mid(1);
        // Some compilers record the alias with the folder the project was compiled in.
        const QString fileName = topic.mid(topic.lastIndexOf(QLatin1Char('/')) + 1);
        return Contains(fileName) ? fileName : QString();
    }
    return QString();
}
