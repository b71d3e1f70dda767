#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The "Rename Table" sheet: one text field holding the table's name. "Rename" is enabled when
// the trimmed text is not empty and differs from the present name; pressing it reports the
// trimmed name and closes the sheet.
class RenameTableSidebarSheet : public QDialog {
    Q_OBJECT

public:
    explicit RenameTableSidebarSheet(const QString &currentName, QWidget *parent = nullptr);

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
