#pragma once

#include "persistence/LumoDateTime.h"
#include "printing/StudentDataSet.h"
#include "report/engine/FrCallbackDataSet.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace fr { class FrReport; }
class TLumoMarksList;
class TLumoZQuery;
class TSettings;
class TStudent;
struct TBlankView;

// Where printing reads from. The graduate list query, the current graduate and the two stores
// belong to the main window (or to a batch run); loadGraduate loads list record n into the
// current graduate and refreshes whatever shows it.
struct TPrintSources
{
    TLumoZQuery *listQuery = nullptr;
    TStudent *current = nullptr;
    const TSettings *properties = nullptr;   // journal properties
    const TSettings *settings = nullptr;     // application settings
    const TLumoMarksList *marks = nullptr;   // the journal's mark wordings
    std::function<void(int recNo)> loadGraduate;
};

// The handlers of the report component and its five data sets: the value callback, the
// document start and end, and the cursors of "Дисциплины" and "Примечания".
class TReportCallbacks
{
public:
    explicit TReportCallbacks(const TPrintSources &sources);
    TReportCallbacks(const TReportCallbacks &) = delete;
    TReportCallbacks &operator=(const TReportCallbacks &) = delete;

    // Registers the data sets and the handlers with the report; they stay across loads.
    void Attach(fr::FrReport &report);

    // Leaves value empty for a name it does not answer.
    void frxReport1GetValue(const QString &name, QVariant &value);
    void frxReport1BeginDoc(fr::FrReport &report);
    void frxReport1EndDoc() {}

    void frxDisciplinesFirst() { m_discIndex = 0; }
    void frxDisciplinesNext() { ++m_discIndex; }
    void frxDisciplinesPrior() { if (m_discIndex > 0) --m_discIndex; }
    bool frxDisciplinesCheckEOF() const;
    void frxDisciplinesGetValue(const QString &field, QVariant &value);
    void frxNotesFirst() { m_noteIndex = 0; }
    void frxNotesNext() { ++m_noteIndex; }
    void frxNotesPrior() { if (m_noteIndex > 0) --m_noteIndex; }
    bool frxNotesCheckEOF() const;
    void frxNotesGetValue(const QString &field, QVariant &value);

    // The order "Student_list" walks the list in (records from 1); empty: the list's own.
    void SetListOrder(const QList<int> &recNos) { m_studentList.SetOrder(recNos); }

    int RememberedRecNo() const { return m_rememberedRecNo; }
    void SetRememberedRecNo(int recNo) { m_rememberedRecNo = recNo; }
    const TPrintSources &Sources() const { return m_sources; }

    // The subject table of the attachment: one name part and mark per line of the blank. A name too
    // long for its line goes on over the next lines, the mark on its last one; a subject is not
    // split between the two lists. Lines past the blank's last are planned all the same.
    struct TDisciplineLine { QString name; int discipline = -1; bool last = false; };
    const QVector<TDisciplineLine> &DisciplineLines();
    // Lines of the loaded template's table (its "[Дисциплина_назв_N]" inscriptions); 0 without one.
    int DisciplineLineCapacity() const { return m_lineCapacity; }

    // What the title and both sides of the attachment would not hold for the current graduate, for
    // the control draft: a heading and one line per problem; empty when everything fits.
    QString BlankFitNote();

    // The control draft's view of the blanks for the current graduate: "Бланк_титул_<надпись>",
    // "Бланк_лицевая_<надпись>", "Бланк_оборот_<надпись>" give that inscription's value as the
    // blank lays it out, what will not print struck through in red (FitChecks.h); so do the
    // fields "На_бланке" of "Дисциплины" and "Примечания", "Оценка_на_бланке" and
    // "Строки_бланка" (the subject's lines on the back) of "Дисциплины".
    QString DraftValue(const QString &name);
    QString DraftDisciplineValue(const QString &field, int index);
    QString DraftNoteValue(int index);

    // "Фамилия Имя Отчество" into its three parts, as the surname, name and patronymic variables
    // answer them.
    struct TNameParts { QString surname, name, patronymic; };
    static TNameParts SplitName(const QString &fullName);
    // "05 июня 2012"; empty for an unset date.
    static QString LongDate(const QDate &date);
    static QString GenitiveMonth(int month);

private:
    void reloadIfMoved();
    QString setting(const QString &key) const;
    QString property(const QString &key) const;
    QString markText(int mark) const;
    QDate storedDate(const TStudent &s, const QString &column, TDateTime value) const;
    void readDisciplineTable(fr::FrReport &report);
    const TBlankView &blankView(const QString &batchName);

    TPrintSources m_sources;
    int m_rememberedRecNo = -1;
    int m_discIndex = 0;
    int m_noteIndex = 0;
    // The subject table as the loaded template lays it out; the plan of the current graduate.
    int m_lineCapacity = 0;
    QVector<int> m_listStarts;     // first line (from 0) of each list
    std::function<QStringList(const QString &)> m_breakName;
    QVector<TDisciplineLine> m_lines;
    QString m_linesKey;            // the names the plan was made for
    bool m_linesValid = false;
    // The blanks as laid out for the graduate of m_viewsRow, by document.
    int m_viewsRow = -1;
    QHash<QString, std::shared_ptr<TBlankView>> m_views;
    TStudentDataSet m_student;
    TStudentDataSet m_pupil;
    TStudentDataSet m_studentList;
    fr::FrCallbackDataSet m_disciplines;
    fr::FrCallbackDataSet m_notes;
};
