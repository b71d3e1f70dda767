#include "views/sidebar/RenameTableSidebarSheet.h"

#include "views/sidebar/SidebarSheetParts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameTableSidebarSheet::RenameTableSidebarSheet(const QString &currentName, QWidget *parent)
    : QDialog(parent), m_currentName(currentName)
{
    setWindowTitle(QStringLiteral("Rename Table"));
    setObjectName(QStringLiteral("renameTableSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto header = SidebarSheetParts::header(this, QStringLiteral("Rename Table"),
                                                  QStringLiteral("Change the table name from the sidebar."),
                                                  QStringLiteral("Rename"));
    m_cancel = header.cancel;
    m_submit = header.confirm;
    column->addWidget(header.bar);
    column->addWidget(SidebarSheetParts::divider(this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(12);
    m_name = new QLineEdit(currentName, this);
    m_name->setPlaceholderText(QStringLiteral("table_name"));
    m_name->setAccessibleName(QStringLiteral("New table name"));
    body->addWidget(m_name);
    column->addLayout(body);
    column->addStretch();
    setFixedSize(420, 150);

    const auto update = [this] {
        const QString name = m_name->text().trimmed();
        m_submit->setEnabled(!name.isEmpty() && name != m_currentName);
    };
    connect(m_name, &QLineEdit::textChanged, this, update);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_submit->isEnabled())
            return;
        emit submitted(m_name->text().trimmed());
        accept();
    });
    update();
    m_name->setFocus();
}
