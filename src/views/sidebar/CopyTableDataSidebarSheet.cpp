/*
 * Turns a combo box choice into the name of a target table. Each entry carries its name as item
 * data, selectedTarget() reads that data back, and both the enabling of the confirm button and the
 * click handler rely on it, so they agree on what counts as a choice. No rows are copied here: a
 * press emits submitted() and then accepts the dialog.
 */
#include "views/sidebar/CopyTableDataSidebarSheet.h"

#include "views/common/AccessibleValue.h"
#include "views/common/SheetParts.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

CopyTableDataSidebarSheet::CopyTableDataSidebarSheet(const QString &sourceTable, const QStringList &candidateTables,
                                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Copy Data"));
    setObjectName(QStringLiteral("copyTableDataSheet"));
    const auto sheet = SheetParts::layout(
        this, QStringLiteral("Copy Data"),
        QStringLiteral("Copy rows from ") + sourceTable + QStringLiteral(" into another table."),
        QStringLiteral("Copy Data"));
    m_cancel = sheet.header.cancel;
    m_submit = sheet.header.confirm;
    QVBoxLayout *column = sheet.column;

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(12);
    m_picker = new QComboBox(this);
    // The entry's data is the target's name; the first entry stands for none.
    m_picker->addItem(QStringLiteral("Select a target table\u2026"), QString());
    for (const QString &name : candidateTables)
        m_picker->addItem(name, name);
    AccessibleValue::titleComboBox(m_picker, QStringLiteral("Target Table"));
    // Together with the minimum length of 12 characters, this keeps a long table name from
    // widening the picker's size hint.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    body->addWidget(m_picker);
    column->addLayout(body);
    column->addStretch();
    setFixedSize(460, 170);

    const auto update = [this] { m_submit->setEnabled(!selectedTarget().isEmpty()); };
    connect(m_picker, &QComboBox::currentIndexChanged, this, update);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        const QString target = selectedTarget();
        if (target.isEmpty())
            return;
        emit submitted(target);
        accept();
    });
    // The entries were added before the signal was connected, so the starting state of the button
    // has to be set by hand.
    update();
    m_picker->setFocus();
}

QString CopyTableDataSidebarSheet::selectedTarget() const
{
    return m_picker->currentData().toString();
}
