#pragma once

#include <QDialog>

class QListWidget;

// Offered at start-up when no journal is open: create or open.
class TStartForm : public QDialog
{
    Q_OBJECT
public:
    enum Choice { None, CreateNew, OpenExisting };
    explicit TStartForm(QWidget *parent = nullptr);
    Choice SelectedChoice() const;
    QListWidget *List() const { return m_list; }

private:
    QListWidget *m_list;
};
