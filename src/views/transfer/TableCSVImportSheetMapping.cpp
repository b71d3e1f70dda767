/*
 * Works out what the sheet derives from the parsed file, the options and the mapping, and changes
 * that mapping. The mapping is keyed by the CSV column's index from zero, and an empty target
 * means the column is skipped. Derived values are computed anew on each call, so they follow the
 * state without being invalidated, but the widgets show a change only after refresh(). autoMap()
 * replaces the whole mapping and setTarget() one entry; a change of the header option ends in
 * autoMap(), since it changes the names to match.
 */
#include "views/transfer/TableCSVImportSheet.h"

#include "models/Ellipsis.h"
#include "sql/RowLocator.h"

#include <QHash>

#include <algorithm>

namespace {

// The rowid under another name takes the next rowid when left out, as AUTOINCREMENT does, so
// it is neither required nor worth a warning.
bool isAutoIncrement(const ColumnInfo &column)
{
    return column.isRowidAlias || RowLocator::isAutoincrement(column);
}

// The first `limit` names joined by ", ", and "…" after them when there were more.
QString listed(const QStringList &names, qsizetype limit)
{
    // With a limit of 5, seven names give the first five and the ellipsis, while exactly five give
    // no ellipsis.
    QString text = names.mid(0, limit).join(QStringLiteral(", "));
    if (names.size() > limit)
        text += ellipsis;
    return text;
}

} // namespace

QString TableCSVImportSheet::bullet()
{
    return QStringLiteral(" \u2022 ");
}

// ---- Derived values ----

QStringList TableCSVImportSheet::headerNames() const
{
    return m_analysis ? m_analysis->document.headerNames(m_options.firstRowIsHeader) : QStringList();
}

// Zero when no file is parsed. previewRows() and sampleValue() lean on this: they touch m_analysis
// only after a count above zero.
qsizetype TableCSVImportSheet::dataRowCount() const
{
    return m_analysis ? m_analysis->dataRowCount(m_options.firstRowIsHeader) : 0;
}

QList<QStringList> TableCSVImportSheet::previewRows() const
{
    QList<QStringList> rows;
    const qsizetype count = std::min<qsizetype>(dataRowCount(), previewRowLimit);
    for (qsizetype n = 0; n < count; ++n) {
        // dataRecord() turns the n-th data row into a record of the document, given the header
        // option. The row is a copy, so cutting its cells for display leaves the parsed data
        // whole.
        QStringList row = m_analysis->document.row(m_analysis->dataRecord(m_options.firstRowIsHeader, n));
        for (QString &cell : row)
            cell = shownText(cell);
        rows.append(row);
    }
    return rows;
}

// Targets are compared exactly, case included. The targets "id", "name", "id" give just "id", and
// a third "id" would not add to it. Empty targets are passed over, because many columns may be
// skipped at once.
QSet<QString> TableCSVImportSheet::duplicateTargets() const
{
    QSet<QString> seen;
    QSet<QString> duplicates;
    for (const QString &target : m_mappings) {
        if (target.isEmpty())
            continue;
        if (seen.contains(target))
            duplicates.insert(target);
        seen.insert(target);
    }
    return duplicates;
}

// Follows the order of the CSV columns, not that of the table. A target that names no column is
// left out, and a column mapped twice appears twice.
QList<ColumnInfo> TableCSVImportSheet::mappedColumns() const
{
    QList<ColumnInfo> mapped;
    for (const QString &target : m_mappings) {
        if (target.trimmed().isEmpty())
            continue;
        const auto column = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                         [&target](const ColumnInfo &info) { return info.field == target; });
        if (column != m_columns.cend())
            mapped.append(*column);
    }
    return mapped;
}

