/*
 * Lets the user describe a new column and passes it to the action given by the caller. Every edit
 * runs updateState, which derives the buttons and the NOT NULL note from the fields, so no
 * separate validity flag can go stale. submit checks the same conditions again, reads the fields
 * and runs the action through runChange of the base class. While the sheet is held, both buttons
 * are off and submit does nothing.
 */
#include "views/structure/AddColumnSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/MenuTitle.h"
#include "views/common/SheetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int addColumnWidth = 520;
// The sheet has a fixed size, so it needs two heights: a visible banner adds 80 pixels, from 360
// to 440, instead of squeezing the form.
constexpr int plainHeight = 360;
constexpr int bannerHeight = 440;

QLabel *captionFor(const QString &text, QWidget *buddy, QWidget *parent)
{
    QLabel *label = SheetParts::caption(text, parent);
    // The buddy links caption and field, which lets assistive technology announce the field by its
    // caption.
    label->setBuddy(buddy);
    return label;
}

} // namespace

const QStringList AddColumnSheet::typePresets = {
    QStringLiteral("INTEGER"), QStringLiteral("REAL"),    QStringLiteral("TEXT"),     QStringLiteral("BLOB"),
    QStringLiteral("NUMERIC"), QStringLiteral("BOOLEAN"), QStringLiteral("DATETIME"), QStringLiteral("JSON")};

// All widgets exist before the signals are connected and updateState runs, because that method
// uses the buttons, the fields and the note without null checks.
AddColumnSheet::AddColumnSheet(AppViewModel *vm, const QString &tableName, AddAction onAdd, QWidget *parent)
    : StructureSheet(parent), m_onAdd(std::move(onAdd))
{
    QVBoxLayout *column = buildFrame(QStringLiteral("Add Column"), tableName);
    m_cancel = addHeaderButton(QStringLiteral("Cancel"));
    m_add = addHeaderButton(QStringLiteral("Add Column"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { submit(); });

    addBanner(column, true);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(14);

    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("new_column"));
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(5);
    nameBlock->addWidget(captionFor(QStringLiteral("Name"), m_name, this));
    nameBlock->addWidget(m_name);
    form->addLayout(nameBlock);

    m_type = new QLineEdit(QStringLiteral("TEXT"), this);
    m_type->setPlaceholderText(QStringLiteral("TEXT"));
    m_presets = new QToolButton(this);
    m_presets->setText(QStringLiteral("Presets"));
    m_presets->setAccessibleName(QStringLiteral("Presets"));
    m_presets->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_presets);
    MenuTitle::set(menu, m_presets->text());
    // A preset replaces the whole type text, and setText emits textChanged, so the buttons follow
    // as if it had been typed. The field stays editable, so NUMERIC can be extended to
    // NUMERIC(10,2).
    for (const QString &preset : typePresets)
        menu->addAction(preset, this, [this, preset] { m_type->setText(preset); });
    m_presets->setMenu(menu);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(m_presets);
    auto *typeBlock = new QVBoxLayout;
    typeBlock->setSpacing(5);
    typeBlock->addWidget(captionFor(QStringLiteral("Type"), m_type, this));
    typeBlock->addLayout(typeRow);
    form->addLayout(typeBlock);

    m_allowNull = new QCheckBox(QStringLiteral("Allow NULL"), this);
    m_allowNull->setChecked(true);
    form->addWidget(m_allowNull);

    m_default = new QLineEdit(this);
    m_default->setPlaceholderText(QStringLiteral("'Untitled', 0, NULL, CURRENT_TIMESTAMP"));
    auto *defaultCaptions = new QHBoxLayout;
    defaultCaptions->setSpacing(6);
    defaultCaptions->addWidget(captionFor(QStringLiteral("Default"), m_default, this));
    defaultCaptions->addWidget(SheetParts::caption(QStringLiteral("SQL value"), this, true));
    defaultCaptions->addStretch();
    m_note = new QLabel(QStringLiteral("SQLite requires a default value when adding a NOT NULL column."), this);
    m_note->setTextFormat(Qt::PlainText);
    {
        // Works on a copy of the label's palette so that just the text colour changes and the
        // other roles keep their values.
        QPalette palette = m_note->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 149, 0));
        m_note->setPalette(palette);
    }
    auto *defaultBlock = new QVBoxLayout;
    defaultBlock->setSpacing(5);
    defaultBlock->addLayout(defaultCaptions);
    defaultBlock->addWidget(m_default);
    defaultBlock->addWidget(m_note);
    form->addLayout(defaultBlock);
    column->addLayout(form);
    column->addStretch();

    connect(m_name, &QLineEdit::textChanged, this, &AddColumnSheet::updateState);
    connect(m_type, &QLineEdit::textChanged, this, &AddColumnSheet::updateState);
    connect(m_default, &QLineEdit::textChanged, this, &AddColumnSheet::updateState);
    connect(m_allowNull, &QCheckBox::toggled, this, &AddColumnSheet::updateState);
    setFixedSize(addColumnWidth, plainHeight);
    clearErrorWhenShown(vm);
    // Sets the first state: the name is empty, so Add Column starts disabled, and Allow NULL is
    // ticked, so the note starts hidden.
    updateState();
    m_name->setFocus();
}

// Name and type must hold more than spaces, and the type must be a single line without a
// semicolon: VARCHAR(20) passes, "TEXT;" does not. A column that forbids NULL also needs a
// default.
bool AddColumnSheet::canAdd() const
{
    const QString type = m_type->text().trimmed();
    return !m_name->text().trimmed().isEmpty() && !type.isEmpty() && !type.contains(QLatin1Char(';'))
           && !type.contains(QLatin1Char('\n'))
           && (m_allowNull->isChecked() || !m_default->text().trimmed().isEmpty());
}

void AddColumnSheet::updateState()
{
    m_add->setEnabled(canAdd() && !isHeld());
    m_cancel->setEnabled(!isHeld());
    // The note appears exactly when the missing default blocks a NOT NULL column; typing a default
    // or ticking Allow NULL hides it.
    m_note->setVisible(!m_allowNull->isChecked() && m_default->text().trimmed().isEmpty());
}

void AddColumnSheet::heldChanged() { updateState(); }

void AddColumnSheet::bannerChanged(bool shown) { setFixedSize(addColumnWidth, shown ? bannerHeight : plainHeight); }

Task<> AddColumnSheet::submit()
{
    // Repeats the button's conditions because submit is public and can be called without a click.
    if (!canAdd() || isHeld() || !m_onAdd)
        co_return;
    const QString defaultText = m_default->text().trimmed();
    // A blank field means no default at all, which differs from an SQL value such as '' for an
    // empty string. The text is passed on as typed apart from outer spaces, so string quotes
    // belong to the input.
    const std::optional<QString> defaultValue =
        defaultText.isEmpty() ? std::nullopt : std::optional<QString>(defaultText);
    const QString name = m_name->text().trimmed();
    const QString type = m_type->text().trimmed();
    const bool isNullable = m_allowNull->isChecked();
    // The lambda copies the values read above, so later edits of the fields cannot alter the
    // change being run.
    Task<ChangeOutcome> changing = runChange([=, this] { return m_onAdd(name, type, isNullable, defaultValue); });
    co_await changing;
}
