/*
 * Keeps packs and used blanks in two SQLite tables, where a blank is free when its number lies in
 * a pack's range and has no row in the blanks table. The methods share one named connection,
 * opened by the constructor and looked up again for each query. Changing methods do their checks
 * first, then open a transaction and write; an exception before Commit rolls the writes back.
 * Assign and Spoil both pick numbers through FreeNumbers and record them through insertUse. The
 * reading methods rebuild their lists from the tables at each call, with nothing cached.
 */
#include "ledger/BlankLedger.h"

#include "common/LumoError.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const QString TBlankLedger::FileName = QStringLiteral("Учёт бланков.db3");

QString TBlankKind::Caption() const
{
    // Any class other than 9 is captioned as secondary education, so 11 needs no test of its own.
    const QString what = document == Title ? QStringLiteral("Титул аттестата") : QStringLiteral("Приложение к аттестату");
    const QString level = klass == 9 ? QStringLiteral("об основном общем образовании")
                                     : QStringLiteral("о среднем общем образовании");
    return what + QLatin1Char(' ') + level + (honours ? QStringLiteral(" с отличием") : QString());
}

QList<TBlankKind> TBlankKind::All()
{
    // Two documents, two classes and two honours values give 8 kinds: titles before attachments,
    // class 9 before 11, plain before honours. Balance walks this list, so a new kind must be
    // added here to be counted there.
    QList<TBlankKind> all;
    for (int document : {Title, Attachment})
        for (int klass : {9, 11})
            for (bool honours : {false, true})
                all.append({document, klass, honours});
    return all;
}

namespace {

[[noreturn]] void fail(const QString &text) { throw ELumoError(text); }

void exec(QSqlQuery &q)
{
    if (!q.exec())
        fail(QStringLiteral("Ошибка учёта бланков: %1").arg(q.lastError().text()));
}

// Looks the connection up by name, so the ledger holds no QSqlDatabase member that would still be
// alive when the destructor removes the connection.
QSqlQuery prepared(const QString &connection, const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.prepare(sql))
        fail(QStringLiteral("Ошибка учёта бланков: %1").arg(q.lastError().text()));
    return q;
}

// Commits at the end of the scope only when told; otherwise rolls back.
class Transaction
{
public:
    explicit Transaction(const QString &connection) : m_db(QSqlDatabase::database(connection))
    {
        // A throw from the constructor means the destructor does not run, so no rollback is tried
        // for a transaction that never began. SQLite does not nest transactions: code inside this
        // scope must not open a second one.
        if (!m_db.transaction())
            fail(QStringLiteral("Ошибка учёта бланков: %1").arg(m_db.lastError().text()));
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void Commit()
    {
        if (!m_db.commit())
            fail(QStringLiteral("Не удалось записать учёт бланков: %1").arg(m_db.lastError().text()));
        // Set after the commit has succeeded; when it fails, the exception leaves this false and
        // the destructor rolls back.
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// Reads by position, so the indexes must follow the order of PackColumns. A date that is not ISO
// text comes back invalid.
TBlankPack packFrom(const QSqlQuery &q)
{
    TBlankPack p;
    p.id = q.value(0).toInt();
    p.kind.document = q.value(1).toInt();
    p.kind.klass = q.value(2).toInt();
    p.kind.honours = q.value(3).toInt() != 0;
    p.first = q.value(4).toLongLong();
    p.last = q.value(5).toLongLong();
    p.received = QDate::fromString(q.value(6).toString(), Qt::ISODate);
    p.source = q.value(7).toString();
    return p;
}

// Shared by the select statements and the row readers. UseColumns is also the column list of the
// insert in insertUse, so a change of order there affects useFrom and the bound values alike.
const char PackColumns[] = "id, document, klass, honours, first_number, last_number, received, source";
const char UseColumns[] = "number, pack_id, state, graduate, journal, used_on, reason";

TBlankUse useFrom(const QSqlQuery &q)
{
    TBlankUse u;
    u.number = q.value(0).toLongLong();
    u.packId = q.value(1).toInt();
    u.state = q.value(2).toInt();
    u.graduate = q.value(3).toString();
    u.journal = q.value(4).toString();
    u.date = QDate::fromString(q.value(5).toString(), Qt::ISODate);
    u.reason = q.value(6).toString();
    return u;
}

} // namespace

TBlankLedger::TBlankLedger(const QString &path)
{
    // Gives each ledger object its own connection name. With a shared name, addDatabase would
    // replace the connection of a ledger that is still open. Only distinct values matter, so
    // relaxed ordering is enough.
    static QAtomicInt counter;
    m_connection = QStringLiteral("BlankLedger%1").arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open())
        fail(QStringLiteral("Не удалось открыть учёт бланков «%1»: %2")
                 .arg(QDir::toNativeSeparators(path), db.lastError().text()));
    QSqlQuery q(db);
    // "If not exists" leaves the tables of an existing file alone, so a column added here would
    // not reach files already created. The primary key on number allows one row per blank, and
    // autoincrement keeps the id of a deleted pack from being given out again.
    for (const char *sql :
         {"create table if not exists packs (id integer primary key autoincrement, document integer not null, "
          "klass integer not null, honours integer not null, first_number integer not null, "
          "last_number integer not null, received date, source text)",
          // A blank is in this table once it is used: given to a graduate or spoiled.
          "create table if not exists blanks (number integer primary key, pack_id integer not null, "
          "state integer not null, graduate text, journal text, used_on date, reason text)"}) {
        if (!q.exec(QLatin1String(sql)))
            fail(QStringLiteral("Не удалось открыть учёт бланков «%1»: %2")
                     .arg(QDir::toNativeSeparators(path), q.lastError().text()));
    }
}

TBlankLedger::~TBlankLedger()
{
    // The false argument keeps the lookup from reopening the connection. The temporary handle is
    // gone at the end of this statement, as removeDatabase expects no handle still in use.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

qint64 TBlankLedger::ParseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 14)
        return -1;
    // Compares with ASCII digits, because QChar::isDigit would also accept digits of other
    // scripts. Fourteen digits fit easily into qint64, so the conversion cannot overflow.
    for (const QChar c : t)
        if (c.unicode() < '0' || c.unicode() > '9')
            return -1;
    return t.toLongLong();
}

