/*
 * Collects the values for a new table and runs their creation as a coroutine. Edits to the three
 * text fields lead to updateCreateButton(), while messagesChanged from the view model leads to
 * updateBanner(), which also sets the sheet's size. A press of the confirm button starts create(),
 * which holds m_isCreating true while it awaits the callback and accepts the dialog on success.
 * Button state thus depends on both the field texts and that flag.
 */
#include "views/sidebar/CreateTableSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/MenuTitle.h"
#include "views/common/SheetParts.h"
#include "views/sidebar/SidebarSQLiteTypePreset.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int createTableWidth = 520;
constexpr int createTableHeight = 300;
// The extra 80 over the plain height makes room for the banner and its divider.
constexpr int createTableHeightWithBanner = 380;

// Trimming serves the test alone: " users " passes and is later handed on with its spaces, while "
// " counts as empty.
bool hasText(const QString &text)
{
    return !text.trimmed().isEmpty();
}

QLineEdit *field(const QString &placeholder, const QString &accessibleName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    return edit;
}

} // namespace

// The view model may be null: the sheet then has no messages to follow and its banner stays
// hidden. The callback is moved into the member, since create() needs it long after the
// constructor has returned.
CreateTableSheet::CreateTableSheet(AppViewModel *vm, const QString &database, CreateCallback onCreate,
                                   QWidget *parent)
    : WorkspaceSheet(parent, vm), m_vm(vm), m_onCreate(std::move(onCreate))
{
    setWindowTitle(QStringLiteral("New Table"));
    setObjectName(QStringLiteral("createTableSheet"));

    const auto sheet = SheetParts::layout(this, QStringLiteral("New Table"),
                                          QStringLiteral("Create a starter table in ") + database + QLatin1Char('.'),
                                          QStringLiteral("Create Table"));
    m_cancelButton = sheet.header.cancel;
    m_createButton = sheet.header.confirm;
    QVBoxLayout *column = sheet.column;

    // The banner: the view model's error text, selectable so it can be copied.
    const auto banner = SheetParts::errorBanner(this);
    m_banner = banner.bar;
    m_banner->setObjectName(QStringLiteral("createTableErrorBanner"));
    m_bannerText = banner.text;
    column->addWidget(m_banner);
    m_bannerDivider = SheetParts::divider(this);
    column->addWidget(m_bannerDivider);

    // The form.
    auto *form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(14);

    auto *nameGroup = new QVBoxLayout;
    nameGroup->setSpacing(5);
    auto *nameCaption = SheetParts::caption(QStringLiteral("Table Name"), this);
    m_tableName = field(QStringLiteral("new_table"), QStringLiteral("Table Name"), this);
    nameCaption->setBuddy(m_tableName);
    nameGroup->addWidget(nameCaption);
    nameGroup->addWidget(m_tableName);
    form->addLayout(nameGroup);

    auto *columnGroup = new QVBoxLayout;
    columnGroup->setSpacing(10);
    columnGroup->addWidget(SheetParts::caption(QStringLiteral("First Column"), this, true));

    auto *columnRow = new QHBoxLayout;
    columnRow->setSpacing(12);
    auto *columnNameGroup = new QVBoxLayout;
    columnNameGroup->setSpacing(5);
    auto *columnNameCaption = SheetParts::caption(QStringLiteral("Name"), this);
    m_columnName = field(QStringLiteral("id"), QStringLiteral("First Column Name"), this);
    // This value and the "INTEGER" below are real text, not placeholders, so a table name is all
    // that is missing for a valid form.
    m_columnName->setText(QStringLiteral("id"));
    columnNameCaption->setBuddy(m_columnName);
    columnNameGroup->addWidget(columnNameCaption);
    columnNameGroup->addWidget(m_columnName);
    columnNameGroup->addStretch();
    columnRow->addLayout(columnNameGroup, 1);

    auto *typeGroup = new QVBoxLayout;
    typeGroup->setSpacing(5);
    auto *typeCaption = SheetParts::caption(QStringLiteral("Type"), this);
    m_columnType = field(QStringLiteral("INTEGER"), QStringLiteral("First Column Type"), this);
    m_columnType->setText(QStringLiteral("INTEGER"));
    typeCaption->setBuddy(m_columnType);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(m_columnType, 1);
    m_presets = new QToolButton(this);
    m_presets->setText(QStringLiteral("Presets"));
    m_presets->setAccessibleName(QStringLiteral("Presets"));
    m_presets->setPopupMode(QToolButton::InstantPopup);
    m_presets->setAutoRaise(true);
    auto *presetMenu = new QMenu(m_presets);
    MenuTitle::set(presetMenu, m_presets->text());
    // The type text is captured by value because the loop variable is gone by the time an action
    // fires. setText() emits textChanged, so picking a preset also re-evaluates the confirm
    // button, just as typing does.
    for (const SidebarSQLiteTypePreset preset : allCases<SidebarSQLiteTypePreset>()) {
        const QString type = rawValue(preset);
        presetMenu->addAction(type, this, [this, type] { m_columnType->setText(type); });
    }
    m_presets->setMenu(presetMenu);
    typeRow->addWidget(m_presets);
    typeGroup->addWidget(typeCaption);
    typeGroup->addLayout(typeRow);
    typeGroup->addStretch();
    columnRow->addLayout(typeGroup, 1);
    columnGroup->addLayout(columnRow);

    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(18);
    m_primaryKey = new QCheckBox(QStringLiteral("Primary key"), this);
    m_primaryKey->setChecked(true);
    m_autoIncrement = new QCheckBox(QStringLiteral("Auto increment"), this);
    m_autoIncrement->setChecked(true);
    toggles->addWidget(m_primaryKey);
    toggles->addWidget(m_autoIncrement);
    toggles->addStretch();
    columnGroup->addLayout(toggles);
    form->addLayout(columnGroup);

    column->addLayout(form);
    column->addStretch();

    // Connected after both boxes were checked, so it does not run during setup. Starting from both
    // on, switching the key off clears and disables auto increment; switching it on again enables
    // the box.
    connect(m_primaryKey, &QCheckBox::toggled, this, [this](bool on) {
        // Auto increment needs the key; switching the key back on leaves it off.
        if (!on)
            m_autoIncrement->setChecked(false);
        m_autoIncrement->setEnabled(on);
    });
    for (QLineEdit *edit : {m_tableName, m_columnName, m_columnType})
        connect(edit, &QLineEdit::textChanged, this, &CreateTableSheet::updateCreateButton);
    // The returned task is dropped here because create() handles its own result, closing the sheet
    // on success.
    connect(m_createButton, &QPushButton::clicked, this, [this] { create(); });
    if (m_vm)
        connect(m_vm, &AppViewModel::messagesChanged, this, &CreateTableSheet::updateBanner);

    // Neither slot has run yet. The first call disables the button, as the table name is still
    // empty; the second picks up an error the view model may already hold and gives the sheet its
    // initial fixed size.
    updateCreateButton();
    updateBanner();
    m_tableName->setFocus();
}

