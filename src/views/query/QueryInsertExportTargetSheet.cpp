/*
 * Lets the user pick one table from a list and hands its name to the caller through a signal. The
 * picker's item data is the single source of the choice: it decides whether Export is enabled and
 * what submit sends. Generating the statements is left to the receiver.
 */
#include "views/query/QueryInsertExportTargetSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/AccessibleValue.h"
#include "views/common/SheetParts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QueryInsertExportTargetSheet::QueryInsertExportTargetSheet(AppViewModel &vm, const QString &database,
                                                           const QStringList &tables, QWidget *parent)
    : QuerySheet(parent)
{
    setWindowTitle(QStringLiteral("Export INSERT Statements"));
    const auto sheet = SheetParts::layout(
        this, QStringLiteral("Export INSERT Statements"),
        QStringLiteral("Choose which table in %1 these rows should target.").arg(database), QStringLiteral("Export"));
    m_cancel = sheet.header.cancel;
    m_export = sheet.header.confirm;
    m_subtitle = sheet.header.subtitle;

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    auto *caption = SheetParts::caption(QStringLiteral("Target Table"), this, true);
    body->addWidget(caption);
    m_picker = new QComboBox(this);
    // The placeholder takes index 0 and carries an empty string as data, which selectedTable
    // reports as no choice. The tables therefore start at index 1.
    m_picker->addItem(QStringLiteral("Choose a table"), QString());
    for (const QString &table : tables)
        m_picker->addItem(table, table);
    AccessibleValue::titleComboBox(m_picker, QStringLiteral("Target Table"));
    caption->setBuddy(m_picker);
    body->addWidget(m_picker);
    auto *note = new QLabel(QStringLiteral("The exported INSERT statements will use this table name, even if the "
                                           "query joined or aliased multiple sources."),
                            this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    body->addWidget(note);
    body->addStretch();
    sheet.column->addLayout(body, 1);
    setFixedSize(440, 220);

    const QString preselected = preselectedTable(vm, database, tables);
    // Shifted by one for the placeholder: with tables "orders" and "users", preselecting "users"
    // finds position 1 and sets index 2. An empty name stays on index 0.
    m_picker->setCurrentIndex(preselected.isEmpty() ? 0 : int(tables.indexOf(preselected)) + 1);
    const auto update = [this] { m_export->setEnabled(!selectedTable().isEmpty()); };
    connect(m_picker, &QComboBox::currentIndexChanged, this, update);
    connect(m_export, &QPushButton::clicked, this, &QueryInsertExportTargetSheet::submit);
    // The index was set before the signal was connected, so the button's first state must be
    // worked out by hand.
    update();
    m_picker->setFocus();
}

// The sidebar item counts only if it is a table of this same database and is on offer; a
// same-named table elsewhere does not. An empty list gives an empty string.
QString QueryInsertExportTargetSheet::preselectedTable(const AppViewModel &vm, const QString &database,
                                                       const QStringList &tables)
{
    const auto item = vm.selectedItem();
    if (item && item->isTable() && item->database == database && tables.contains(item->name))
        return item->name;
    return tables.value(0);
}

QString QueryInsertExportTargetSheet::selectedTable() const
{
    return m_picker->currentData().toString();
}

void QueryInsertExportTargetSheet::submit()
{
    // Ctrl+Return gets here from keyPressEvent without passing the Export button, so its disabled
    // state is no guard and the choice is checked again.
    const QString table = selectedTable();
    if (table.isEmpty())
        return;
    emit exportRequested(table);
    accept();
}
