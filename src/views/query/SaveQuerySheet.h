#pragma once

#include "models/SavedQuery.h"

#include "views/query/QuerySheet.h"

#include <optional>

class AppViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Names and files one piece of SQL: a new saved query (no `existingQuery`) or an edit of a saved
// one. The SQL is shown read-only and saved unchanged. The scope toggle ties the query to a
// database: for a new query it starts on when a database is selected; for an edit it starts on
// only when the query already has one, and left on keeps that database (turning it on for an
// unscoped query ties it to the selected database). Ctrl+Return saves, Escape cancels.
class SaveQuerySheet : public QuerySheet {
    Q_OBJECT

public:
    SaveQuerySheet(AppViewModel &vm, const QString &initialSQL, const std::optional<SavedQuery> &existingQuery,
                   QWidget *parent = nullptr);

    bool isFormValid() const;
    // The folder names offered by the folder menu: every non-blank group as stored, once each,
    // sorted without regard to case.
    QStringList existingFolderNames() const;
    // The database the query will be tied to, or none.
    std::optional<QString> resolvedScopeDatabase() const;

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *folderField() const { return m_folder; }
    QToolButton *folderMenuButton() const { return m_folderMenu; }   // hidden when no folder exists
    QCheckBox *scopeToggle() const { return m_scope; }
    QLabel *scopeBadge() const { return m_badge; }
    QPlainTextEdit *sqlPreview() const { return m_preview; }
    QPushButton *saveButton() const { return m_save; }

    // Saves through the view model and closes; does nothing while the form is not valid.
    void save();

protected:
    void submit() override { save(); }

private:
    void updateState();

    AppViewModel &m_vm;
    QString m_sql;
    std::optional<SavedQuery> m_existing;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_folder = nullptr;
    QToolButton *m_folderMenu = nullptr;
    QCheckBox *m_scope = nullptr;
    QLabel *m_badge = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
