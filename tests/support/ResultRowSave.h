#pragma once

#include "models/CellEditorText.h"
#include "models/QueryResult.h"
#include "support/Await.h"
#include "viewmodel/AppViewModel.h"

#include <QMap>
#include <QString>

// Saves row `index` of a query result as the row editor hands it back: every cell's starting
// text as an editor shows it, with `changes` put in. True when the save went through.
inline bool saveResultRowAsEditor(AppViewModel &workspace, const QueryResult &result, int index,
                                  const QMap<QString, QString> &changes)
{
    const QStringList row = result.rows.at(index);
    QMap<QString, QString> values;
    for (qsizetype i = 0; i < result.columns.size(); ++i)
        values.insert(result.columns.at(i), CellEditorText::of(row.at(i), result.cellKind(index, int(i))));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    return await(workspace.query().resultEdits().updateQueryResultRow(result, result.columns, row, values).future()).ok();
}
