#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace fr {

// The text of an object in a roomy editor, with the variables and data-set fields the
// application offers: a double click or Enter puts [name] in at the cursor.
class FrDesignTextDialog : public QDialog
{
    Q_OBJECT
public:
    FrDesignTextDialog(const QString &objectName, const QString &text, const QStringList &variables,
                       QWidget *parent = nullptr);
    QString text() const;

private:
    void insertCurrent();
    void filter(const QString &pattern);

    QPlainTextEdit *m_edit;
    QLineEdit *m_filter;
    QListWidget *m_list;
};

} // namespace fr
