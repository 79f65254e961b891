#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The kind of a numbered blank: what it is, for which class, with distinction or not.
struct TBlankKind
{
    enum Document { Title = 0, Attachment = 1 };
    int document = Title;
    int klass = 11; // 9 or 11
    bool honours = false;

    bool operator==(const TBlankKind &o) const
    {
        return document == o.document && klass == o.klass && honours == o.honours;
    }
    // «Титул аттестата о среднем общем образовании с отличием».
    QString Caption() const;
    // Every kind the ledger knows, in the order lists show them.
    static QList<TBlankKind> All();
};

struct TBlankPack
{
    int id = 0;
    TBlankKind kind;
    qint64 first = 0;
    qint64 last = 0;
    QDate received;
    QString source;
    qint64 Size() const { return last - first + 1; }
};

// One used blank: given to a graduate, or spoiled.
struct TBlankUse
{
    enum State { Issued = 0, Spoiled = 1 };
    qint64 number = 0;
    int packId = 0;
    int state = Issued;
    QString graduate;
    QString journal;
    QDate date;
    QString reason; // spoiled: why
};

struct TBlankBalance
{
    TBlankKind kind;
    qint64 received = 0, issued = 0, spoiled = 0;
    qint64 Left() const { return received - issued - spoiled; }
};

// The school's ledger of numbered blanks: packs received, blanks given to graduates and
// blanks spoiled, in one SQLite file of the user data folder. Every change is one transaction;
// a refused change leaves the file as it was and throws ELumoError with a message for the user.
class TBlankLedger
{
public:
    static const QString FileName; // "Учёт бланков.db3"

    // Opens or creates the file.
    explicit TBlankLedger(const QString &path);
    ~TBlankLedger();
    TBlankLedger(const TBlankLedger &) = delete;
    TBlankLedger &operator=(const TBlankLedger &) = delete;

    // The number of a 14-digit text; -1 when it is not one.
    static qint64 ParseNumber(const QString &text);
    static QString NumberText(qint64 number);

    // Refused: numbers that are no 14-digit numbers, a last before the first, a range that
    // overlaps another pack's.
    int AddPack(const TBlankKind &kind, qint64 first, qint64 last, const QDate &received, const QString &source);
    // Refused once any of its blanks is used.
    void RemovePack(int id);
    QList<TBlankPack> Packs() const;
    TBlankPack Pack(int id) const;

    // The pack's free numbers, lowest first.
    QList<qint64> FreeNumbers(int packId, int count) const;
    // Gives the graduates, in the given order, the next free numbers of the pack. Refused as a
    // whole when the pack has too few left or a graduate already holds a blank of the ledger.
    QList<qint64> Assign(int packId, const QStringList &graduates, const QString &journal, const QDate &date);
    // Records a number given by hand. Refused: outside every pack, already used.
    void Issue(qint64 number, const QString &graduate, const QString &journal, const QDate &date);
    // Marks the blank spoiled. An issued blank's graduate gets the next free number of the same
    // pack (else of another pack of the same kind), which is returned; 0 when the blank was not
    // given to anyone. Refused: outside every pack, already spoiled, no free blank left.
    qint64 Spoil(qint64 number, const QDate &date, const QString &reason);

    // The used blanks, by number; the spoiled ones of a period for the write-off act.
    QList<TBlankUse> Uses() const;
    QList<TBlankUse> Spoiled(const QDate &from, const QDate &to) const;
    // The graduate's current blank of the journal; 0 when none.
    qint64 IssuedTo(const QString &graduate, const QString &journal) const;
    QList<TBlankBalance> Balance() const;

private:
    // The pack that holds the number; 0 when none.
    int packOf(qint64 number) const;
    bool used(qint64 number) const;
    qint64 nextFree(const TBlankPack &pack) const;
    void insertUse(const TBlankUse &use);

    QString m_connection;
};
