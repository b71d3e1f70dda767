/*
 * Turns cells and rows into text, places it on the clipboard and reports the copy in the status
 * line. Cells and described rows are joined directly, while CSV and JSON share one routine that
 * first swaps in decoded kept texts and counts the values that differ from what is stored. INSERT
 * statements take a coroutine instead, because the target's columns have to be read before
 * rendering. Every successful copy ends in putOnClipboard, so a failed rendering leaves the
 * earlier clipboard content alone.
 */
#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"
#include "viewmodel/TransferModel.h"

#include "models/CSVTextDecoding.h"
#include "models/CellKind.h"
#include "models/Utf8Text.h"
#include "sql/ExportWriter.h"
#include "sql/SqlLiteral.h"

#include <algorithm>
#include <utility>

void AppViewModel::putOnClipboard(const QString &text, const QString &status)
{
    // Without a clipboard the status stays unchanged too, so it never announces a copy that did
    // not happen.
    if (!m_clipboard)
        return;
    m_clipboard->setText(text);
    setStatusMessage(status);
}

namespace {

// "<one>" for a count of 1, else "Copied <n> <many>".
QString copiedStatus(qint64 count, const QString &one, const QString &many)
{
    // A count of 3 with "cells" gives "Copied 3 cells"; 0 also takes the plural form.
    return count == 1 ? one : QStringLiteral("Copied ") + QString::number(count) + QLatin1Char(' ') + many;
}

// "<column>: <cell>" for each position both lists have.
QStringList rowDescriptionLines(const QStringList &columns, const QStringList &row)
{
    QStringList lines;
    // The shorter list sets the length, so three columns with two cells give two lines and neither
    // list is read past its end.
    const qsizetype count = std::min(columns.size(), row.size());
    for (qsizetype i = 0; i < count; ++i)
        lines.append(columns.at(i) + QStringLiteral(": ") + row.at(i));
    return lines;
}

} // namespace

void AppViewModel::copyCells(const QStringList &cells)
{
    if (cells.isEmpty())
        return;
    putOnClipboard(cells.join(QLatin1Char('\n')),
                   copiedStatus(cells.size(), QStringLiteral("Copied cell"), QStringLiteral("cells")));
}

void AppViewModel::copyCellText(const QString &text, int count)
{
    // The text arrives already joined; count serves only this guard and the wording of the status.
    if (count < 1)
        return;
    putOnClipboard(text, copiedStatus(count, QStringLiteral("Copied cell"), QStringLiteral("cells")));
}

void AppViewModel::copyRows(const QStringList &columns, const QList<QStringList> &rows)
{
    QStringList blocks;
    blocks.reserve(rows.size());
    for (const QStringList &row : rows)
        blocks.append(rowDescriptionLines(columns, row).join(QLatin1Char('\n')));
    putOnClipboard(blocks.join(QStringLiteral("\n\n")),
                   copiedStatus(rows.size(), QStringLiteral("Copied row"), QStringLiteral("rows")));
}

void AppViewModel::copyRowsAsCSV(const QStringList &columns, const QList<QStringList> &rows)
{
    copyRowsAsText(QueryExportFormat::csv, columns, rows, {}, {});
}

void AppViewModel::copyRowsAsJSON(const QStringList &columns, const QList<QStringList> &rows)
{
    copyRowsAsText(QueryExportFormat::json, columns, rows, {}, {});
}

