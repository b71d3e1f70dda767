/*
 * Lets the user type one name and hands it to whoever listens to submitted(). SheetParts supplies
 * the frame, and one lambda keeps the button's state in step with the field. On a click the
 * trimmed name goes out first and the sheet closes after.
 */
#include "views/common/SingleNameSheet.h"

#include "views/common/SheetParts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SingleNameSheet::SingleNameSheet(const Texts &texts, const QString &currentName, const QString &initialName,
                                 int width, QWidget *parent)
    : QDialog(parent), m_currentName(currentName)
{
    setWindowTitle(texts.title);
    const auto sheet = SheetParts::layout(this, texts.title, texts.subtitle, texts.submitTitle);
    m_cancel = sheet.header.cancel;
    m_submit = sheet.header.confirm;
    QVBoxLayout *column = sheet.column;

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(12);
    m_name = new QLineEdit(initialName, this);
    m_name->setPlaceholderText(texts.placeholder);
    m_name->setAccessibleName(texts.fieldName);
    body->addWidget(m_name);
    column->addLayout(body);
    column->addStretch();
    setFixedSize(width, 150);

    // Compares the trimmed text, so with "orders" as the present name " orders " also leaves the
    // button disabled.
    const auto update = [this] {
        const QString name = m_name->text().trimmed();
        m_submit->setEnabled(!name.isEmpty() && name != m_currentName);
    };
    connect(m_name, &QLineEdit::textChanged, this, update);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_submit->isEnabled())
            return;
        // Emitted before accept(), so directly connected slots run while the sheet is still open.
        emit submitted(m_name->text().trimmed());
        accept();
    });
    // The initial text was set before the connection existed, so the button's first state has to
    // be worked out by hand.
    update();
    m_name->setFocus();
}
