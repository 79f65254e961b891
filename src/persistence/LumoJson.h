#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Indented JSON text in plain ASCII: every character outside the printable ASCII range is
// written as \uXXXX, so any JSON reader gets the text back whatever code page the file is in.
QString LumoJsonText(const QJsonValue &value);
