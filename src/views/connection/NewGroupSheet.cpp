/*
 * Builds the prompt and reports its outcome through addRequested; it neither checks nor stores the
 * name. Both buttons empty the field before closing the sheet, and the sheet deletes itself once
 * closed.
 */
#include "views/connection/NewGroupSheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewGroupSheet::NewGroupSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("newGroupSheet"));
    setWindowTitle(QStringLiteral("New Group"));
    // The sheet must be created with new, and a plain pointer to it dangles after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // A dialog is a window, so it takes its parent's palette and font only when asked.
    setAttribute(Qt::WA_WindowPropagation);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("New Group"), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("groupNameField"));
    m_nameField->setPlaceholderText(QStringLiteral("Group name"));
    m_nameField->setAccessibleName(QStringLiteral("Group name"));
    m_nameField->setMinimumWidth(240);
    layout->addWidget(m_nameField);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_addButton = new QPushButton(QStringLiteral("Add"), this);
    for (QPushButton *button : {m_cancelButton, m_addButton}) {
        // The field has no commit action: Return must not press either button.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(m_addButton, &QPushButton::clicked, this, [this] {
        // The order matters: the text is copied before the field is cleared, and the signal goes
        // out before accept, so a directly connected handler runs while the sheet is still open.
        // An empty name is sent as well.
        const QString name = m_nameField->text();
        m_nameField->clear();
        emit addRequested(name);
        accept();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_nameField->clear();
        reject();
    });
}
