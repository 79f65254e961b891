#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Escaping of ini values: characters below 32 and '#' become '#' plus three decimal digits; so
// does a character up to 999 that Windows-1251 cannot hold (an escape read from the file).
QString EscapeIniValue(const QString &value);
QString UnescapeIniValue(const QString &value);

// An ordered name=value store; names compare without case, an empty value means "absent".
class TSettings
{
public:
    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
    bool HasName(const QString &name) const;
    int Count() const { return m_entries.size(); }
    QString Name(int i) const { return m_entries.at(i).first; }
    QString ValueAt(int i) const { return m_entries.at(i).second; }
    void Clear()
    {
        m_entries.clear();
        m_indexed = false;
    }
    // Adds "name=value" as it stands, so a name may be present with an empty value.
    void AddRaw(const QString &name, const QString &value);

    // Writes the store into one section of a Windows-1251 ini file; keys of the section the
    // store does not hold stay as they are. Returns false, with the reason in *why, when the
    // file cannot be written, or when it is larger than what is read of it (rewriting it
    // would lose its tail).
    bool SaveToIni(const QString &fileName, const QString &section, QString *why = nullptr) const;
    // Clears the store and reads the section; a missing file or section gives an empty store.
    void LoadFromIni(const QString &fileName, const QString &section);

    // Before the program first rewrites an ini file holding lines it cannot read (control
    // bytes, bytes Windows-1251 lacks), the file is copied to "<file>.bak". True, with the
    // message for the user in *notice, when such a copy was made now. A copy that holds such
    // lines itself is left alone: it was made, and the user told, before an earlier rewrite.
    static bool BackUpUnreadableIni(const QString &fileName, QString *notice);

    static void MergeMapped(const TSettings &source, TSettings &target, bool clearFirst,
                            const TSettings &map);

private:
    int indexOf(const QString &name) const;
    QList<QPair<QString, QString>> m_entries;
    // Case-folded name to its entry, built when first needed: damaged files hold hundreds of
    // thousands of keys, and a search through all of them for each one takes hours.
    mutable QHash<QString, int> m_index;
    mutable bool m_indexed = false;
};
