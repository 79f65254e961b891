#pragma once

#include "common/Prompt.h"
#include "common/SharedTypes.h"
#include "journal/JournalFile.h"
#include "journal/JournalLock.h"
#include "journal/LumoQueryUnit.h"
#include "journal/Recovery.h"

#include <QList>
#include <QString>
#include <memory>

// What the new-journal wizard hands back on "Готово".
struct TWizardResult
{
    QString uz_name;
    QString fio_dir;
    QString templ;
    QString end_year;
    QString first_number;
    QString uz_name_prep;   // the school's name in the prepositional case
};

// The window side of the journal's life: the list, the two window states, the wizard.
class IJournalHost
{
public:
    virtual ~IJournalHost() = default;
    // The graduate list is queried (ListQuery()): shows it and switches to the journal-open state; may throw.
    virtual void JournalOpened() = 0;
    virtual void JournalClosed() = 0;
    virtual void SetCaption(const QString &caption) = 0;
    // False when the wizard was closed without "Готово".
    virtual bool RunWizard(TWizardResult &result) = 0;
};

// How a journal is opened. Ask: a window, which asks when another user has it open or it is
// damaged. ReadOnly: a command that only reads (it takes no lock and goes on when the journal
// is busy). Write: a command without a window that saves: refused when the journal is busy
// or damaged.
enum class TJournalAccess { Ask, ReadOnly, Write };

// One open journal: its file, the temporary copy the connection works on, the properties row
// and the commands of the "Файл" menu. Knows no windows: it talks through IJournalHost and IPrompt.
class TJournal
{
public:
    static constexpr int SupportedKinds = 1; // bit (kind - 1) for each supported kind

    TJournal(TSettings &properties, IPrompt &prompt, IJournalHost *host = nullptr,
             const QString &connectionName = QStringLiteral("MainConnection"));
    ~TJournal();

    void SetHost(IJournalHost *host) { m_host = host; }
    void SetTempFolder(const QString &folder) { m_tempFolder = folder; }
    QString TempFolder() const;
    // The empty journal; by default template.db3 in the application folder.
    void SetTemplatePath(const QString &path) { m_templatePath = path; }
    QString TemplatePath() const;
    // Where the previous file goes before each save; empty: no backups.
    void SetBackupFolder(const QString &folder) { m_backupFolder = folder; }
    QString BackupFolder() const { return m_backupFolder; }
    // Time given to SQLite's quick check on opening; a larger file is not held up longer.
    void SetCheckMilliseconds(int ms) { m_checkMs = ms; }

    bool IsOpen() const { return m_connected; }
    QString CurrentPath() const { return m_currentPath; }
    QString TempCopyPath() const { return m_tempPath; }
    int Kind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    static bool IsKindSupported(int kind);
    // Opened while another user has it: saving over the file is refused.
    bool IsReadOnly() const { return m_readOnly; }
    // What SQLite's check found wrong in the open journal; empty when nothing.
    QString Damage() const { return m_damage; }
    // Whether the journal file changed on disk since it was opened or last saved here.
    bool ChangedOnDisk() const;
    // The window caption for the open journal, read-only or damaged state included.
    QString Caption() const;
    // «Журнал «…» не открыт. …»: the one wording of every command that fails to open a journal.
    static QString NotOpenedText(const QString &path, const QString &reason);
    QString ConnectionName() const { return m_connectionName; }

    TLumoZQuery &ListQuery() { return m_listQuery; }
    TLumoZQuery &DetailQuery() { return m_detailQuery; }
    TLumoZQuery &PropertiesQuery() { return m_propertiesQuery; }

    // Throws ELumoError with NotOpenedText when the file cannot be opened as a journal; nothing
    // stays open then. Returns without a journal open when the user cancels a question.
    void OpenDatabase(const QString &path, TJournalAccess access = TJournalAccess::Ask);
    // Takes a working copy left by a run that ended without closing it as this run's copy of
    // its journal, unsaved. Throws ELumoError when it cannot be opened; the copy stays.
    void RecoverWorkingCopy(const TLeftoverCopy &copy);
    // Reads the properties into the store and adds the columns an old properties table lacks;
    // throws ELumoError when reading or an addition fails.
    void ReadProperties();
    // Runs the graduate list statement into ListQuery(); row i of the list is its record i.
    void LoadList();
    void WriteProperties();
    // The graduate list statement for the stored sort order.
    static QString ListSQL(const QString &sort);

    // Commands of the "Файл" menu. Each returns whether it went through.
    bool FileNew();
    bool FileOpen();
    bool FileSave();
    bool FileSaveAs();
    bool FileClose() { return SavePrompt(true); }
    // Да/Нет close the journal; Отмена (or a save that did not happen) keeps it open. An
    // unchanged journal closes without the question.
    bool SavePrompt(bool ask);
    // Whether rows were written since the journal was opened or last saved.
    bool IsModified() const;

    // "выпуск" and "выпуск.txt" both become "выпуск.db3".
    static QString WithJournalExtension(const QString &fileName);

private:
    void connectTo(const QString &file);
    // The journal's lock for this access; false when the user cancelled. Throws when refused.
    bool takeLock(const QString &path, TJournalAccess access);
    // SQLite's check of the working copy, and the user's word on a damaged one.
    bool acceptDamage(const QString &path, TJournalAccess access);
    void requireTables();
    void writeSide();
    // Connects to the working copy, upgrades it and reads its properties and kind; false when
    // the kind is not supported.
    bool attachWorkingCopy();
    void disconnect();
    // A column old journals may lack: its name and the rest of its "alter table ... add".
    struct TColumnSpec
    {
        const char *name;
        const char *declaration;
    };
    // Adds those of the columns the table lacks; throws ELumoError when an addition fails.
    void addMissingColumns(const QString &table, const QList<TColumnSpec> &columns);
    void upgradeSchema();
    // Fills the store from the properties row; returns the columns the table should gain.
    QList<TColumnSpec> readProperties();
    void closeJournal();
    bool saveTo(const QString &target);
    // The file target holds goes to the backup folder first; false when that failed and the
    // user would not save without it.
    bool keepBackup(const QString &target);
    QString newTempName() const;
    // SQLite's count of rows written on the connection: no command can forget to raise it.
    qint64 totalChanges() const;
    void markSaved();

    TSettings &m_properties;
    IPrompt &m_prompt;
    IJournalHost *m_host;
    QString m_connectionName;
    QString m_tempFolder;
    QString m_templatePath;
    QString m_currentPath;
    QString m_tempPath;
    QString m_backupFolder;
    bool m_connected = false;
    bool m_readOnly = false;
    QString m_damage;
    int m_checkMs = 5000;
    JournalFile::TStamp m_diskStamp;   // the journal file as opened or last saved
    TJournalLock m_lock;
    int m_kind = 1;
    qint64 m_savedChanges = 0;
    TLumoZQuery m_listQuery;
    TLumoZQuery m_detailQuery;
    TLumoZQuery m_propertiesQuery;
};
