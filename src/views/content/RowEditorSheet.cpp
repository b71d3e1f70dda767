/*
 * Builds a dialog with a scroll area below a header and an error banner, and decides which columns
 * of a table can be edited. The submit label comes from the caller, so one dialog can serve
 * different tasks. The banner is filled from the view model's current error once its widgets
 * exist.
 */
#include "views/content/RowEditorSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/SheetParts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Defined here rather than in the header, so code that needs the complete type, such as the
// destructor's deletion, has to stay in this file.
struct RowEditorSheet::Field {
    ColumnInfo column;
};

RowEditorSheet::RowEditorSheet(AppViewModel *vm, const QString &title, const QString &subtitle,
                               const QString &submitLabel, QList<ColumnInfo> columns, Values initialValues,
                               std::optional<QString> initialScrollField, Validator validate,
                               SubmitCallback onSubmit, Options options, QWidget *parent)
    : QDialog(parent), m_vm(vm), m_validate(std::move(validate)), m_onSubmit(std::move(onSubmit)),
      m_options(std::move(options))
{
    Q_UNUSED(initialValues);
    setWindowTitle(title);
    const auto sheet = SheetParts::layout(this, title, subtitle, submitLabel);
    m_cancelButton = sheet.header.cancel;
    m_submitButton = sheet.header.confirm;
    const auto banner = SheetParts::errorBanner(this);
    m_banner = banner.bar;
    m_bannerText = banner.text;
    sheet.column->addWidget(m_banner);
    m_bannerDivider = SheetParts::divider(this);
    sheet.column->addWidget(m_bannerDivider);
    m_scroll = new QScrollArea(this);
    sheet.column->addWidget(m_scroll, 1);
    // Reads the columns and the wanted field, both of which are still intact because the
    // constructor has not moved them.
    m_scrollTarget = initialScrollTarget(columns, initialScrollField);
    updateBanner();
}

RowEditorSheet::~RowEditorSheet()
{
    // m_fields holds plain pointers owned by this sheet, and nothing else would free them.
    qDeleteAll(m_fields);
}

// Leaves out columns whose values the database numbers itself, and keeps the others in their
// order.
QList<ColumnInfo> RowEditorSheet::editableFields(const QList<ColumnInfo> &columns)
{
    QList<ColumnInfo> editable;
    for (const ColumnInfo &column : columns) {
        // Lower case makes the test independent of spelling, and both forms with and without the
        // underscore count. An extra text of "AUTO_INCREMENT" becomes "auto_increment" and the
        // column is dropped.
        const QString extra = column.extra.toLower();
        if (!extra.contains(QLatin1String("autoincrement")) && !extra.contains(QLatin1String("auto_increment")))
            editable.append(column);
    }
    return editable;
}

std::optional<QString> RowEditorSheet::initialScrollTarget(const QList<ColumnInfo> &columns,
                                                           const std::optional<QString> &field)
{
    Q_UNUSED(columns);
    return field;
}

RowEditorSheet::Values RowEditorSheet::values() const
{
    return {};
}

QSet<QString> RowEditorSheet::touchedFields() const
{
    return {};
}

RowEditorSheet::Values RowEditorSheet::validationErrors() const
{
    return m_validationErrors;
}

Task<> RowEditorSheet::submit()
{
    co_return;
}

QWidget *RowEditorSheet::fieldInput(const QString &field) const
{
    Q_UNUSED(field);
    return nullptr;
}

QLabel *RowEditorSheet::fieldError(const QString &field) const
{
    Q_UNUSED(field);
    return nullptr;
}

void RowEditorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void RowEditorSheet::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
}

bool RowEditorSheet::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

void RowEditorSheet::updateControls() {}

void RowEditorSheet::updateBanner()
{
    // A missing view model is treated as no error, so the banner and its divider are hidden.
    const std::optional<QString> error = m_vm ? m_vm->errorMessage() : std::nullopt;
    m_bannerText->setText(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
    m_bannerDivider->setVisible(error.has_value());
}
