#pragma once

#include "views/query/QuerySheet.h"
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
    // `values` hold full cell texts, NULL as "NULL".
    QueryRowInspectorSheet(const QStringList &columns, const QStringList &values, QWidget *parent = nullptr);

    QList<QLabel *> fieldLabels() const { return m_labels; }
    QList<QPlainTextEdit *> valueViews() const { return m_values; }

private:
    QList<QLabel *> m_labels;
    QList<QPlainTextEdit *> m_values;
    QPushButton *m_done = nullptr;
};
