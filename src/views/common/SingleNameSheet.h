#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A sheet that asks for one name: the header with its confirming button over one text field.
// The button is enabled when the trimmed text is not empty and differs from the present name;
// pressing it reports the trimmed name and closes the sheet.
class SingleNameSheet : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString subtitle;
        QString submitTitle;
        QString placeholder;
        // What assistive technology calls the field.
        QString fieldName;
    };

    // The field starts with `initialName`; the sheet has a fixed width of `width` pixels.
    SingleNameSheet(const Texts &texts, const QString &currentName, const QString &initialName, int width,
                    QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *submitButton() const { return m_submit; }

signals:
    void submitted(const QString &newName);

private:
    QString m_currentName;
    QLineEdit *m_name = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
};
