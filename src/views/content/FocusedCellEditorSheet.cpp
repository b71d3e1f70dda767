/*
 * Builds a dialog with a plain-text editor below a header and an error banner. The header supplies
 * the cancel and save buttons, and the banner takes its text from the view model's current error.
 * The constructor creates the widgets first and fills the banner last.
 */
#include "views/content/FocusedCellEditorSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/SheetParts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

FocusedCellEditorSheet::FocusedCellEditorSheet(AppViewModel *vm, const QString &title, const QString &subtitle,
                                               ColumnInfo column, QString initialValue, SubmitCallback onSubmit,
                                               QWidget *parent)
    : QDialog(parent), m_vm(vm), m_column(std::move(column)), m_initialValue(std::move(initialValue)),
      m_onSubmit(std::move(onSubmit))
{
    setWindowTitle(title);
    const auto sheet = SheetParts::layout(this, title, subtitle, QStringLiteral("Save Changes"));
    m_cancelButton = sheet.header.cancel;
    m_saveButton = sheet.header.confirm;
    const auto banner = SheetParts::errorBanner(this);
    m_banner = banner.bar;
    m_bannerText = banner.text;
    sheet.column->addWidget(m_banner);
    m_bannerDivider = SheetParts::divider(this);
    sheet.column->addWidget(m_bannerDivider);
    m_formatButton = new QToolButton(this);
    m_formatMenu = new QMenu(m_formatButton);
    m_editor = new QPlainTextEdit(this);
    // The stretch of 1 gives the editor the spare height, while the banner and its divider keep
    // their own.
    sheet.column->addWidget(m_editor, 1);
    // The lambda starts submit() and drops the task it returns, so nothing waits for the result
    // here.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { submit(); });
    // Has to come after the banner, its label and its divider exist, because all three are
    // dereferenced without a check.
    updateBanner();
}

QString FocusedCellEditorSheet::value() const
{
    return m_initialValue;
}

bool FocusedCellEditorSheet::isTouched() const
{
    return false;
}

Task<> FocusedCellEditorSheet::submit()
{
    co_return;
}

void FocusedCellEditorSheet::runTool(const QString &title)
{
    Q_UNUSED(title);
}

void FocusedCellEditorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void FocusedCellEditorSheet::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
}

bool FocusedCellEditorSheet::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

void FocusedCellEditorSheet::updateControls() {}

void FocusedCellEditorSheet::updateBanner()
{
    // Works without a view model too: that counts as no error, which clears the text and hides
    // banner and divider together.
    const std::optional<QString> error = m_vm ? m_vm->errorMessage() : std::nullopt;
    m_bannerText->setText(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
    m_bannerDivider->setVisible(error.has_value());
}
