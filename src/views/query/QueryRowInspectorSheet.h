#pragma once

#include "views/query/QuerySheet.h"
#include <QByteArray>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// One result row, read-only: each column's name over its full value, selectable, so texts the
// grid shortens can be read and copied. A column without a name is labelled "Column <n>";
// values beyond the columns are not shown, columns beyond the values show an empty box.
// "Done" and Escape close it.
class QueryRowInspectorSheet : public QuerySheet {
    Q_OBJECT

public:
    // `values` hold full cell texts, NULL as "NULL"; `kinds`, when known, the cells' CellKind
    // bytes, so SQL NULL shows as an empty box under a faint NULL (described "SQL NULL") and the
    // text NULL as itself. Without them the text "NULL" is taken for SQL NULL, as the grid draws it.
    QueryRowInspectorSheet(const QStringList &columns, const QStringList &values, const QByteArray &kinds = {},
                           QWidget *parent = nullptr);

    QList<QLabel *> fieldLabels() const { return m_labels; }
    QList<QPlainTextEdit *> valueViews() const { return m_values; }

private:
    QList<QLabel *> m_labels;
    QList<QPlainTextEdit *> m_values;
    QPushButton *m_done = nullptr;
};
