#pragma once

#include "models/ColumnInfo.h"
#include "models/SavedTableFilter.h"
#include "models/SidebarItem.h"
#include "models/TableFilterJoinMode.h"
#include "models/TableFilterRule.h"

#include <QDateTime>
#include <QDialog>
#include <QUuid>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The sheet in which the user builds the column filters of one table: an ordered list of rules
// (column, operator, value) joined by Match All or Match Any, and the table's saved filters to
// load, save under a name, update and delete. It works on its own copy of the rules: nothing is
// applied before "Apply" or "Clear", and "Cancel" throws the copy away. Saving, updating and
// deleting saved filters go to the owner at once. Names and values from the data are shown as
// plain text.
class TableFilterSheet : public QDialog {
    Q_OBJECT

public:
    using SaveFilter = std::function<void(const QString &name, const QList<TableFilterRule> &rules,
                                          TableFilterJoinMode joinMode)>;
    using UpdateFilter = std::function<void(const QUuid &id, const QString &name, const QList<TableFilterRule> &rules,
                                            TableFilterJoinMode joinMode)>;
    using DeleteFilter = std::function<void(const QUuid &id)>;
    using ApplyFilters = std::function<void(const QList<TableFilterRule> &rules, TableFilterJoinMode joinMode)>;

    struct Callbacks {
        SaveFilter onSaveFilter;
        UpdateFilter onUpdateSavedFilter;
        DeleteFilter onDeleteSavedFilter;
        ApplyFilters onApply;
    };

    TableFilterSheet(const SidebarItem &table, const QList<ColumnInfo> &columns,
                     const QList<TableFilterRule> &initialFilters, TableFilterJoinMode initialJoinMode,
                     const QList<SavedTableFilter> &savedFilters, Callbacks callbacks, QWidget *parent = nullptr);

    // The owner's stored filters after a save, update or delete; the working state stays.
    void setSavedFilters(const QList<SavedTableFilter> &savedFilters);

    // ---- Derived values ----
    QList<ColumnInfo> uniqueColumns() const;
    std::optional<ColumnInfo> column(const QString &name) const;
    QList<TableFilterRule> activeRules() const;
    bool canSaveFilter() const;
    std::optional<SavedTableFilter> selectedSavedFilter() const;

    const QList<TableFilterRule> &rules() const { return m_rules; }
    TableFilterJoinMode joinMode() const { return m_joinMode; }
    std::optional<QUuid> selectedSavedFilterID() const { return m_selectedSavedFilterID; }
    QString saveName() const;

    // ---- Actions (the buttons and menus call these) ----
    void addRule();
    void chooseColumn(int ruleIndex, const QString &field);
    void chooseOperator(int ruleIndex, TableFilterOperator op);
    void setRuleValue(int ruleIndex, const QString &value);
    void removeRule(int ruleIndex);
    void setJoinMode(TableFilterJoinMode mode);
    void setValueToNow(int ruleIndex);
    void loadSavedFilter(const QUuid &id);
    void saveNewFilter();
    void updateLoadedFilter();
    void deleteSavedFilter(const QUuid &id);
    void applyFilters();
    void clearFilters();

    // "yesterday", "3 days ago", … of `then` seen from `now`.
    static QString relativeDateText(const QDateTime &then, const QDateTime &now);

    QPushButton *clearButton() const { return m_clear; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *addRuleButton() const { return m_addRule; }
    QPushButton *saveNewButton() const { return m_saveNew; }
    QPushButton *updateButton() const { return m_update; }
    QLineEdit *saveNameField() const { return m_saveNameField; }
    QWidget *ruleMatchingCard() const { return m_matchingCard; }
    QWidget *emptyState() const { return m_emptyState; }
    QLabel *savedFiltersNote() const { return m_note; }
    QWidget *rulesHost() const { return m_rulesHost; }
    QWidget *savedFiltersHost() const { return m_savedHost; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildSavedFiltersCard(QVBoxLayout *column);
    void buildMatchingCard(QVBoxLayout *column);
    void rebuildSavedFilterRows();
    void rebuildRuleCards();
    QWidget *ruleCard(int index);
    QWidget *valueEditor(int index);
    void refreshButtons();
    QString columnType(const TableFilterRule &rule) const;

    SidebarItem m_table;
    // Deduplicated once: a repeated name offers its first column only.
    QList<ColumnInfo> m_columns;
    QList<SavedTableFilter> m_savedFilters;
    Callbacks m_callbacks;

    QList<TableFilterRule> m_rules;
    TableFilterJoinMode m_joinMode = TableFilterJoinMode::and_;
    std::optional<QUuid> m_selectedSavedFilterID;

    QPushButton *m_clear = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_addRule = nullptr;
    QPushButton *m_saveNew = nullptr;
    QPushButton *m_update = nullptr;
    QLineEdit *m_saveNameField = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_noSavedFilters = nullptr;
    QWidget *m_savedHost = nullptr;
    QWidget *m_matchingCard = nullptr;
    QButtonGroup *m_joinButtons = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_rulesHost = nullptr;
};
