#pragma once

#include <QString>

// A message for the user: text that is already Russian stays as it is; the English text of
// the database or Qt ("file is not a database") becomes a Russian sentence with the original
// after it, so the cause can still be looked up.
QString ReadableErrorText(const QString &text);
