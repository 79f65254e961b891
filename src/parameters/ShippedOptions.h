#pragma once

#include <QString>

class TSettings;

// The options the application folder ships with: a new graduate takes the graduate's fields,
// the disciplines and the additional information from the journal's template, and the
// attachment strikes its free lines out with the Z at the measures "По умолчанию" restores.
namespace ShippedOptions {

void Fill(TSettings &settings);
// Writes them as section "main" of a new settings file; a file already there is the user's and
// is left alone (false, error empty). False with error when the file cannot be written.
bool WriteIfMissing(const QString &path, QString *error);

} // namespace ShippedOptions
