#pragma once

#include "models/QueryHistoryEntry.h"

#include "views/query/QuerySheet.h"

#include <optional>

class AppViewModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// Browses the query history of the view model: a filterable list, newest first, and a preview
// of the chosen entry. "Open Here" / "Open in New Tab" report the entry through openRequested;
// the presenter loads it and then closes the sheet (accept()). Deleting asks first; "Clear All"
// empties the history at once. The sheet follows the view model's history while it is open.
class QueryHistoryView : public QuerySheet {
    Q_OBJECT

public:
    explicit QueryHistoryView(AppViewModel &vm, QWidget *parent = nullptr);

    // The entries passing `filter` (trimmed; blank keeps all), in history order: the SQL or
    // the database contains it, case ignored.
    static QList<QueryHistoryEntry> filteredEntries(const QList<QueryHistoryEntry> &history, const QString &filter);
    // The entry's SQL on one line: line feeds and tabs as spaces, trimmed; "Empty query" when blank.
    static QString rowText(const QString &sql);

    // The entry the preview shows: the selected one (looked up in the whole history), else the
    // first that passes the filter.
    std::optional<QueryHistoryEntry> selectedEntry() const;
    void selectEntry(const std::optional<QUuid> &id);

    // Asks "Delete history entry?" through the prompter and deletes on "Delete".
    void deleteEntry(const QueryHistoryEntry &entry);
    void clearAll();
    void openSelected(bool inNewTab);

    QLineEdit *filterField() const { return m_filter; }
    QListWidget *list() const { return m_list; }
    QLabel *countLabel() const { return m_count; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *previewTitle() const { return m_previewTitle; }
    QPlainTextEdit *previewSQL() const { return m_previewSQL; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *openHereButton() const { return m_openHere; }
    QPushButton *openInNewTabButton() const { return m_openNew; }

signals:
    void openRequested(const QueryHistoryEntry &entry, bool inNewTab);

private:
    void rebuildList();
    void updatePreview();
    void historyChanged();

    AppViewModel &m_vm;
    std::optional<QUuid> m_selectedID;
    qsizetype m_knownCount = 0;
    bool m_rebuilding = false;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QStackedWidget *m_previewStack = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_previewTitle = nullptr;
    QLabel *m_previewDatabase = nullptr;
    QLabel *m_previewDate = nullptr;
    QPlainTextEdit *m_previewSQL = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_openHere = nullptr;
    QPushButton *m_openNew = nullptr;
    QPushButton *m_done = nullptr;
};
