#pragma once

#include "parameters/LayoutModel.h"

#include <QWidget>
#include <functional>

class ISettingsHost;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The tab "Настройка печатных макетов": margins and inscriptions of six documents, written into
// their working copies. It edits the main window's report component through the host.
class TLayoutTab : public QWidget
{
    Q_OBJECT

public:
    // zGroup is the Z strike group of the dialog, placed beside the margins.
    TLayoutTab(ISettingsHost &host, QWidget *zGroup, QWidget *parent = nullptr);

    // The dialog's Z settings: written by every apply-layout step, restored by "По умолчанию".
    void SetZHandlers(std::function<void()> writeZ, std::function<void()> restoreZDefaults);

    // The six documents: the text in the document box and the template's base name.
    static const QList<QPair<QString, QString>> &Documents();

    QString DocumentText() const;
    QString CurrentTemplatePath() const { return m_path; }
    bool TemplateLoaded() const { return m_loaded; }
    const LayoutModel::TLayoutRows &Rows() const { return m_rows; }
    QVector<bool> Marks() const { return m_marks; }
    QTableWidget *Grid() const { return ComponentsGrid; }
    QAction *PreviewAction() const { return Action1; }

    // Start of a showing: preview allowed with graduates, first document loaded.
    void StartShowing();
    // Button3 "Изменить", the document box's change: loads the selected document.
    void Button3Click();
    // "Сохранить изменения": apply the layout and save the template; false on failure.
    bool SaveChanges();
    // Inscriptions or margins differ from the template as loaded or last saved; the cell
    // being typed counts.
    bool HasChanges();
    void Button5Click();   // "Редактор"
    void Action1Execute(); // "Просмотр (F3)"
    void Button7Click();   // "Сохранить в файл"
    void Button8Click();   // "Загрузить из файла"
    void Button9Click();   // "По умолчанию"
    void LineSpacing(double d);   // "Увеличить" +0.1, "Уменьшить" -0.1
    // A header spin button on a column.
    void HeaderStep(int column, bool up);
    void SetMark(int row, bool on);
    void SetAllMarks(bool on);

signals:
    // The caption that loading a document gives the dialog.
    void captionChanged(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool run(const std::function<void()> &command);
    void applyLayout();
    void showRows();
    void placeHeaderControls();
    void setTemplateCommandsEnabled(bool enabled);
    void onItemChanged(QTableWidgetItem *item);
    void onCurrentCellChanged(int row, int column, int previousRow, int previousColumn);
    void onCellPressed(int row, int column);
    void onFontText(const QString &text);
    void hideFontBox();
    QVector<double> margins() const;
    void keepAsSaved();

    ISettingsHost &m_host;
    std::function<void()> m_writeZ, m_restoreZ;
    QString m_path;
    bool m_loaded = false;
    bool m_previewAllowed = false;
    bool m_filling = false;
    LayoutModel::TLayoutRows m_rows;
    // The rows and margins as loaded or last saved.
    LayoutModel::TLayoutRows m_savedRows;
    QVector<double> m_savedMargins;
    QVector<bool> m_marks;

    QComboBox *BlankBox = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;
    QPushButton *Button7 = nullptr;
    QPushButton *Button8 = nullptr;
    QPushButton *Button9 = nullptr;
    QPushButton *Button10 = nullptr;
    QPushButton *Button11 = nullptr;
    QAction *Action1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QDoubleSpinBox *MUpEdit = nullptr;
    QDoubleSpinBox *MLeftEdit = nullptr;
    QDoubleSpinBox *MRightEdit = nullptr;
    QDoubleSpinBox *MDownEdit = nullptr;
    QTableWidget *ComponentsGrid = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QCheckBox *CheckBox13 = nullptr;
    QList<QPair<int, QWidget *>> m_headerSpins;
};
