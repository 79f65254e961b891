#pragma once

#include <QString>
#include <exception>

// The system's general error: a failure with a message text. Commands that do not catch it
// end, and the main window shows the text in a message box.
class ELumoError : public std::exception
{
public:
    explicit ELumoError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
