#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The "New Group" prompt: one name field and the buttons Add and Cancel. Return in the field
// adds nothing; Escape cancels. The owner decides what a name means.
class NewGroupSheet : public QDialog {
    Q_OBJECT

public:
    explicit NewGroupSheet(QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *addButton() const { return m_addButton; }

signals:
    // The field's text as typed, when Add was pressed.
    void addRequested(const QString &name);

private:
    QLineEdit *m_nameField;
    QPushButton *m_addButton;
    QPushButton *m_cancelButton;
};