bool CreateTableSheet::isValid() const
{
    return hasText(m_tableName->text()) && hasText(m_columnName->text()) && hasText(m_columnType->text());
}

void CreateTableSheet::updateCreateButton()
{
    // Both conditions matter: editing a field during a create fires this slot too, and valid text
    // alone must not enable the button again.
    m_createButton->setEnabled(isValid() && !m_isCreating);
}

// Changes the flag and refreshes the button in one step, so the two cannot drift apart.
void CreateTableSheet::setCreating(bool creating)
{
    m_isCreating = creating;
    updateCreateButton();
}

void CreateTableSheet::updateBanner()
{
    // A missing view model counts as no error. Visibility and height follow the presence of a
    // value, not its length, so a present but empty text would still show the bar.
    const std::optional<QString> error = m_vm ? m_vm->errorMessage() : std::nullopt;
    m_bannerText->setText(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
    m_bannerDivider->setVisible(error.has_value());
    setFixedSize(createTableWidth, error ? createTableHeightWithBanner : createTableHeight);
    // Sent last, so a directly connected listener finds the text, visibility and size already
    // updated. It goes out on every call, whether or not the error changed.
    emit shownFailureChanged();
}

Task<> CreateTableSheet::create()
{
    // The disabled button does not cover direct calls to this public method, so the conditions are
    // tested again. An empty std::function would throw when called, hence the third test.
    if (!isValid() || m_isCreating || !m_onCreate)
        co_return;
    // Must precede the callback: a second call made while this coroutine is suspended then returns
    // at the guard above. The field values are read once, right after this, so later edits do not
    // reach the running create.
    setCreating(true);
    // A refusal is shown by the workspace; a workspace that went away while the table was
    // being created leaves nothing to report here.
    Task<ChangeOutcome> creating = m_onCreate(m_tableName->text(), m_columnName->text(), m_columnType->text(),
                                              m_primaryKey->isChecked(), m_autoIncrement->isChecked());
    const ChangeOutcome created = co_await creating;
    // Cleared before the outcome is looked at, so after a refusal the button is usable again and
    // the user can correct the values and retry.
    setCreating(false);
    if (created.ok())
        accept();
}