// The texts come in a fixed order, and an empty list means there is nothing to warn of. They only
// inform: canImport() checks duplicate targets for itself, and the other warnings do not hold up
// an import.
QStringList TableCSVImportSheet::importWarnings() const
{
    QStringList warnings;
    const QSet<QString> duplicateSet = duplicateTargets();
    QStringList duplicates(duplicateSet.cbegin(), duplicateSet.cend());
    if (!duplicates.isEmpty()) {
        // A QSet has no dependable order, so sorting keeps the text the same from one refresh to
        // the next.
        std::sort(duplicates.begin(), duplicates.end());
        warnings.append(QStringLiteral("Each target column can only be mapped once. Duplicate mappings: ")
                        + duplicates.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    // Blank cells in the first row matter only while that row serves as the header; otherwise they
    // are ordinary data.
    if (m_analysis && m_options.firstRowIsHeader && !m_analysis->blankHeaderIndexes.isEmpty()) {
        QStringList names;
        // Indexes count from zero and the shown names from one, so index 0 reads "Column 1".
        for (qsizetype index : m_analysis->blankHeaderIndexes)
            names.append(QStringLiteral("Column %1").arg(index + 1));
        warnings.append(QStringLiteral("Some CSV header cells are blank. Using fallback names for ")
                        + names.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    if (m_analysis) {
        const QList<qsizetype> mismatched = m_analysis->mismatchedRowNumbers(m_options.firstRowIsHeader);
        if (!mismatched.isEmpty()) {
            QStringList numbers;
            for (qsizetype number : mismatched)
                numbers.append(QString::number(number));
            warnings.append(QStringLiteral("Some CSV rows have a different number of fields than the widest row. "
                                           "Check rows ")
                            + listed(numbers, 5) + QLatin1Char('.'));
        }
    }
    QStringList keys;
    for (const ColumnInfo &column : mappedColumns()) {
        const QString key = column.key.toUpper();
        if (key == QLatin1String("PRI") || key == QLatin1String("UNI"))
            keys.append(column.field);
    }
    if (!keys.isEmpty())
        warnings.append(QStringLiteral("Duplicate handling may be triggered by mapped key columns: ") + listed(keys, 4)
                        + QLatin1Char('.'));
    QSet<QString> targets;
    for (const QString &target : m_mappings) {
        if (!target.trimmed().isEmpty())
            targets.insert(target);
    }
    QStringList required;
    for (const ColumnInfo &column : m_columns) {
        // A column is listed only if leaving it out has no fallback: not mapped, not nullable, not
        // filled by the engine and without a default. An unmapped NOT NULL "email" without a
        // default is listed, an "id" that aliases the rowid is not.
        if (!targets.contains(column.field) && !RowLocator::isNullable(column) && !isAutoIncrement(column)
            && !column.defaultValue)
            required.append(column.field);
    }
    if (!required.isEmpty())
        warnings.append(QStringLiteral("Required columns without defaults are not mapped: ") + listed(required, 4)
                        + QStringLiteral(". SQLite may reject those rows."));
    // Cut last, over the finished text, as the column names inside it can be of any length.
    for (QString &warning : warnings)
        warning = shownText(warning);
    return warnings;
}

// Needs a parsed file with at least one data row, no parse or import under way, at least one
// column with a target, and no target used twice. A file with each column skipped therefore cannot
// be imported.
bool TableCSVImportSheet::canImport() const
{
    if (!m_analysis || dataRowCount() == 0 || m_isParsing || m_running || (m_vm && m_vm->transfer().isImportingCSV()))
        return false;
    const bool anyTarget = std::any_of(m_mappings.cbegin(), m_mappings.cend(),
                                       [](const QString &target) { return !target.trimmed().isEmpty(); });
    return anyTarget && duplicateTargets().isEmpty();
}

QString TableCSVImportSheet::sampleValue(int index) const
{
    // The row count has to be tested first: it is zero without an analysis, which keeps the column
    // check from reading a null pointer.
    if (dataRowCount() == 0 || index < 0 || index >= m_analysis->document.columnCount())
        return QStringLiteral("No sample value");
    // Only the first data row is looked at, so a column that is blank there has no sample even if
    // later rows hold values.
    const QString value =
        m_analysis->document.field(m_analysis->dataRecord(m_options.firstRowIsHeader, 0), index).trimmed();
    return value.isEmpty() ? QStringLiteral("No sample value") : shownText(value);
}

std::optional<ColumnInfo> TableCSVImportSheet::targetColumn(int index) const
{
    const QString target = m_mappings.value(index);
    if (target.isEmpty())
        return std::nullopt;
    for (const ColumnInfo &column : m_columns) {
        if (column.field == target)
            return column;
    }
    return std::nullopt;
}

std::optional<QString> TableCSVImportSheet::targetBadges(int index) const
{
    const std::optional<ColumnInfo> column = targetColumn(index);
    if (!column)
        return std::nullopt;
    QStringList parts{column->type.toUpper()};
    const QString key = column->key.toUpper();
    if (key == QLatin1String("PRI"))
        parts.append(QStringLiteral("Primary Key"));
    else if (key == QLatin1String("UNI"))
        parts.append(QStringLiteral("Unique"));
    // Exactly one of these four is added, and the order decides which. Auto Increment comes first,
    // or such a column could read as "Required" although it may be left out. An "integer" primary
    // key that aliases the rowid gives "INTEGER • Primary Key • Auto Increment".
    if (isAutoIncrement(*column))
        parts.append(QStringLiteral("Auto Increment"));
    else if (RowLocator::isNullable(*column))
        parts.append(QStringLiteral("Nullable"));
    else if (!column->defaultValue)
        parts.append(QStringLiteral("Required"));
    else
        parts.append(QStringLiteral("Has Default"));
    return parts.join(bullet());
}

// Keeps only letters, digits and combining marks, in lower case, so "First Name", "first_name" and
// "FIRST-NAME" all become "firstname". It walks whole code points, because a letter outside the
// basic plane would be split in two as UTF-16 units. A name of punctuation alone gives an empty
// text, which autoMap() does not match.
QString TableCSVImportSheet::normalisedName(const QString &name)
{
    QString normalised;
    for (char32_t scalar : name.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar))
            normalised += QString::fromUcs4(&scalar, 1);
    }
    return normalised;
}

// ---- Choosing targets ----

void TableCSVImportSheet::autoMap()
{
    if (!m_analysis) {
        m_mappings.clear();
        refresh();
        return;
    }
    // A new mapping makes the last outcome stale, and clearing it lets the import button come on
    // again.
    m_latestResult.reset();
    const QStringList headers = headerNames();
    // Names that differ only in the case of non-ASCII letters are distinct columns to the
    // engine; the first such column in table order is the one a header maps to.
    QHash<QString, QString> exact;
    // The second choice, asked only when the exact name is not found. With columns "user_id" and
    // "userid", the header "UserID" goes to "userid" by the exact table, whichever column comes
    // first.
    QHash<QString, QString> normalised;
    for (const ColumnInfo &column : std::as_const(m_columns)) {
        if (!exact.contains(column.field.toLower()))
            exact.insert(column.field.toLower(), column.field);
        const QString key = normalisedName(column.field);
        if (!key.isEmpty() && !normalised.contains(key))
            normalised.insert(key, column.field);
    }
    QMap<int, QString> mapped;
    for (int i = 0; i < headers.size(); ++i) {
        if (m_options.firstRowIsHeader) {
            const QString &header = headers.at(i);
            if (const auto found = exact.constFind(header.toLower()); found != exact.cend()) {
                mapped.insert(i, *found);
            } else {
                const QString key = normalisedName(header);
                // Two headers can land on one column: "email" and "E-mail" both reach "email". The
                // duplicate warning then shows, and the import waits until one of them is changed.
                if (const auto near = normalised.constFind(key); !key.isEmpty() && near != normalised.cend())
                    mapped.insert(i, *near);
            }
        } else if (i < m_columns.size()) {
            // Without header names, columns pair up by position. With five CSV columns and three
            // table columns, the last two get no entry and are skipped.
            mapped.insert(i, m_columns.at(i).field);
        }
    }
    // Replaces the mapping as a whole, so targets chosen by hand are lost.
    m_mappings = mapped;
    refresh();
}

void TableCSVImportSheet::setTarget(int index, const QString &target)
{
    // value() is empty for a missing entry too, so contains() is needed to record a first explicit
    // skip of a column that had no entry.
    if (m_mappings.value(index) == target && m_mappings.contains(index))
        return;
    m_mappings.insert(index, target);
    refresh();
}

void TableCSVImportSheet::setFirstRowIsHeader(bool on)
{
    // The checkbox leads: on the way back it already equals `on`, so the second pass goes on to
    // the option and autoMap() runs once, not twice.
    if (m_headerToggle->isChecked() != on) {
        m_headerToggle->setChecked(on); // comes back here through toggled
        return;
    }
    // Set before autoMap(), which reads it both for the header names and for the way of matching.
    m_options.firstRowIsHeader = on;
    autoMap();
}
