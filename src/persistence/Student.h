#pragma once

#include "persistence/Discipline.h"
#include "persistence/LumoMarksList.h"
#include "persistence/LumoObject.h"
#include "persistence/LumoObjectList.h"
#include "persistence/Note.h"

#include <QFlags>

// What ApplyTemplate takes from a template.
enum TTemplatePart { tpGraduate = 0x1, tpDisciplines = 0x2, tpNotes = 0x4 };
Q_DECLARE_FLAGS(TTemplateParts, TTemplatePart)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTemplateParts)

// A graduate, one row of the table students, with its disciplines, additional-information
// lines and marks. The same class holds a discipline template.
class TStudent : public TLumoObject
{
public:
    TStudent();
    static const TLumoClass &StaticClass();
    const TLumoClass &Class() const override { return StaticClass(); }

    // A template never passes on the key and the personal data.
    bool IsCopied(int index) const override;
    QJsonObject SaveToJSONObject() const override;
    // "disciplines" and "notes" must be arrays; a missing "markslist" leaves the marks empty.
    void LoadFromJSONObject(const QJsonObject &object) override;
    void Clear() override;

    void ApplyTemplate(const TStudent &templ, TTemplateParts parts);
    // An exact copy of the source, lists included.
    void AssignWithLists(const TStudent &source);

    TLumoObjectList &disciplines() { return m_disciplines; }
    const TLumoObjectList &disciplines() const { return m_disciplines; }
    TLumoObjectList &notes() { return m_notes; }
    const TLumoObjectList &notes() const { return m_notes; }
    TLumoMarksList &markslist() { return m_markslist; }
    const TLumoMarksList &markslist() const { return m_markslist; }

    int id() const { return m_id; }
    void Setid(int value) { m_id = value; }
    QString FIO() const { return m_FIO; }
    void SetFIO(const QString &value) { m_FIO = value; }
    TDateTime birth_date() const { return m_birth_date; }
    void Setbirth_date(TDateTime value) { m_birth_date = value; }
    QString diplom_sn() const { return m_diplom_sn; }
    void Setdiplom_sn(const QString &value) { m_diplom_sn = value; }
    QString dat_FIO() const { return m_dat_FIO; }
    void Setdat_FIO(const QString &value) { m_dat_FIO = value; }
    int zakonchil_god() const { return m_zakonchil_god; }
    void Setzakonchil_god(int value) { m_zakonchil_god = value; }
    TDateTime vid_date() const { return m_vid_date; }
    void Setvid_date(TDateTime value) { m_vid_date = value; }
    bool diplom_otl() const { return m_diplom_otl; }
    void Setdiplom_otl(bool value) { m_diplom_otl = value; }
    bool diplom_dublikat() const { return m_diplom_dublikat; }
    void Setdiplom_dublikat(bool value) { m_diplom_dublikat = value; }
    QString sex() const { return m_sex; }
    void Setsex(const QString &value) { m_sex = value; }
    QString klass() const { return m_klass; }
    void Setklass(const QString &value) { m_klass = value; }
    TDateTime prikaz_date() const { return m_prikaz_date; }
    void Setprikaz_date(TDateTime value) { m_prikaz_date = value; }
    QString prikaz_num_text() const { return m_prikaz_num_text; }
    void Setprikaz_num_text(const QString &value) { m_prikaz_num_text = value; }
    // The graduate's line in the register book; 0 until the first print of the title or the register.
    int diplom_regnum() const { return m_diplom_regnum; }
    void Setdiplom_regnum(int value) { m_diplom_regnum = value; }
    // Kept as typed; eleven digits are stored as "000-000-000 00".
    QString snils() const { return m_snils; }
    void Setsnils(const QString &value);
    // The three-digit code of the country of citizenship.
    QString grazhdanstvo() const { return m_grazhdanstvo; }
    void Setgrazhdanstvo(const QString &value) { m_grazhdanstvo = value; }
    // For a duplicate: the number, date of issue and registration number of the original.
    QString orig_diplom_sn() const { return m_orig_diplom_sn; }
    void Setorig_diplom_sn(const QString &value) { m_orig_diplom_sn = value; }
    TDateTime orig_vid_date() const { return m_orig_vid_date; }
    void Setorig_vid_date(TDateTime value) { m_orig_vid_date = value; }
    QString orig_regnum() const { return m_orig_regnum; }
    void Setorig_regnum(const QString &value) { m_orig_regnum = value; }

private:
    int m_id = 0;
    QString m_FIO;
    TDateTime m_birth_date;
    QString m_diplom_sn;
    QString m_dat_FIO;
    int m_zakonchil_god = 0;
    TDateTime m_vid_date;
    bool m_diplom_otl = false;
    bool m_diplom_dublikat = false;
    QString m_sex;
    QString m_klass;
    TDateTime m_prikaz_date;
    QString m_prikaz_num_text;
    int m_diplom_regnum = 0;
    QString m_snils;
    QString m_grazhdanstvo = QStringLiteral("643");
    QString m_orig_diplom_sn;
    TDateTime m_orig_vid_date;
    QString m_orig_regnum;

    TLumoObjectList m_disciplines;
    TLumoObjectList m_notes;
    TLumoMarksList m_markslist;
};
