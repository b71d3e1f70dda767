#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

// The "Copy Data" sheet: picks the table that receives the source table's rows. The picker
// starts on "Select a target table…"; "Copy Data" is enabled once a table is chosen, and
// pressing it reports the target's name and closes the sheet.
class CopyTableDataSidebarSheet : public QDialog {
    Q_OBJECT

public:
    CopyTableDataSidebarSheet(const QString &sourceTable, const QStringList &candidateTables,
                              QWidget *parent = nullptr);

    // The chosen target; empty while none is chosen.
    QString selectedTarget() const;

    QComboBox *targetPicker() const { return m_picker; }
    QPushButton *submitButton() const { return m_submit; }

signals:
    void submitted(const QString &targetName);

private:
    QComboBox *m_picker = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
};
