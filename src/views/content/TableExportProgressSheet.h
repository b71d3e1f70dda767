#pragma once

#include "viewmodel/TableExportProgress.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The panel shown while all rows of a table are written to a file. It only displays the
// progress it is given: it has no buttons and no close button, Escape does nothing, and only
// its owner closes it (finish()), when the export ends however it ended.
class TableExportProgressSheet : public QDialog {
    Q_OBJECT

public:
    explicit TableExportProgressSheet(const TableExportProgress &progress, QWidget *parent = nullptr);

    void setProgress(const TableExportProgress &progress);
    const TableExportProgress &progress() const { return m_progress; }

    // Closes the sheet; the one way it goes away.
    void finish();

    // The bar's value out of 1, or none while it is indeterminate.
    static std::optional<double> progressValue(const TableExportProgress &progress);
    // "<loaded> / <total>", or the loaded count alone without a total, with grouping.
    static QString counterText(const TableExportProgress &progress);

    QProgressBar *progressBar() const { return m_bar; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *counterLabel() const { return m_counter; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TableExportProgress m_progress;
    QLabel *m_file = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_counter = nullptr;
    bool m_finishing = false;
};
