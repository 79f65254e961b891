#pragma once

#include "report/model/FrComponent.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace fr {

// Reads .fr3 bytes into a component tree. Works on bytes so that files of the older header, whose
// attributes are in the writer's Windows code page while memo texts are UTF-8, read correctly:
// each attribute value is UTF-8 when it is valid UTF-8, else the code page of the template's font
// charsets (Font.Charset), else the legacy code page.
class FrReader
{
public:
    explicit FrReader(const QByteArray &legacyCodec = QByteArrayLiteral("windows-1251"));

    // The code page of a Windows font charset (Font.Charset); empty for one without a code page.
    static QByteArray codecOfCharset(int charset);
    // The code page the fonts of a template name: the charset its page and objects use most.
    static QByteArray codecOfTemplate(const QByteArray &data);

    // Null on broken XML or a broken gzip stream; see errorString(), errorLine(), errorColumn().
    std::unique_ptr<FrComponent> read(const QByteArray &data);

    QString errorString() const { return m_error; }
    int errorLine() const { return m_line; }
    int errorColumn() const { return m_column; }
    // The declaration had no "standalone": the older writer.
    bool oldFormat() const { return m_oldFormat; }

    // An attribute fragment such as ` DataSet="A" DataSetName="B"` (root PropData items).
    QVector<FrComponent::Attribute> parseAttributes(const QByteArray &fragment);
    // Raw attribute bytes to text: UTF-8 when valid, else the legacy code page; entities resolved.
    QString decodeValue(const QByteArray &raw) const;

private:
    bool fail(const QString &message, int pos);
    bool skipSpace();
    bool parseName(QByteArray *name);
    bool parseAttribute(FrComponent::Attribute *attr);
    QString decodeText(const QByteArray &raw) const;

    QByteArray m_legacyCodec;
    mutable QByteArray m_codec;   // found from the charsets on the first text that is not UTF-8
    QByteArray m_data;
    int m_pos = 0;
    QString m_error;
    int m_line = 0;
    int m_column = 0;
    bool m_oldFormat = false;
};

} // namespace fr
