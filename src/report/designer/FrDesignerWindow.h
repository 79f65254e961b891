#pragma once

#include <QDialog>
#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QScrollArea;
class QTabBar;

namespace fr {

class FrComponent;
class FrDesignCanvas;
class FrDesignDocument;
class FrDesignPropertyPanel;
class FrDesignRuler;
class FrReport;

// The questions and file choices the designer asks; tests answer them without dialogs.
struct FrDesignerPrompts {
    enum Answer { Yes, No, Cancel };
    std::function<Answer(QWidget *parent, const QString &question)> askSave;
    std::function<QString(QWidget *parent, const QString &title, const QString &filter)> openFile;
    std::function<QString(QWidget *parent, const QString &title, const QString &start, const QString &filter)> saveFile;
    std::function<void(QWidget *parent, const QString &text)> error;
    // ShowMessage of the template's script while its preview is prepared.
    std::function<void(QWidget *parent, const QString &text)> message;
    static FrDesignerPrompts dialogs();
};

// The modal designer window on a report the caller holds. Edits go into that report; closing
// without saving puts it back as it was last saved, so its result is only what reached a file.
class FrDesignerWindow : public QDialog
{
    Q_OBJECT
public:
    FrDesignerWindow(FrReport &report, const QString &file, const QStringList &variables, QWidget *parent = nullptr);
    ~FrDesignerWindow() override;

    void setPrompts(const FrDesignerPrompts &prompts) { m_prompts = prompts; }
    FrDesignDocument *document() const { return m_doc; }
    FrDesignCanvas *canvas() const { return m_canvas; }
    QString fileName() const { return m_file; }
    // True once anything was written to a file.
    bool savedAny() const { return m_savedAny; }

    bool save();
    bool saveAs();
    void showPreview();
    bool chooseBackground();
    void setZoomPercent(double percent);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildLayout();
    void setPageIndex(int index);
    void reloadPages();
    void editText(FrComponent *memo);
    void copySelection();
    void paste();
    void selectAll();
    void updateTitle();
    void updateRulers();
    void updateActions();
    void updateStatus();
    bool maybeClose();
    void zoomStep(int steps);
    void fitPage(bool wholePage);
    QStringList allVariables() const;

    FrReport &m_report;
    FrDesignDocument *m_doc;
    QString m_file;
    QStringList m_variables;
    FrDesignerPrompts m_prompts;
    bool m_savedAny = false;

    QTabBar *m_tabs = nullptr;
    FrDesignCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    FrDesignRuler *m_hRuler = nullptr;
    FrDesignRuler *m_vRuler = nullptr;
    FrDesignPropertyPanel *m_panel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_selectionInfo = nullptr;
    QLabel *m_message = nullptr;

    QAction *m_saveAct, *m_saveAsAct, *m_previewAct, *m_closeAct;
    QAction *m_undoAct, *m_redoAct, *m_cutAct, *m_copyAct, *m_pasteAct, *m_deleteAct, *m_selectAllAct;
    QAction *m_selectTool, *m_textTool, *m_lineTool, *m_rectTool;
    QAction *m_gridAct, *m_snapAct, *m_backgroundShowAct, *m_backgroundAct, *m_backgroundClearAct;
    QAction *m_zoomInAct, *m_zoomOutAct, *m_zoomRealAct, *m_zoomWidthAct, *m_zoomPageAct;
    QActionGroup *m_tools = nullptr;
};

} // namespace fr