// kinds and inexact run parallel to rows and may be shorter or empty, as they are for the plain
// CSV and JSON copies. Lookups past their end fall back to default values.
void AppViewModel::copyRowsAsText(QueryExportFormat format, const QStringList &columns, const QList<QStringList> &rows,
                                  const QList<QByteArray> &kinds, const QList<QHash<int, InexactCell>> &inexact)
{
    // The texts the clipboard can hold: a kept text's bytes decoded, each value that is not as
    // stored counted.
    QList<QStringList> texts = rows;
    qint64 notAsStored = 0;
    for (qsizetype r = 0; r < texts.size(); ++r) {
        for (qsizetype c = 0; c < texts.at(r).size(); ++c) {
            const InexactCell kept = r < inexact.size() ? inexact.at(r).value(int(c)) : InexactCell();
            // A blob or a cut value is not replaced even when it carries a literal: its shown text
            // stays, and its kind decides below whether it counts as inexact.
            const std::optional<QByteArray> bytes
                = kept.isBlob || kept.isCut ? std::nullopt : SqlLiteral::textBytes(kept.literal);
            if (bytes) {
                // Writing here detaches the copied list, so the caller's rows keep their shown
                // texts.
                texts[r][c] = textFromUtf8(*bytes);
                // Bytes that are not valid UTF-8 cannot survive as clipboard text unchanged, so
                // the decoded cell still counts as one not stored that way.
                notAsStored += isValidUtf8(bytes->constData(), bytes->size()) ? 0 : 1;
            } else if (CellKinds::isShownInexactly(kinds.value(r), c)) {
                ++notAsStored;
            }
        }
    }
    const QString note = ExportWriter::notAsStoredNote(notAsStored);

    // Any format other than JSON is rendered as CSV.
    if (format != QueryExportFormat::json) {
        QString text;
        try {
            text = renderExport(columns, texts, QueryExportFormat::csv, std::nullopt);
        } catch (const DescribedError &) {
            setStatusMessage(QStringLiteral("Unable to copy rows as CSV"));
            return;
        }
        putOnClipboard(text, copiedStatus(texts.size(), QStringLiteral("Copied row as CSV"),
                                          QStringLiteral("rows as CSV"))
                                 + note);
        return;
    }
    // One row is a single object; any other count an array, as the JSON export writes it.
    QByteArray json;
    if (texts.size() == 1) {
        json = ExportWriter::jsonObject(columns, texts.first());
    } else {
        // With no rows only begin and finish write, which yields the array without elements.
        ExportWriter writer(QueryExportFormat::json, columns, std::nullopt);
        writer.begin(json);
        for (const QStringList &row : std::as_const(texts))
            writer.appendRow(json, row);
        writer.finish(json);
    }
    // The check runs on the raw bytes, since decoding first would hide malformed sequences behind
    // replacement characters.
    if (!isValidUtf8(json.constData(), json.size())) {
        setStatusMessage(QStringLiteral("Unable to copy rows as JSON"));
        return;
    }
    putOnClipboard(textFromUtf8(json), copiedStatus(texts.size(), QStringLiteral("Copied row as JSON"),
                                                    QStringLiteral("rows as JSON"))
                                           + note);
}

// The arguments are taken by value because the coroutine suspends while the columns are read, and
// references could outlive their source by then. A failed read is relayed before anything is
// rendered.
Task<Outcome<>> AppViewModel::copyRowsAsInsert(QStringList columns, QList<QStringList> rows,
                                               std::optional<SidebarItem> target, QList<QByteArray> kinds,
                                               QList<QHash<int, InexactCell>> inexact)
{
    Task<Outcome<QList<ColumnInfo>>> reading = m_transfer->insertTargetColumns(target);
    const Outcome<QList<ColumnInfo>> targetColumns = co_await reading;
    if (!targetColumns.ok())
        co_return targetColumns.relayedAs<std::monostate>();
    QString text;
    try {
        text = renderExport(columns, rows, QueryExportFormat::insertStatements, target, kinds, inexact,
                            targetColumns.value);
    } catch (...) {
        // Whatever the rendering throws becomes the text of a failed outcome, so the caller
        // handles it like a failed column read.
        co_return Outcome<>::failed(describe(std::current_exception()));
    }
    putOnClipboard(text, copiedStatus(rows.size(), QStringLiteral("Copied INSERT statement"),
                                      QStringLiteral("INSERT statements")));
    co_return Outcome<>::done();
}
