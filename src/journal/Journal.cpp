/*
 * Edits a journal, an SQLite file, through a temporary working copy, so the journal itself changes
 * only when a save replaces it whole. Opening takes the lock, copies the file, upgrades the copy's
 * tables, fills the shared property store, queries the list and checks for damage, and only then
 * tells the host. Unsaved work is detected by comparing SQLite's running count of changed rows
 * with the count noted at the last save. The working copy, the journal path, the disk stamp and
 * the side file describe one state and have to change together. Closing discards the copy, so
 * unsaved work must be settled first, which SavePrompt does for the menu commands.
 */
#include "journal/Journal.h"

#include "common/AppPaths.h"
#include "common/ErrorText.h"
#include "common/LumoError.h"
#include "journal/Backups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>
#include <future>

namespace {

// A number box may leave anything in the store; only a real integer is written as a number,
// an empty box as NULL, anything else as the text it is.
QVariant storedInteger(const QString &s)
{
    // "2014" and " 7 " become the integers 2014 and 7, and blanks alone become NULL. "12a", or a
    // number too large for 64 bits, fails the conversion and is stored untrimmed, just as typed.
    const QString t = s.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(s);
}

} // namespace

// The three queries share one connection name, and the connection behind it is first made in
// connectTo. The store, the prompt and the host are held by reference or pointer, so they have to
// outlive the journal.
TJournal::TJournal(TSettings &properties, IPrompt &prompt, IJournalHost *host,
                   const QString &connectionName)
    : m_properties(properties), m_prompt(prompt), m_host(host), m_connectionName(connectionName),
      m_listQuery(connectionName), m_detailQuery(connectionName), m_propertiesQuery(connectionName)
{
}

