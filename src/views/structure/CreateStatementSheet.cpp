/*
 * Shows one piece of text, the CREATE statement or a sentence saying there is none, and can copy
 * it. The constructor settles the text once in m_shown, which feeds both the code view and the
 * clipboard, so the two cannot differ.
 */
#include "views/structure/CreateStatementSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/SheetParts.h"
#include "views/structure/ReadOnlyCodeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CreateStatementSheet::CreateStatementSheet(AppViewModel *vm, const TableDetails &details, const SidebarItem &item,
                                           QWidget *parent)
    : StructureSheet(parent), m_vm(vm)
{
    // Only the wording depends on this; any kind other than a view is labelled as a table.
    const bool isView = item.kind == SidebarItem::Kind::view;
    m_shown = details.createStatement.isEmpty() ? QStringLiteral("No create statement available.")
                                                : details.createStatement;
    // The subtitle is the qualified name, such as main.users.
    QVBoxLayout *column = buildFrame(isView ? QStringLiteral("Create View") : QStringLiteral("Create Table"),
                                     item.database + QLatin1Char('.') + item.name);
    m_copy = addHeaderButton(QStringLiteral("Copy"));
    m_done = addHeaderButton(QStringLiteral("Done"));
    connect(m_copy, &QPushButton::clicked, this, &CreateStatementSheet::copyStatement);
    // Nothing here can be saved, so Done simply dismisses the dialog through reject.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);

    auto *panel = new QWidget(this);
    panel->setBackgroundRole(QPalette::Window);
    panel->setAutoFillBackground(true);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    panelColumn->setSpacing(12);
    auto *panelHeader = new QHBoxLayout;
    panelHeader->setSpacing(8);
    panelHeader->addWidget(SheetParts::caption(
        isView ? QStringLiteral("View Definition") : QStringLiteral("Table Definition"), panel, true));
    QLabel *badge = SheetParts::caption(QStringLiteral("Read only"), panel, true);
    badge->setContentsMargins(8, 4, 8, 4);
    panelHeader->addWidget(badge);
    panelHeader->addStretch();
    panelColumn->addLayout(panelHeader);
    m_code = new ReadOnlyCodeView(panel);
    m_code->setFrameShape(QFrame::StyledPanel);
    m_code->setAccessibleName(isView ? QStringLiteral("View Definition") : QStringLiteral("Table Definition"));
    m_code->setCode(m_shown);
    panelColumn->addWidget(m_code, 1);
    // The stretch gives the panel, and within it the code view, the height left over by the
    // header.
    column->addWidget(panel, 1);
    setFixedSize(620, 440);
}

void CreateStatementSheet::copyStatement()
{
    // The view model can be gone while the sheet is still open, and it may have no clipboard, so
    // both are checked before use.
    if (m_vm && m_vm->clipboard())
        m_vm->clipboard()->setText(m_shown);
    flashCopied(m_copy);
}
