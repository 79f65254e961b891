#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct chmFile;

// Read-only access to one compiled help file (.chm) through chmlib: pages come straight out
// of the archive, nothing is unpacked to disk.
class TChmFile
{
public:
    TChmFile() = default;
    explicit TChmFile(const QString &fileName) { Open(fileName); }
    ~TChmFile();
    TChmFile(const TChmFile &) = delete;
    TChmFile &operator=(const TChmFile &) = delete;

    // Closes any open file; false when the file is missing or is not a help file.
    bool Open(const QString &fileName);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // Page names are paths inside the archive, with or without the leading "/", any letter case.
    bool Contains(const QString &name) const;
    // False when the page is missing, unreadable or implausibly large.
    bool Read(const QString &name, QByteArray *data) const;
    // Every ordinary file of the archive ("/index.htm", "/images/logo.png", ...).
    QStringList FileNames() const;

    // From the archive's #SYSTEM record; empty when the compiler did not record them.
    QString ContentsFile() const { return m_contentsFile; }
    QString DefaultTopic() const { return m_defaultTopic; }
    QString Title() const { return m_title; }
    // The page a help context number is mapped to ([MAP] and [ALIAS] of the project); empty if none.
    QString TopicForContext(int context) const;

private:
    void readSystem();
    QString archivePath(const QString &name) const;

    chmFile *m_handle = nullptr;
    QString m_contentsFile;
    QString m_defaultTopic;
    QString m_title;
};
