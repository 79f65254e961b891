#pragma once

#include "report/designer/FrDesignDocument.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace fr {

// The properties of the selection, or of the page when nothing is selected. Every change goes
// to the document at once; typing into one field is one step of undo.
class FrDesignPropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FrDesignPropertyPanel(FrDesignDocument *doc, QWidget *parent = nullptr);

    void setPage(FrComponent *page);
    void focusName();

signals:
    void editTextRequested(FrComponent *memo);
    void chooseBackgroundRequested();
    void backgroundVisibilityChanged(bool shown);
    void message(const QString &text);

private:
    void refresh();
    QList<FrComponent *> targets() const;
    QList<FrComponent *> memoTargets() const;
    FrComponent *first() const;
    int keyFor(QObject *field);
    QDoubleSpinBox *mmSpin(double min, double max, int decimals = 1);
    void commitName();
    void applyPaperChoice(int index);

    FrDesignDocument *m_doc;
    FrComponent *m_page = nullptr;
    bool m_updating = false;
    QHash<QObject *, int> m_keys;

    QGroupBox *m_objectBox, *m_textBox, *m_geometryBox, *m_fontBox, *m_styleBox, *m_pageBox, *m_backgroundBox;
    QLabel *m_kind;
    QLineEdit *m_name;
    QCheckBox *m_visible;
    QPlainTextEdit *m_text;
    QPushButton *m_textEditor;
    QDoubleSpinBox *m_left, *m_top, *m_width, *m_height;
    QFontComboBox *m_fontName;
    QSpinBox *m_fontSize;
    QToolButton *m_bold, *m_italic, *m_underline, *m_strike;
    QComboBox *m_hAlign, *m_vAlign;
    QCheckBox *m_wrap;
    QCheckBox *m_frame[4];
    QDoubleSpinBox *m_frameWidth;
    QComboBox *m_paper, *m_orientation;
    QDoubleSpinBox *m_paperWidth, *m_paperHeight;
    QDoubleSpinBox *m_margins[4];
    QLabel *m_backgroundInfo;
    QPushButton *m_backgroundChoose, *m_backgroundClear;
    QDoubleSpinBox *m_backgroundX, *m_backgroundY;
    QCheckBox *m_backgroundShown;
};

} // namespace fr
