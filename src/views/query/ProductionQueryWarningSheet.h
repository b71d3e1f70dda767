#pragma once

#include "viewmodel/ProductionQueryWarning.h"

#include "views/query/QuerySheet.h"

class AppViewModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Explains why a production run stopped at one statement and offers Cancel, "Preview Rows"
// (only when the warning has preview SQL) and "Run Anyway". None of the buttons is a default,
// so Return never runs the statement; Escape cancels.
//
// The buttons act on the view model: Cancel clears the pending warning, "Preview Rows" runs
// previewProductionWarning() and "Run Anyway" confirmProductionWarning(). The sheet closes
// itself once the pending warning is no longer the one it shows.
class ProductionQueryWarningSheet : public QuerySheet {
    Q_OBJECT

public:
    ProductionQueryWarningSheet(AppViewModel &vm, const ProductionQueryWarning &warning, QWidget *parent = nullptr);

    // The paragraph that explains the warning's reason.
    static QString reasonText(ProductionQueryWarning::Reason reason);

    QLabel *titleLabel() const { return m_title; }
    QLabel *positionLabel() const { return m_position; }   // hidden for a single statement
    QLabel *affectedRowsLabel() const { return m_affectedRows; }
    QLabel *limitLabel() const { return m_limit; }
    QLabel *reasonLabel() const { return m_reason; }
    QPlainTextEdit *statementView() const { return m_statement; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *previewButton() const { return m_preview; }   // null without preview SQL
    QPushButton *runAnywayButton() const { return m_runAnyway; }

public slots:
    // Escape and Cancel: clears the pending warning; nothing runs.
    void reject() override;

signals:
    // Reported before the view model is asked, so the presenter can commit its editor first.
    void previewChosen();
    void runAnywayChosen();

private:
    AppViewModel &m_vm;
    QUuid m_warningID;
    QLabel *m_title = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_affectedRows = nullptr;
    QLabel *m_limit = nullptr;
    QLabel *m_reason = nullptr;
    QPlainTextEdit *m_statement = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_runAnyway = nullptr;
};
