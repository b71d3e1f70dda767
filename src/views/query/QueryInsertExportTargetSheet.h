#pragma once

#include "views/query/QuerySheet.h"
#include <QStringList>

class AppViewModel;
class QComboBox;
class QLabel;
class QPushButton;

// Asks which table the INSERT statements of a query result export should name, when the result
// has no single source table. The choice starts on the sidebar's selected table when it is one
// of `tables`, else on the first table; it is never taken without asking.
class QueryInsertExportTargetSheet : public QuerySheet {
    Q_OBJECT

public:
    // `database` names the schema in the subtitle; `tables` are offered in their order.
    QueryInsertExportTargetSheet(AppViewModel &vm, const QString &database, const QStringList &tables,
                                 QWidget *parent = nullptr);

    // The table the picker starts on: the sidebar's table when it is offered, else the first.
    static QString preselectedTable(const AppViewModel &vm, const QString &database, const QStringList &tables);

    QString selectedTable() const;
    QComboBox *tablePicker() const { return m_picker; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QPushButton *exportButton() const { return m_export; }

signals:
    // "Export" (or Ctrl+Return) with a table chosen; the sheet closes right after.
    void exportRequested(const QString &table);

protected:
    void submit() override;

private:
    QComboBox *m_picker = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_cancel = nullptr;
};
