#pragma once

#include "models/SavedQuery.h"

#include "views/query/QuerySheet.h"

#include <optional>

class AppViewModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// Browses the saved queries, grouped by folder ("Ungrouped" last), with a detail pane for the
// chosen one. "Open" / "Open in New Tab" report the query through openRequested; the presenter
// loads it and then closes the sheet (accept()). "Replace From Editor" writes `currentSQL` into
// the query; "Edit" and "+" present a SaveQuerySheet over this one; deleting asks first.
class SavedQueriesSheet : public QuerySheet {
    Q_OBJECT

public:
    // `currentSQL` is the editor's text when the sheet was opened.
    SavedQueriesSheet(AppViewModel &vm, const QString &currentSQL, QWidget *parent = nullptr);

    struct Group {
        QString title;
        QList<SavedQuery> queries;
    };
    // The queries whose name, folder, SQL or database contains `filter` (trimmed; blank keeps all),
    // case ignored, in the given order.
    static QList<SavedQuery> filteredQueries(const QList<SavedQuery> &queries, const QString &filter);
    // Folders as stored (an empty one is "Ungrouped", always last), sorted case-insensitively;
    // queries by name, then the most recently updated first.
    static QList<Group> groupedQueries(const QList<SavedQuery> &filtered);

    std::optional<SavedQuery> selectedQuery() const;
    void selectQuery(const std::optional<QUuid> &id);

    void openQuery(const SavedQuery &query, bool inNewTab);
    void replaceFromEditor(const SavedQuery &query);
    // Presents the save sheet for the query (edit) or for `currentSQL` (no query).
    void presentSaveSheet(const std::optional<SavedQuery> &query);
    // Asks "Delete saved query?" through the prompter and deletes on "Delete".
    void deleteQuery(const SavedQuery &query);

    QTreeWidget *tree() const { return m_tree; }
    QLabel *countLabel() const { return m_count; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *detailTitle() const { return m_detailTitle; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *openInNewTabButton() const { return m_openNew; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

signals:
    void openRequested(const SavedQuery &query, bool inNewTab);

private:
    void rebuildTree();
    void updateDetail();
    void queriesChanged();

    AppViewModel &m_vm;
    QString m_currentSQL;
    std::optional<QUuid> m_selectedID;
    qsizetype m_knownCount = 0;
    bool m_rebuilding = false;
    QLineEdit *m_filter = nullptr;
    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_detailFacts = nullptr;
    QPlainTextEdit *m_detailSQL = nullptr;
    QPlainTextEdit *m_detailCurrent = nullptr;
    QWidget *m_currentBox = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_openNew = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};
