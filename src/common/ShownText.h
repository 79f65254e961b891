#pragma once

#include <QString>

// Texts longer than any real value (a damaged journal, a pasted file) are shown cut: laying out
// megabytes of text in a list row or an edit field takes minutes. What is stored stays whole.
constexpr int ShownTextLimit = 10000;

// The text itself when it fits, otherwise its first characters followed by "…".
QString ShownText(const QString &text, int limit = ShownTextLimit);
