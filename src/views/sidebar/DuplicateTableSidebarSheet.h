#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The sheet of "Duplicate Table…" and "Copy Schema…": a new table name, proposed from the
// source's name. The confirming button is enabled when the trimmed name is not empty and is
// not the source's name; pressing it reports the trimmed name and closes the sheet.
class DuplicateTableSidebarSheet : public QDialog {
    Q_OBJECT

public:
    DuplicateTableSidebarSheet(const QString &title, const QString &subtitle, const QString &submitTitle,
                               const QString &currentName, const QString &suggestedName, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void submitted(const QString &newName);

private:
    QString m_currentName;
    QLineEdit *m_name = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
};