TJournal::~TJournal()
{
    // Closing here asks nothing and drops unsaved work. It also calls the host's JournalClosed, so
    // a host destroyed earlier must first be detached with SetHost(nullptr).
    if (m_connected)
        closeJournal();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QString TJournal::TempFolder() const
{
    return AppPaths::WithSlash(m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder);
}

QString TJournal::TemplatePath() const
{
    return m_templatePath.isEmpty() ? AppPaths::ApplicationFolder() + QStringLiteral("template.db3")
                                    : m_templatePath;
}

bool TJournal::IsKindSupported(int kind)
{
    // The range test keeps the shift between 0 and 30, which fits an int. With SupportedKinds
    // equal to 1, kind 1 tests bit 0 and passes, while kind 2 tests the value 2 and fails.
    return kind >= 1 && kind <= 31 && (SupportedKinds & (1 << (kind - 1))) != 0;
}

QString TJournal::newTempName() const
{
    // Named after the moment of opening; a second opening within the same millisecond moves on.
    qint64 tick = QDateTime::currentMSecsSinceEpoch();
    QString name;
    // The name is only found free, not reserved: the file appears later, when OpenDatabase copies
    // the journal to it.
    do {
        name = TempFolder() + QString::number(tick++) + QStringLiteral(".tmp");
    } while (QFileInfo::exists(name));
    return name;
}

void TJournal::connectTo(const QString &file)
{
    // disconnect closes the connection but leaves its name registered, so from the second journal
    // on the same connection is reused and pointed at another file. The false argument keeps Qt
    // from reopening it on the previous file.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(file);
    if (!db.open())
        throw ELumoError(db.lastError().text());
    m_connected = true;
    // The copy is scratch: durability comes from saving, so bulk work may be fast.
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // With the rollback journal in memory, commits go into the database file itself rather than a
    // write-ahead log. saveTo relies on this, since it copies that one file.
    q.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
}

void TJournal::disconnect()
{
    // The queries and their prepared statements belong to the connection, so they are let go
    // before it is closed. The paths and the lock are left alone: callers decide whether the copy
    // is deleted, as in closeJournal, or kept, as after a failed recovery.
    m_listQuery.Close();
    m_detailQuery.Close();
    m_propertiesQuery.Close();
    if (QSqlDatabase::contains(m_connectionName)) {
        TLumoZQuery::ReleaseStatements(m_connectionName);
        QSqlDatabase::database(m_connectionName, false).close();
    }
    m_connected = false;
}

void TJournal::addMissingColumns(const QString &table, const QList<TColumnSpec> &columns)
{
    // Table and column names cannot be bound as SQL parameters, so they are put into the statement
    // text. Callers pass literals from this source, and new ones must be plain identifiers too.
    if (columns.isEmpty())
        return;
    TLumoZQuery q(m_connectionName);
    q.SetSQL(QStringLiteral("pragma table_info(%1)").arg(table));
    q.Open();
    QSet<QString> present;
    for (q.First(); !q.Eof(); q.Next())
        present.insert(q.FieldAsString(QStringLiteral("name")).toLower());
    // A table the file lacks is not ours to make: reading it reports that.
    if (present.isEmpty())
        return;
    // Columns already there are skipped, compared in lower case because SQLite ignores case in
    // column names. That makes the upgrade repeatable: it runs at each opening and changes nothing
    // in a journal that is up to date.
    for (const TColumnSpec &c : columns) {
        const QString name = QLatin1String(c.name);
        if (present.contains(name.toLower()))
            continue;
        q.SetSQL(QStringLiteral("alter table %1 add %2 %3").arg(table, name, QLatin1String(c.declaration)));
        try {
            q.ExecSQL();
        } catch (const ELumoError &e) {
            throw ELumoError(QStringLiteral("Не удалось обновить журнал: в таблицу «%1» не добавлен столбец «%2».\n%3")
                                 .arg(table, name, e.message()));
        }
    }
}

void TJournal::upgradeSchema()
{
    // Rows already in the table take the declared default, so an old journal reads as if the
    // column had been there with that value. orig_vid_date declares none and reads as NULL. Only
    // the working copy gains the columns until the user saves.
    addMissingColumns(QStringLiteral("disciplines"),
                      {{"ege_ball", "integer default 1"}, {"last_year_ball", "integer default 1"}});
    addMissingColumns(QStringLiteral("students"),
                      {{"doctype", "integer default 0"},
                       {"prikaz_num_text", "char(30) default ''"},
                       {"prikaz_date", "date default '2014-01-01'"},
                       {"klass", "char(10) default ''"},
                       {"diplom_regnum", "integer default 0"},
                       {"snils", "char(14) default ''"},
                       {"grazhdanstvo", "char(3) default '643'"},
                       {"orig_diplom_sn", "char(50) default ''"},
                       {"orig_vid_date", "date"},
                       {"orig_regnum", "char(30) default ''"}});
}

QString TJournal::ListSQL(const QString &sort)
{
    // The sort value comes from the journal file, so it is matched against this list and the
    // list's own spelling goes into the SQL: "fio" gives "order by FIO". An empty or unknown value
    // gives the list without an order. A new sort key has to be added here.
    static const char *const keys[] = {"FIO", "Birth_date", "diplom_sn", "vid_date"};
    for (const char *k : keys)
        if (sort.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QStringLiteral("select * from students order by ") + QLatin1String(k);
    return QStringLiteral("select * from students");
}

QString TJournal::NotOpenedText(const QString &path, const QString &reason)
{
    return QStringLiteral("Журнал «%1» не открыт. %2").arg(QDir::toNativeSeparators(path), ReadableErrorText(reason));
}

namespace {
// A refusal that is the whole message, without the «не открыт» wording around it.
struct TRefused
{
    // The type is unrelated to ELumoError on purpose of the catch clauses in OpenDatabase: the
    // ELumoError one would put NotOpenedText around the message, while this one passes the text on
    // as it is.
    QString text;
};
} // namespace

bool TJournal::takeLock(const QString &path, TJournalAccess access)
{
    // A command that only reads goes ahead without a lock, and the read-only flag then makes
    // FileSave refuse to write over the file.
    if (access == TJournalAccess::ReadOnly) {
        m_readOnly = true;
        return true;
    }
    // The first attempt is not forced, so it fails when someone holds the journal and fills in the
    // holder for the message.
    TLockOwner holder;
    if (m_lock.Acquire(path, false, &holder))
        return true;
    const QString busy = TJournalLock::BusyText(holder);
    if (access == TJournalAccess::Write)
        throw TRefused{busy + QStringLiteral(" Пока он открыт там, изменять его нельзя; журнал «%1» не изменён.")
                               .arg(QDir::toNativeSeparators(path))};
    const int answer = m_prompt.Choose(
        busy + QStringLiteral("\n\nЕсли изменять журнал в двух местах сразу, при сохранении одна из работ пропадёт."),
        QStringLiteral("Журнал уже открыт"),
        {QStringLiteral("Открыть только для чтения"), QStringLiteral("Открыть всё равно"), QStringLiteral("Отмена")});
    if (answer == 0) {
        m_readOnly = true;
        return true;
    }
    // Answer 1 takes the lock by force. Any other answer counts as cancelling, and false tells the
    // caller to stop without an error.
    return answer == 1 && m_lock.Acquire(path, true);
}

bool TJournal::acceptDamage(const QString &path, TJournalAccess access)
{
    // m_damage must already hold the result of the check; an empty text means nothing was found.
    if (m_damage.isEmpty())
        return true;
    // The findings come one to a line and are joined for the message: "a" and "b" on two lines
    // become "a; b". The replacement works on a temporary QString, so m_damage keeps its line
    // breaks for Damage().
    const QString details = QStringLiteral("\n\nТехнические подробности: ")
        + QString(m_damage).replace(QLatin1Char('\n'), QStringLiteral("; "));
    // Only a window can put the question. The other two kinds of access throw, so a command
    // without a window does not print or export from a damaged journal.
    if (access != TJournalAccess::Ask)
        throw ELumoError(QStringLiteral("Файл журнала повреждён: проверка нашла ошибки в его страницах, печатать и "
                                        "выгружать из него нельзя.")
                         + details);
    return m_prompt.Choose(QStringLiteral("Журнал «%1» повреждён: проверка нашла ошибки в его страницах. Напечатанные "
                                          "и выгруженные из него данные могут быть неверными. Откройте резервную "
                                          "копию («Файл → Резервные копии…») или откройте журнал, чтобы "
                                          "переписать данные.")
                               .arg(QDir::toNativeSeparators(path))
                               + details,
                           QStringLiteral("Журнал повреждён"),
                           {QStringLiteral("Открыть всё равно"), QStringLiteral("Отмена")})
        == 0;
}

void TJournal::requireTables()
{
    // Any SQLite file can be opened, so the four tables are looked for by name before the list is
    // queried. The user is then told which table is absent instead of seeing an SQL error.
    TLumoZQuery q(m_connectionName);
    q.SetSQL(QStringLiteral("select name from sqlite_master where type = 'table'"));
    q.Open();
    QSet<QString> tables;
    for (q.First(); !q.Eof(); q.Next())
        tables.insert(q.FieldAsString(QStringLiteral("name")).toLower());
    q.Close();
    for (const char *t : {"students", "disciplines", "notes", "properties"})
        if (!tables.contains(QLatin1String(t)))
            throw ELumoError(QStringLiteral("В файле нет таблицы «%1»: это не журнал Острела, или журнал повреждён.")
                                 .arg(QLatin1String(t)));
}

void TJournal::OpenDatabase(const QString &path, TJournalAccess access)
{
    m_listQuery.Close();
    // The old connection is closed before its working copy is deleted, since a file still open
    // cannot be removed on some systems. disconnect leaves m_tempPath set, which is how the block
    // below finds the copy.
    if (m_connected) {
        disconnect();
        // The window lets go of what it showed of that journal: ticks and the selection follow
        // graduates by key, and the next journal's graduates carry the same keys.
        if (m_host)
            m_host->JournalClosed();
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        Recovery::RemoveSide(m_tempPath);
    }
    m_lock.Release();
    m_readOnly = false;
    m_damage.clear();

    // Both paths are set before the try block, so whichever step fails, closeJournal knows which
    // copy to delete.
    m_tempPath = newTempName();
    m_currentPath = path;
    try {
        if (!QFileInfo(path).isFile())
            throw ELumoError(QStringLiteral("Файл «%1» не найден.").arg(QDir::toNativeSeparators(path)));
        // Cancelling is not an error: the call returns normally with nothing open. Callers
        // therefore look at IsOpen afterwards, as FileNew and FileOpen do through m_connected.
        if (!takeLock(path, access)) {
            closeJournal();
            return;
        }
        // Read through SQLite, under its lock: what a writer that died left half done is rolled
        // back, and what another program committed into a write-ahead log comes along.
        const QByteArray image = JournalFile::Copy(path, m_tempPath, true);
        // The owner needs write access for the schema upgrade and for editing, whatever
        // permissions the copy was created with.
        QFile::setPermissions(m_tempPath, QFile::ReadOwner | QFile::WriteOwner);
        // The copy is tied to its journal as soon as it exists, so a run that ends early leaves
        // something to recover. markSaved writes the side file again with the stamp and the
        // counter.
        Recovery::WriteSide(m_tempPath, path);
        // The damage check runs beside the reading of the list, on the bytes just copied, so a
        // large journal opens in the time of the longer of the two; what it finds is asked
        // about before anything read meanwhile is used or reported. A copy made page by page is
        // checked on a connection of its own once the copy's upgrade, the only write here, is
        // done.
        std::future<QString> check;
        // The task holds the image by value. The bytes stay alive as long as the check needs them
        // and are not touched by the upgrade that changes the file on this thread.
        if (!image.isEmpty())
            check = std::async(std::launch::async,
                               [image, ms = m_checkMs] { return JournalFile::QuickCheckImage(image, ms); });
        bool supported = false;
        // An error is kept rather than thrown at once, because damage may be its real cause and
        // the damage question has to come first.
        std::exception_ptr failure;
        try {
            supported = attachWorkingCopy();
        } catch (...) {
            failure = std::current_exception();
        }
        // This starts after attachWorkingCopy, whose column additions are writes. The check then
        // overlaps only with reading the tables and the list.
        if (!check.valid())
            check = std::async(std::launch::async,
                               [copy = m_tempPath, ms = m_checkMs] { return JournalFile::QuickCheck(copy, ms); });
        try {
            if (!failure && supported) {
                requireTables();
                LoadList();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Waits for the check to finish, and would also rethrow here an exception thrown inside
        // it.
        m_damage = check.get();
        // When the user cancels, an error kept in failure is dropped along with the journal: the
        // damage has already been explained.
        if (!acceptDamage(path, access)) {
            closeJournal();
            return;
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!supported) {
            // SavePrompt closes the journal itself when it returns true. When it returns false the
            // journal is closed here, so both ways end with nothing open.
            m_prompt.Information(QStringLiteral("Файл не поддерживается данной версией программы"));
            if (!SavePrompt(false))
                closeJournal();
            return;
        }
        // The baseline is taken after the upgrade, so columns added on opening do not count as the
        // user's changes. It comes before JournalOpened, so the host sees an unmodified journal.
        markSaved();
        if (m_host)
            m_host->JournalOpened();
    } catch (const ELumoError &e) {
        // Nothing may stay open, and no temporary copy may stay behind.
        closeJournal();
        // The path is passed from the argument, because closeJournal has already cleared
        // m_currentPath.
        throw ELumoError(NotOpenedText(path, e.message()));
    } catch (const TRefused &r) {
        closeJournal();
        throw ELumoError(r.text);
    } catch (...) {
        closeJournal();
        throw;
    }
}

bool TJournal::attachWorkingCopy()
{
    connectTo(m_tempPath);
    upgradeSchema();
    // The store outlives each journal, so it is emptied first; otherwise values of the previous
    // one would remain where this one has no row.
    m_properties.Clear();
    QList<TColumnSpec> missing;
    try {
        missing = readProperties();
    } catch (const ELumoError &) {
        // The store keeps what was read; a failed upgrade below is still reported.
    }
    addMissingColumns(QStringLiteral("properties"), missing);
    bool ok = false;
    const int kind = m_properties.Value(QStringLiteral("listtype")).trimmed().toInt(&ok);
    // A listtype that is not a number leaves m_kind as it was. That is how the kind 1 set by
    // FileNew holds for an empty journal whose properties table has no row yet.
    if (ok)
        m_kind = kind;
    return IsKindSupported(m_kind);
}

void TJournal::RecoverWorkingCopy(const TLeftoverCopy &copy)
{
    // Nothing is asked here: an open journal is closed and its working copy deleted, so the caller
    // has to settle its unsaved changes beforehand.
    if (m_connected)
        closeJournal();
    m_listQuery.Close();
    m_lock.Release();
    m_readOnly = false;
    m_damage.clear();
    m_tempPath = copy.copyPath;
    m_currentPath = copy.journalPath;
    try {
        // A copy of a journal that was never saved has no path, and one whose file is gone has
        // nothing to guard, so neither takes a lock. A cancelled question becomes an error here,
        // unlike in OpenDatabase.
        if (!m_currentPath.isEmpty() && QFileInfo(m_currentPath).isFile() && !takeLock(m_currentPath, TJournalAccess::Ask))
            throw ELumoError(QStringLiteral("журнал открыт в другом месте."));
        // The journal as this copy last matched it: saving over a journal saved since then asks.
        m_diskStamp = JournalFile::TStamp::FromText(copy.journalStamp);
        // Without a readable stamp the journal as it is now becomes the reference, and only
        // changes made from this moment on are noticed when saving.
        if (!m_diskStamp.IsValid())
            m_diskStamp = JournalFile::StampOf(m_currentPath);
        Recovery::WriteSide(m_tempPath, m_currentPath, m_diskStamp.ToText(), copy.cleanCounter);
        if (!attachWorkingCopy())
            throw ELumoError(QStringLiteral("Файл не поддерживается данной версией программы"));
        // total_changes() is never negative, so the -1 set next can never equal it and IsModified
        // stays true until the first save.
        LoadList();
        // Nothing of it is saved: closing asks whatever the counter says.
        m_savedChanges = -1;
        if (m_host) {
            m_host->JournalOpened();
            if (m_currentPath.isEmpty())
                m_host->SetCaption(QStringLiteral("Острел - [Новый журнал группы]"));
        }
    } catch (...) {
        // The copy stays where it was for another try once this run has ended.
        disconnect();
        // closeJournal is not used here because it would delete the copy. Clearing the paths
        // without removing the files also keeps a later OpenDatabase from deleting them.
        m_lock.Release();
        m_tempPath.clear();
        m_currentPath.clear();
        m_diskStamp = {};
        if (m_host)
            m_host->JournalClosed();
        throw;
    }
}

void TJournal::LoadList()
{
    m_listQuery.SetSQL(ListSQL(m_properties.Value(QStringLiteral("sort"))));
    m_listQuery.Open();
}

void TJournal::ReadProperties()
{
    addMissingColumns(QStringLiteral("properties"), readProperties());
}

QList<TJournal::TColumnSpec> TJournal::readProperties()
{
    TLumoZQuery &q = m_propertiesQuery;
    q.SetSQL(QStringLiteral("select * from properties"));
    q.Open();
    // With no row there is nothing to put in the store. The two columns are still reported, since
    // WriteProperties names both in its insert.
    if (q.RecordCount() == 0) {
        q.Close();
        return {{"sort", "text default ''"}, {"first_number", "int default 1"}};
    }
    q.First();
    const struct { const char *key, *column; } required[] = {
        {"templ", "template_name"}, {"uz_name", "uz_name"}, {"listtype", "listtype"}};
    // Store keys and column names differ, for instance "templ" is read from template_name. The
    // first required column found absent ends the reading: values read before it stay in the
    // store, and no columns are asked for.
    for (const auto &r : required) {
        if (!q.HasField(QLatin1String(r.column))) {
            q.Close();
            return {};
        }
        m_properties.SetValue(QLatin1String(r.key), q.FieldAsString(QLatin1String(r.column)));
    }
    const struct { const char *key, *column, *deflt, *type; } optional[] = {
        {"fio_dir", "director_fio", "", "char(100) default ''"},
        {"end_year", "end_year", "2009", "int(2) default 2009"},
        {"sort", "sort", "FIO", "text default ''"},
        {"first_number", "first_number", "0", "int default 0"},
        {"uz_name_prep", "uz_name_prep", "", "text default ''"},
    };
    QList<TColumnSpec> missing;
    // An absent column gives the store its fallback at once and is reported for adding. For a
    // journal without end_year the store gets "2009" and the new column is declared with the
    // default 2009.
    for (const auto &o : optional) {
        if (q.HasField(QLatin1String(o.column))) {
            m_properties.SetValue(QLatin1String(o.key), q.FieldAsString(QLatin1String(o.column)));
        } else {
            m_properties.SetValue(QLatin1String(o.key), QLatin1String(o.deflt));
            missing.append(TColumnSpec{o.column, o.type});
        }
    }
    // The query is closed before the caller alters the table it was reading.
    q.Close();
    return missing;
}

void TJournal::WriteProperties()
{
    TLumoZQuery &q = m_propertiesQuery;
    q.SetSQL(QStringLiteral("select count(*) as cnt from properties"));
    q.Open();
    const int rows = q.FieldValue(QStringLiteral("cnt")).toInt();
    q.Close();
    // The order has to match the placeholders, which are the same six columns in both statements
    // below. listtype is not among them: its row value is set by FileNew and left alone here.
    const QVariantList values = {m_properties.Value(QStringLiteral("templ")),
                                 m_properties.Value(QStringLiteral("uz_name")),
                                 m_properties.Value(QStringLiteral("fio_dir")),
                                 storedInteger(m_properties.Value(QStringLiteral("end_year"))),
                                 m_properties.Value(QStringLiteral("sort")),
                                 storedInteger(m_properties.Value(QStringLiteral("first_number")))};
    if (rows == 0)
        q.SetSQL(QStringLiteral("insert into properties (template_name, uz_name, director_fio, end_year, "
                                "sort, first_number) values (?, ?, ?, ?, ?, ?)"));
    else
        q.SetSQL(QStringLiteral("update properties set template_name = ?, uz_name = ?, director_fio = ?, "
                                "end_year = ?, sort = ?, first_number = ?"));
    q.BindValues(values);
    q.ExecSQL();
    // Runs after the first statement, so a row just inserted gets this value as well. The updates
    // have no "where": the table is treated as holding a single row.
    q.SetSQL(QStringLiteral("update properties set uz_name_prep = ?"));
    q.BindValue(0, m_properties.Value(QStringLiteral("uz_name_prep")));
    q.ExecSQL();
}

bool TJournal::FileNew()
{
    if (!QFileInfo::exists(TemplatePath())) {
        m_prompt.Error(QStringLiteral("Не найден файл-шаблон. Переустановите приложение"));
        return false;
    }
    // The wizard comes first: closed without "Готово", it leaves the open journal as it was.
    TWizardResult r;
    if (!m_host || !m_host->RunWizard(r))
        return false;
    // SavePrompt also closes the journal when it returns true. From here on the previous journal
    // is gone, even if opening the template fails.
    if (m_connected && !SavePrompt(true))
        return false;
    m_kind = 1;
    try {
        // The empty journal is only read: no lock on it, two runs may start journals together.
        OpenDatabase(TemplatePath(), TJournalAccess::ReadOnly);
    } catch (const ELumoError &e) {
        m_prompt.Error(e.message());
    }
    // OpenDatabase can return without throwing and still leave nothing open, for example when the
    // kind is unsupported, so the connection is tested as well.
    if (!m_connected)
        return false;

    TLumoZQuery q(m_connectionName);
    q.SetSQL(QStringLiteral("select count(*) as cnt from properties"));
    q.Open();
    const int rows = q.FieldValue(QStringLiteral("cnt")).toInt();
    if (rows == 0)
        q.SetSQL(QStringLiteral("insert into properties (template_name, uz_name, listtype) values ('', '', ?)"));
    else
        q.SetSQL(QStringLiteral("update properties set listtype = ?"));
    q.BindValue(0, m_kind);
    q.ExecSQL();
    markSaved();

    // markSaved worked with the template's path. Clearing it turns the first save into Save As, so
    // the template is not written over. The read-only flag applied to the template alone, and
    // without a stamp ChangedOnDisk reports false. The side file is then rewritten to match.
    m_currentPath.clear();
    m_lock.Release();
    m_readOnly = false;
    m_diskStamp = {};
    writeSide();
    if (m_host)
        m_host->SetCaption(QStringLiteral("Острел - [Новый журнал группы]"));

    // Clear also empties listtype, so it is carried over by hand; the other values come from the
    // wizard.
    const QString listtype = m_properties.Value(QStringLiteral("listtype"));
    m_properties.Clear();
    m_properties.SetValue(QStringLiteral("listtype"), listtype);
    m_properties.SetValue(QStringLiteral("uz_name"), r.uz_name);
    m_properties.SetValue(QStringLiteral("fio_dir"), r.fio_dir);
    m_properties.SetValue(QStringLiteral("templ"), r.templ);
    m_properties.SetValue(QStringLiteral("end_year"), r.end_year);
    m_properties.SetValue(QStringLiteral("first_number"), r.first_number);
    m_properties.SetValue(QStringLiteral("uz_name_prep"), r.uz_name_prep);
    // These rows are written after markSaved, so a new journal counts as modified from the start
    // and closing it asks whether to save.
    WriteProperties();
    return true;
}

bool TJournal::FileOpen()
{
    // The open journal is saved or dropped, and closed, before the file dialog appears. Cancelling
    // the dialog then leaves no journal open.
    if (m_connected && !SavePrompt(true))
        return false;
    const QString path =
        m_prompt.OpenFile(QStringLiteral("Файл журналов (*.db3);;Все файлы (*)"));
    if (path.isEmpty())
        return false;
    try {
        OpenDatabase(path);
    } catch (const ELumoError &e) {
        m_prompt.Error(e.message());
        return false;
    }
    return m_connected;
}

bool TJournal::saveTo(const QString &target)
{
    QString reason;
    QFile temp(m_tempPath);
    if (!temp.open(QIODevice::ReadOnly)) {
        reason = temp.errorString();
    } else {
        // Written beside the target and renamed over it, so a failed save never leaves half a journal.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            reason = out.errorString();
        } else {
            // The copy goes over in pieces of 1 MiB, so a file of 2.5 MiB takes three. A failed
            // write ends the loop; QSaveFile remembers the error, commit returns false and the
            // target stays as it was.
            while (!temp.atEnd()) {
                const QByteArray chunk = temp.read(1 << 20);
                if (out.write(chunk) != chunk.size())
                    break;
            }
            if (!out.commit())
                reason = out.errorString();
        }
    }
    if (reason.isEmpty()) {
        // Another program's write-ahead log was read into the copy when it was made; left
        // beside the new file, SQLite would replay its old pages over the saved journal.
        QFile::remove(target + QStringLiteral("-wal"));
        QFile::remove(target + QStringLiteral("-shm"));
        return true;
    }
    m_prompt.Error(QStringLiteral("Не удалось сохранить журнал «%1»:\n%2")
                       .arg(QDir::toNativeSeparators(target), reason));
    return false;
}

bool TJournal::ChangedOnDisk() const
{
    // A new journal has neither a path nor a valid stamp, so it is never reported as changed.
    return m_connected && !m_currentPath.isEmpty() && m_diskStamp.IsValid()
        && JournalFile::StampOf(m_currentPath) != m_diskStamp;
}

bool TJournal::FileSave()
{
    if (!m_connected)
        return false;
    if (m_currentPath.isEmpty())
        return FileSaveAs();
    if (m_readOnly) {
        m_prompt.Error(QStringLiteral("Журнал «%1» открыт только для чтения: его открыл другой пользователь. "
                                      "Сохраните работу в другой файл: «Файл → Сохранить журнал как...».")
                           .arg(QDir::toNativeSeparators(m_currentPath)));
        return false;
    }
    if (ChangedOnDisk()) {
        const int answer = m_prompt.Choose(
            QStringLiteral("Журнал изменён другой программой после открытия:\n%1\n\nЕсли перезаписать его, "
                           "сделанные там изменения пропадут.")
                .arg(QDir::toNativeSeparators(m_currentPath)),
            QStringLiteral("Журнал изменён"),
            {QStringLiteral("Сохранить как…"), QStringLiteral("Перезаписать"), QStringLiteral("Отмена")});
        if (answer == 0)
            return FileSaveAs();
        if (answer != 1)
            return false;
    }
    // The backup must come first, because saveTo replaces the very file it preserves. If either
    // step fails, markSaved is skipped and the work still counts as unsaved.
    if (!keepBackup(m_currentPath) || !saveTo(m_currentPath))
        return false;
    markSaved();
    return true;
}

bool TJournal::keepBackup(const QString &target)
{
    // With no backup folder set, or no file yet under that name, there is nothing to keep and the
    // save may go on.
    if (m_backupFolder.isEmpty() || !QFileInfo(target).isFile())
        return true;
    try {
        Backups::Make(m_backupFolder, target);
        return true;
    } catch (const ELumoError &e) {
        return m_prompt.Question(QStringLiteral("Не удалось сохранить резервную копию журнала «%1».\n%2\n\n"
                                                "Сохранить журнал без резервной копии?")
                                     .arg(QDir::toNativeSeparators(target), ReadableErrorText(e.message())),
                                 QStringLiteral("Резервная копия"), false)
            == IPrompt::Yes;
    }
}

void TJournal::markSaved()
{
    // The count runs for the whole life of the connection and is not reset by a save, so its value
    // is noted instead. If it is 40 now and two rows are updated later, 42 differs from 40 and
    // IsModified is true.
    m_savedChanges = totalChanges();
    m_diskStamp = JournalFile::StampOf(m_currentPath);
    writeSide();
}

void TJournal::writeSide()
{
    // The counter is read from the working copy, not from the journal, and records its state when
    // last saved. A new journal has no saved state and gets -1.
    Recovery::WriteSide(m_tempPath, m_currentPath, m_diskStamp.ToText(),
                        m_currentPath.isEmpty() ? -1 : JournalFile::ChangeCounter(m_tempPath));
}

QString TJournal::Caption() const
{
    if (!m_connected)
        return QStringLiteral("Острел");
    QString caption = QStringLiteral("Острел - [%1]").arg(m_currentPath.isEmpty() ? QStringLiteral("Новый журнал группы")
                                                                                   : QFileInfo(m_currentPath).fileName());
    if (m_readOnly)
        caption += QStringLiteral(" (только для чтения)");
    // Saving does not clear m_damage, so the mark stays in the caption until the journal is
    // closed.
    if (!m_damage.isEmpty())
        caption += QStringLiteral(" (повреждён)");
    return caption;
}

QString TJournal::WithJournalExtension(const QString &fileName)
{
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix();
    QString base = fileName;
    // For "a.b.txt" the suffix is "txt" and four characters go, dot included, giving "a.b.db3". A
    // name that is nothing but a dot and a suffix is kept whole, since cutting it would leave no
    // name.
    if (!suffix.isEmpty() && fi.fileName() != QLatin1Char('.') + suffix)
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".db3");
}

bool TJournal::FileSaveAs()
{
    if (!m_connected)
        return false;
    QString name = m_prompt.SaveFile(QStringLiteral("Новый.db3"), QStringLiteral("Файл журналов (*.db3)"));
    if (name.isEmpty())
        return false;
    // The extension can change which file is meant, so the question about replacing is asked here,
    // for the final name.
    name = WithJournalExtension(name);
    if (QFileInfo::exists(name)
        && m_prompt.Question(QStringLiteral("Файл %1 уже существует.\nЗаменить?")
                                 .arg(QDir::toNativeSeparators(name)),
                             QStringLiteral("Подтвердите сохранение"), false)
               != IPrompt::Yes)
        return false;
    // Its own file: a plain save, with its checks.
    if (!m_currentPath.isEmpty() && QFileInfo(name) == QFileInfo(m_currentPath))
        return FileSave();
    // Another user's journal is not written over.
    TJournalLock lock;
    TLockOwner holder;
    if (!lock.Acquire(name, false, &holder)) {
        m_prompt.Error(TJournalLock::BusyText(holder) + QStringLiteral(" Выберите другое имя файла."));
        return false;
    }
    // Until both steps succeed the journal keeps its old path, lock and read-only state, so a
    // failed Save As leaves it as it was.
    if (!keepBackup(name) || !saveTo(name))
        return false;
    // The local lock only showed that nobody else holds the target. It is released before m_lock,
    // which until now held the previous journal, takes the new file.
    lock.Release();
    m_lock.Release();
    m_lock.Acquire(name, true);
    const bool wasReadOnly = m_readOnly;
    m_readOnly = false;
    m_currentPath = name;
    // Comes after m_currentPath is changed, so the stamp and the side file describe the new file.
    markSaved();
    if (m_host && wasReadOnly)
        m_host->JournalOpened(); // the writing commands come back
    if (m_host)
        m_host->SetCaption(Caption());
    return true;
}

bool TJournal::SavePrompt(bool ask)
{
    if (!m_connected)
        return true;
    IPrompt::Answer answer = IPrompt::Yes;
    // An unmodified journal is closed as if the user had answered No. With ask false the answer
    // stays Yes, and the journal is saved without a question even when nothing changed.
    if (ask && !IsModified())
        answer = IPrompt::No;
    else if (ask)
        answer = m_prompt.Question(m_currentPath.isEmpty()
                                       ? QStringLiteral("Сохранить новый журнал?")
                                       : QStringLiteral("Сохранить файл ") + QDir::toNativeSeparators(m_currentPath)
                                             + QLatin1Char('?'),
                                   QStringLiteral("Сохранить"), true);
    if (answer == IPrompt::Cancel)
        return false;
    // A save that did not happen (failed, or Save As cancelled) must not throw the work away.
    if (answer == IPrompt::Yes && !FileSave())
        return false;
    // Reached after a successful save or a No, so true always means that no journal is open any
    // more.
    closeJournal();
    return true;
}

qint64 TJournal::totalChanges() const
{
    if (!m_connected)
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    return q.exec(QStringLiteral("select total_changes()")) && q.next() ? q.value(0).toLongLong() : 0;
}

bool TJournal::IsModified() const { return m_connected && totalChanges() != m_savedChanges; }

void TJournal::closeJournal()
{
    // Callers also come here from a half-finished opening, so no step assumes that the earlier
    // ones were done. Disconnecting comes first so that the files can be deleted, and the host is
    // told last, when IsOpen is already false. It may hear JournalClosed for a journal it was
    // never told was opened.
    disconnect();
    m_lock.Release();
    m_readOnly = false;
    m_damage.clear();
    m_diskStamp = {};
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        QFile::remove(m_tempPath + QStringLiteral("-wal"));
        Recovery::RemoveSide(m_tempPath);
    }
    m_tempPath.clear();
    m_currentPath.clear();
    if (m_host)
        m_host->JournalClosed();
}