// Pads with zeros to 14 digits, restoring those lost in the integer: "00000000000042" is parsed to
// 42 and printed in full again.
QString TBlankLedger::NumberText(qint64 number) { return QStringLiteral("%1").arg(number, 14, 10, QLatin1Char('0')); }

int TBlankLedger::AddPack(const TBlankKind &kind, qint64 first, qint64 last, const QDate &received, const QString &source)
{
    // Catches the -1 that ParseNumber returns for bad text, so its result can be passed on
    // directly.
    if (first < 0 || last < 0)
        fail(QStringLiteral("Номер бланка — 14 цифр."));
    if (last < first)
        fail(QStringLiteral("Последний номер пачки %1 меньше первого %2.").arg(NumberText(last), NumberText(first)));
    // Two ranges overlap when each starts no later than the other ends, which is why last is bound
    // before first. Against a pack 100–199, a new 150–250 is refused (100 <= 250 and 199 >= 150),
    // while 200–250 passes because 199 < 200. Keeping ranges apart is what lets packOf find a
    // single pack for a number.
    QSqlQuery overlap = prepared(m_connection, QStringLiteral("select %1 from packs where first_number <= ? and "
                                                             "last_number >= ? order by first_number limit 1")
                                                   .arg(QLatin1String(PackColumns)));
    overlap.addBindValue(last);
    overlap.addBindValue(first);
    exec(overlap);
    if (overlap.next()) {
        const TBlankPack other = packFrom(overlap);
        fail(QStringLiteral("Номера %1–%2 пересекаются с пачкой %3–%4 (%5), полученной %6.")
                 .arg(NumberText(first), NumberText(last), NumberText(other.first), NumberText(other.last),
                      other.kind.Caption(), other.received.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    Transaction t(m_connection);
    QSqlQuery q = prepared(m_connection, QStringLiteral("insert into packs (document, klass, honours, first_number, "
                                                       "last_number, received, source) values (?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(kind.document);
    q.addBindValue(kind.klass);
    q.addBindValue(kind.honours ? 1 : 0);
    q.addBindValue(first);
    q.addBindValue(last);
    // ISO text sorts in date order, which the ordering in Packs relies on.
    q.addBindValue(received.toString(Qt::ISODate));
    q.addBindValue(source.trimmed());
    exec(q);
    const int id = q.lastInsertId().toInt();
    t.Commit();
    return id;
}

void TBlankLedger::RemovePack(int id)
{
    // The blanks table declares no foreign key, so this check alone keeps used blanks from losing
    // their pack. An id that does not exist passes it, and the delete then removes nothing.
    QSqlQuery used = prepared(m_connection, QStringLiteral("select count(*) from blanks where pack_id = ?"));
    used.addBindValue(id);
    exec(used);
    if (used.next() && used.value(0).toInt() > 0)
        fail(QStringLiteral("Из пачки уже выданы или списаны бланки (%1): удалить её нельзя.").arg(used.value(0).toInt()));
    Transaction t(m_connection);
    QSqlQuery q = prepared(m_connection, QStringLiteral("delete from packs where id = ?"));
    q.addBindValue(id);
    exec(q);
    t.Commit();
}

QList<TBlankPack> TBlankLedger::Packs() const
{
    // Oldest pack first. Spoil goes through other packs in this order when it looks for a
    // replacement.
    QSqlQuery q = prepared(m_connection, QStringLiteral("select %1 from packs order by received, first_number")
                                             .arg(QLatin1String(PackColumns)));
    exec(q);
    QList<TBlankPack> packs;
    while (q.next())
        packs << packFrom(q);
    return packs;
}

TBlankPack TBlankLedger::Pack(int id) const
{
    QSqlQuery q = prepared(m_connection, QStringLiteral("select %1 from packs where id = ?").arg(QLatin1String(PackColumns)));
    q.addBindValue(id);
    exec(q);
    // An unknown id throws instead of giving an empty pack, so callers can use the range without a
    // check.
    if (!q.next())
        fail(QStringLiteral("Пачка бланков не найдена."));
    return packFrom(q);
}

int TBlankLedger::packOf(qint64 number) const
{
    QSqlQuery q = prepared(m_connection, QStringLiteral("select id from packs where first_number <= ? and last_number >= ?"));
    q.addBindValue(number);
    q.addBindValue(number);
    exec(q);
    // Zero can stand for "none" because SQLite's autoincrement ids start at 1.
    return q.next() ? q.value(0).toInt() : 0;
}

bool TBlankLedger::used(qint64 number) const
{
    QSqlQuery q = prepared(m_connection, QStringLiteral("select 1 from blanks where number = ?"));
    q.addBindValue(number);
    exec(q);
    return q.next();
}

// May return fewer numbers than asked for, down to an empty list, so callers must check the size.
QList<qint64> TBlankLedger::FreeNumbers(int packId, int count) const
{
    const TBlankPack pack = Pack(packId);
    QSqlQuery q = prepared(m_connection, QStringLiteral("select number from blanks where pack_id = ? order by number"));
    q.addBindValue(packId);
    exec(q);
    QList<qint64> taken;
    while (q.next())
        taken << q.value(0).toLongLong();
    QList<qint64> free;
    int t = 0;
    // Walks the range and the sorted taken numbers side by side, and t never moves back. For a
    // pack 10–14 with 10 and 12 taken and count 2: 10 is skipped, 11 is free, 12 is skipped, 13 is
    // free, and the loop stops with 11 and 13. Numbers freed by no row between used ones are thus
    // filled first.
    for (qint64 n = pack.first; n <= pack.last && free.size() < count; ++n) {
        while (t < taken.size() && taken.at(t) < n)
            ++t;
        if (t < taken.size() && taken.at(t) == n)
            continue;
        free << n;
    }
    return free;
}

qint64 TBlankLedger::nextFree(const TBlankPack &pack) const
{
    const QList<qint64> free = FreeNumbers(pack.id, 1);
    return free.isEmpty() ? 0 : free.first();
}

// Opens no transaction itself, so that Assign and Spoil can group several writes; the caller must
// hold one. It is a plain insert: a number that already has a row breaks the primary key and
// throws instead of overwriting the earlier use.
void TBlankLedger::insertUse(const TBlankUse &use)
{
    QSqlQuery q = prepared(m_connection, QStringLiteral("insert into blanks (%1) values (?, ?, ?, ?, ?, ?, ?)")
                                             .arg(QLatin1String(UseColumns)));
    q.addBindValue(use.number);
    q.addBindValue(use.packId);
    q.addBindValue(use.state);
    q.addBindValue(use.graduate);
    q.addBindValue(use.journal);
    q.addBindValue(use.date.toString(Qt::ISODate));
    q.addBindValue(use.reason);
    exec(q);
}

qint64 TBlankLedger::IssuedTo(const QString &graduate, const QString &journal) const
{
    // State 0 is Issued, so a spoiled blank no longer counts as held. The graduate is recognised
    // by the exact name and journal text together. If several blanks match, the highest number
    // wins.
    QSqlQuery q = prepared(m_connection, QStringLiteral("select number from blanks where state = 0 and graduate = ? "
                                                       "and journal = ? order by number desc limit 1"));
    q.addBindValue(graduate);
    q.addBindValue(journal);
    exec(q);
    return q.next() ? q.value(0).toLongLong() : 0;
}

QList<qint64> TBlankLedger::Assign(int packId, const QStringList &graduates, const QString &journal, const QDate &date)
{
    // Also rejects an unknown pack before anything else is looked at.
    const TBlankPack pack = Pack(packId);
    // The check spans all packs, whatever their kind, but just this journal.
    for (const QString &g : graduates)
        if (const qint64 held = IssuedTo(g, journal))
            fail(QStringLiteral("Выпускнику %1 уже выдан бланк № %2. Если бланк испорчен, отметьте его «Испорчен».")
                     .arg(g, NumberText(held)));
    const QList<qint64> numbers = FreeNumbers(packId, int(graduates.size()));
    // Comparing sizes before the transaction makes the pairing by index below valid: numbers.at(i)
    // goes to graduates.at(i). With 2 free numbers and 3 graduates nobody gets a blank.
    if (numbers.size() < graduates.size())
        fail(QStringLiteral("В пачке %1–%2 осталось бланков: %3, а выпускников: %4.")
                 .arg(NumberText(pack.first), NumberText(pack.last))
                 .arg(numbers.size())
                 .arg(graduates.size()));
    Transaction t(m_connection);
    for (int i = 0; i < graduates.size(); ++i)
        insertUse({numbers.at(i), packId, TBlankUse::Issued, graduates.at(i), journal, date, QString()});
    t.Commit();
    return numbers;
}

void TBlankLedger::Issue(qint64 number, const QString &graduate, const QString &journal, const QDate &date)
{
    // The pack is derived from the number, so the caller does not name it. Unlike Assign, this
    // method does not ask whether the graduate already holds another blank.
    const int pack = packOf(number);
    if (pack == 0)
        fail(QStringLiteral("Бланк № %1 не входит ни в одну полученную пачку.").arg(NumberText(number)));
    QSqlQuery q = prepared(m_connection, QStringLiteral("select %1 from blanks where number = ?").arg(QLatin1String(UseColumns)));
    q.addBindValue(number);
    exec(q);
    // A row of either state means the number is used; the state just selects the message.
    if (q.next()) {
        const TBlankUse u = useFrom(q);
        fail(u.state == TBlankUse::Spoiled ? QStringLiteral("Бланк № %1 списан как испорченный.").arg(NumberText(number))
                                           : QStringLiteral("Бланк № %1 уже выдан: %2.").arg(NumberText(number), u.graduate));
    }
    Transaction t(m_connection);
    insertUse({number, pack, TBlankUse::Issued, graduate, journal, date, QString()});
    t.Commit();
}

qint64 TBlankLedger::Spoil(qint64 number, const QDate &date, const QString &reason)
{
    const int packId = packOf(number);
    if (packId == 0)
        fail(QStringLiteral("Бланк № %1 не входит ни в одну полученную пачку.").arg(NumberText(number)));
    if (reason.trimmed().isEmpty())
        fail(QStringLiteral("Укажите причину порчи бланка."));
    QSqlQuery q = prepared(m_connection, QStringLiteral("select %1 from blanks where number = ?").arg(QLatin1String(UseColumns)));
    q.addBindValue(number);
    exec(q);
    TBlankUse was;
    // Once the spoiled case below has thrown, a true value means the blank is issued and its
    // holder needs a replacement. Without a row the blank was still free, and it is written off
    // with no graduate.
    const bool wasUsed = q.next();
    if (wasUsed) {
        was = useFrom(q);
        if (was.state == TBlankUse::Spoiled)
            fail(QStringLiteral("Бланк № %1 уже списан как испорченный.").arg(NumberText(number)));
    }

    // The replacement: the same pack first, then any pack of the same kind.
    qint64 replacement = 0;
    int replacementPack = 0;
    if (wasUsed) {
        const TBlankPack own = Pack(packId);
        // The blank's own pack comes first, so a replacement is taken from elsewhere only when
        // that pack has run out. Other packs must match in document, class and honours.
        QList<TBlankPack> candidates{own};
        for (const TBlankPack &p : Packs())
            if (p.id != own.id && p.kind == own.kind)
                candidates << p;
        for (const TBlankPack &p : candidates) {
            // The number has a row at this point, so FreeNumbers already leaves it out. Dropping
            // it again guarantees that a blank never replaces itself, and asking for two still
            // leaves one if it were dropped.
            QList<qint64> free = FreeNumbers(p.id, 2);
            free.removeAll(number);
            if (!free.isEmpty()) {
                replacement = free.first();
                replacementPack = p.id;
                break;
            }
        }
        // Thrown before any write: without a replacement the old blank stays issued and the
        // graduate keeps it on record.
        if (replacement == 0)
            fail(QStringLiteral("Свободных бланков вида «%1» не осталось: взамен испорченного выдать нечего. "
                                "Сначала добавьте полученную пачку.")
                     .arg(own.kind.Caption()));
    }

    Transaction t(m_connection);
    // Both statements take date, reason and number in the same order, so the first three bindings
    // are shared and the insert adds the pack id as a fourth. State 1 is Spoiled. The update keeps
    // graduate and journal in the row, so the documents can still name the former holder, but
    // replaces the issue date with the day of spoiling.
    QSqlQuery update = prepared(m_connection, wasUsed ? QStringLiteral("update blanks set state = 1, used_on = ?, reason = ? "
                                                                       "where number = ?")
                                                      : QStringLiteral("insert into blanks (used_on, reason, number, pack_id, "
                                                                       "state, graduate, journal) values (?, ?, ?, ?, 1, '', '')"));
    update.addBindValue(date.toString(Qt::ISODate));
    update.addBindValue(reason.trimmed());
    update.addBindValue(number);
    if (!wasUsed)
        update.addBindValue(packId);
    exec(update);
    // Shares the transaction with the update, so the graduate cannot be left without a current
    // blank. In a pack 10–14 with 10 and 11 issued, spoiling 10 marks it spoiled and issues 12 to
    // the same graduate and journal; IssuedTo then returns 12.
    if (wasUsed)
        insertUse({replacement, replacementPack, TBlankUse::Issued, was.graduate, was.journal, date, QString()});
    t.Commit();
    return replacement;
}

QList<TBlankUse> TBlankLedger::Uses() const
{
    QSqlQuery q = prepared(m_connection, QStringLiteral("select %1 from blanks order by number").arg(QLatin1String(UseColumns)));
    exec(q);
    QList<TBlankUse> uses;
    while (q.next())
        uses << useFrom(q);
    return uses;
}

QList<TBlankUse> TBlankLedger::Spoiled(const QDate &from, const QDate &to) const
{
    // For spoiled rows used_on is the day of spoiling, so a blank issued in June and spoiled in
    // July belongs to July. The ISO text compares in date order, and both ends are included.
    QSqlQuery q = prepared(m_connection, QStringLiteral("select %1 from blanks where state = 1 and used_on >= ? and "
                                                       "used_on <= ? order by used_on, number")
                                             .arg(QLatin1String(UseColumns)));
    q.addBindValue(from.toString(Qt::ISODate));
    q.addBindValue(to.toString(Qt::ISODate));
    exec(q);
    QList<TBlankUse> uses;
    while (q.next())
        uses << useFrom(q);
    return uses;
}

QList<TBlankBalance> TBlankLedger::Balance() const
{
    QList<TBlankBalance> balance;
    const QList<TBlankPack> packs = Packs();
    for (const TBlankKind &kind : TBlankKind::All()) {
        TBlankBalance b;
        b.kind = kind;
        // Tells a kind with no packs, which gets no row, from one whose blanks are used up, which
        // is listed with 0 left.
        bool any = false;
        for (const TBlankPack &p : packs) {
            if (!(p.kind == kind))
                continue;
            any = true;
            b.received += p.Size();
            // Gives one row per state present in the pack. A pack 100–109 with 3 issued and 1
            // spoiled adds 10, 3 and 1, leaving 6. Replacing a spoiled blank keeps the issued
            // total, since one issued row turns spoiled and a new one is added.
            QSqlQuery q = prepared(m_connection, QStringLiteral("select state, count(*) from blanks where pack_id = ? group by state"));
            q.addBindValue(p.id);
            exec(q);
            while (q.next())
                (q.value(0).toInt() == TBlankUse::Spoiled ? b.spoiled : b.issued) += q.value(1).toLongLong();
        }
        if (any)
            balance << b;
    }
    return balance;
}
