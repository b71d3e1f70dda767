/*
 * Builds the sheet for creating or editing a trigger and passes the trimmed name and the
 * definition to the save action it was given. The mode is read once, in the constructor, and
 * decides the titles, whether the name can be typed and whether the template can be restored.
 * Changes to the name, to the definition's blankness and to the held state all meet in
 * updateState(), which sets the buttons. save() checks the same conditions again before it starts
 * the change through runChange().
 */
#include "views/structure/TriggerEditorSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/SheetParts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

constexpr int triggerEditorWidth = 840;
// The name field and the first template both start from this, so they agree when the sheet opens.
const QString starterName = QStringLiteral("trg_new_object");

// Whether the document holds anything but blanks, looking only as far as the first visible
// character: a large definition is not copied on every keystroke.
bool hasVisibleText(const QTextDocument *document)
{
    // An empty document still has one block with no text, so it falls through to false. For two
    // empty lines followed by "  CREATE" the search stops at the C in the third block.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const QChar c : text) {
            if (!c.isSpace())
                return true;
        }
    }
    return false;
}

} // namespace

TriggerEditorSheet::TriggerEditorSheet(AppViewModel *vm, const Mode &mode, SaveAction onSave, QWidget *parent)
    : StructureSheet(parent), m_mode(mode), m_onSave(std::move(onSave))
{
    const bool edit = mode.isEdit();
    // Edit mode needs `mode.object` to be set, because its name is read here without a check.
    const QString name = edit ? mode.object->name : starterName;
    QVBoxLayout *column = buildFrame(
        (edit ? QStringLiteral("Edit ") : QStringLiteral("New ")) + QStringLiteral("Trigger"),
        edit ? name.trimmed() : QStringLiteral("Create a trigger from a starter template."));
    m_cancel = addHeaderButton(QStringLiteral("Cancel"));
    m_save = addHeaderButton(edit ? QStringLiteral("Save") : QStringLiteral("Create"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    addBanner(column, true);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(14);
    m_name = new QLineEdit(name, this);
    m_name->setPlaceholderText(QStringLiteral("object_name"));
    // An existing trigger's name is shown but can't be typed over, so save() passes on the name
    // the sheet opened with, trimmed.
    m_name->setEnabled(!edit);
    QLabel *nameCaption = SheetParts::caption(QStringLiteral("Name"), this);
    nameCaption->setBuddy(m_name);
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(5);
    nameBlock->addWidget(nameCaption);
    nameBlock->addWidget(m_name);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    nameRow->addLayout(nameBlock, 1);
    // Only a new trigger gets this button, so an existing definition can't be replaced by the
    // template.
    if (!edit) {
        m_reset = SheetParts::button(QStringLiteral("Reset Template"), this);
        connect(m_reset, &QPushButton::clicked, this, &TriggerEditorSheet::resetTemplate);
        nameRow->addWidget(m_reset, 0, Qt::AlignBottom);
    }
    form->addLayout(nameRow);

    m_definition = new QPlainTextEdit(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_definition->setFont(mono);
    m_definition->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab types a tab into the SQL instead of moving to the next field.
    m_definition->setTabChangesFocus(false);
    m_definition->setMinimumHeight(320);
    m_definition->setPlainText(edit ? mode.definition : DatabaseObjectInfo::triggerTemplate(starterName));
    QLabel *definitionCaption = SheetParts::caption(QStringLiteral("Definition"), this);
    definitionCaption->setBuddy(m_definition);
    m_definition->setAccessibleName(QStringLiteral("Definition"));
    form->addWidget(definitionCaption);
    form->addWidget(m_definition, 1);
    column->addLayout(form, 1);

    connect(m_name, &QLineEdit::textChanged, this, &TriggerEditorSheet::updateState);
    // Only the step from blank to not blank (and back) matters, and it can only happen when
    // the visible characters change; checking from the first block keeps typing cheap.
    connect(m_definition->document(), &QTextDocument::contentsChanged, this, [this] {
        const bool has = hasVisibleText(m_definition->document());
        if (has != m_hasDefinition) {
            m_hasDefinition = has;
            updateState();
        }
    });
    // The text was set before the signal was connected, so the flag needs this first reading. It
    // must come before updateState(), or Save could start out of step with the text.
    m_hasDefinition = hasVisibleText(m_definition->document());
    setFixedSize(triggerEditorWidth, plainHeight);
    clearErrorWhenShown(vm);
    updateState();
}

// Uses the stored flag, so a change to the name doesn't scan the definition. A name of only spaces
// counts as empty.
bool TriggerEditorSheet::canSave() const
{
    return !m_name->text().trimmed().isEmpty() && m_hasDefinition;
}

void TriggerEditorSheet::updateState()
{
    m_save->setEnabled(canSave() && !isHeld());
    m_cancel->setEnabled(!isHeld());
}

void TriggerEditorSheet::heldChanged() { updateState(); }

// Typing a name doesn't touch the definition; this puts the current name into a fresh template, or
// the starter name if the field is blank. The whole text is replaced and, as setPlainText() clears
// the undo history, edits made before can't be brought back.
void TriggerEditorSheet::resetTemplate()
{
    const QString name = m_name->text().trimmed();
    m_definition->setPlainText(DatabaseObjectInfo::triggerTemplate(name.isEmpty() ? starterName : name));
}

// The size is fixed, so the sheet has to change height itself when the banner comes or goes; the
// width stays the same.
void TriggerEditorSheet::bannerChanged(bool shown) { setFixedSize(triggerEditorWidth, shown ? bannerHeight : plainHeight); }

Task<> TriggerEditorSheet::save()
{
    // The button's state covers the first two conditions, but an empty save action is caught only
    // here, and the click then does nothing.
    if (!canSave() || isHeld() || !m_onSave)
        co_return;
    // Both texts are read before the first suspension and copied into the lambda, so the change
    // works with what was in the fields at the click.
    const QString name = m_name->text().trimmed();
    const QString definition = m_definition->toPlainText();
    Task<ChangeOutcome> changing = runChange([=, this] { return m_onSave(name, definition); });
    co_await changing;
}
