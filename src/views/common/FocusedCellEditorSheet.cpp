/*
 * Builds the single-value editor and decides what a save hands over. The constructor loads the
 * initial value, clears the document's modified flag and records the text as the editor gives it
 * back; value() and isTouched() rest on these three. Saving and the format tools both read the
 * text through value(), so neither works on the editor's raw text. updateControls() runs after
 * each document change and sets which buttons can be pressed.
 */
#include "views/common/FocusedCellEditorSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/EditorSheetFrame.h"
#include "views/common/EditorText.h"
#include "views/common/MenuTitle.h"
#include "views/common/SheetParts.h"
#include "views/common/ValueTools.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int cellEditorWidth = 640;
constexpr int cellEditorHeight = 420;

} // namespace

FocusedCellEditorSheet::FocusedCellEditorSheet(AppViewModel *vm, const QString &title, const QString &subtitle,
                                               ColumnInfo column, QString initialValue, SubmitCallback onSubmit,
                                               QWidget *parent)
    : EditingSheet(vm, parent), m_column(std::move(column)), m_initialValue(std::move(initialValue)),
      m_onSubmit(std::move(onSubmit))
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("focusedCellEditorSheet"));
    setFixedSize(cellEditorWidth, cellEditorHeight);

    const EditorSheetFrame sheet = EditorSheetFrame::build(this, m_vm, title, subtitle, QStringLiteral("Save Changes"));
    m_cancelButton = sheet.header.cancel;
    m_saveButton = sheet.header.confirm;

    // The "Format" menu sits left of "Cancel" in the header bar.
    m_formatButton = new QToolButton(sheet.header.bar);
    m_formatButton->setText(QStringLiteral("Format"));
    m_formatButton->setAccessibleName(QStringLiteral("Format"));
    m_formatButton->setPopupMode(QToolButton::InstantPopup);
    m_formatButton->setAutoRaise(true);
    m_formatMenu = new QMenu(m_formatButton);
    MenuTitle::set(m_formatMenu, m_formatButton->text());
    const QList<ValueTools::Tool> tools = ValueTools::allTools();
    for (const ValueTools::Tool tool : tools) {
        // These two tools each open a new group, so the grouping depends on the order in which
        // allTools() lists them.
        if (tool == ValueTools::Tool::decodeURL || tool == ValueTools::Tool::formatCSV)
            m_formatMenu->addSeparator();
        const QString toolTitle = ValueTools::title(tool);
        // The action carries the title, not the tool; runTool() maps it back, so the menu and a
        // caller with a title take the same path.
        m_formatMenu->addAction(toolTitle, this, [this, toolTitle] { runTool(toolTitle); });
    }
    m_formatButton->setMenu(m_formatMenu);
    // Inserting at the index of "Cancel" moves that button one place to the right, so
    // m_cancelButton has to be set before this.
    if (auto *row = qobject_cast<QHBoxLayout *>(sheet.header.bar->layout()))
        row->insertWidget(row->indexOf(m_cancelButton), m_formatButton);

    m_banner = sheet.banner;
    m_bannerText = sheet.bannerText;

    m_editor = new QPlainTextEdit(this);
    m_editor->setAccessibleName(title);
    m_editor->setFrameShape(QFrame::NoFrame);
    // Breaking anywhere keeps the layout of long one-line values cheap; word wrapping a
    // megabyte without spaces takes many seconds.
    m_editor->setWordWrapMode(QTextOption::WrapAnywhere);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The Tab key types a tab into the value instead of moving the focus.
    m_editor->setTabChangesFocus(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    m_editor->setFont(mono);
    m_editor->document()->setDocumentMargin(10);
    m_editor->setPlainText(m_initialValue);
    // The flag must be clear once the text is in, because value() takes an unmodified document to
    // mean the initial value.
    m_editor->document()->setModified(false);
    // Read back from the editor, not copied from m_initialValue: the document turns a CRLF into
    // one separator, so the two can differ before any edit.
    m_shown = EditorText::shownText(m_editor);
    submitsFrom(m_editor);
    sheet.column->addWidget(m_editor, 1);
    // A text the editor cannot hold in full is shown, never changed: a save would lose what
    // the editor dropped.
    if (!EditorText::holds(m_initialValue, m_shown)) {
        m_editor->setReadOnly(true);
        m_note = SheetParts::caption(EditorText::notHeldNote(), this);
        m_note->setWordWrap(true);
        m_note->setContentsMargins(10, 4, 10, 8);
        sheet.column->addWidget(m_note);
    }

    connect(m_saveButton, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &FocusedCellEditorSheet::updateControls);

    // The change signal was connected after the text was loaded, so the first state of the buttons
    // has to be set by hand.
    updateControls();
    m_editor->setFocus();
}

void FocusedCellEditorSheet::setShowsNull(bool isNull)
{
    // Qt shows a placeholder only while the editor is empty, so this tells NULL from an empty
    // string by sight; value() is not affected.
    m_editor->setPlaceholderText(isNull ? QStringLiteral("NULL") : QString());
}

QString FocusedCellEditorSheet::value() const
{
    // Undoing every edit brings the document back to its unmodified state, so this covers undone
    // changes too.
    if (!m_editor->document()->isModified())
        return m_initialValue;
    return EditorText::textOf(m_editor, m_initialValue, m_shown);
}

bool FocusedCellEditorSheet::isTouched() const
{
    // The flag is tested first and spares building the value. The comparison catches an edit
    // reversed by typing: an "x" added and then deleted leaves the document modified but the value
    // equal.
    return m_editor->document()->isModified() && value() != m_initialValue;
}

Task<> FocusedCellEditorSheet::submit()
{
    if (isSubmitting())
        co_return;
    // Nothing changed: nothing to write, so the value stays exactly as stored.
    if (!isTouched()) {
        accept();
        co_return;
    }
    // Without a callback nothing is written and the sheet stays open.
    if (m_onSubmit)
        co_await runSubmission(m_onSubmit(value()));
}

void FocusedCellEditorSheet::runTool(const QString &title)
{
    const std::optional<ValueTools::Tool> tool = ValueTools::toolTitled(title);
    // A title that matches no tool does nothing. While a save runs the text must stay as it was
    // handed over.
    if (!tool || isSubmitting())
        return;
    const ValueTools::Outcome outcome = ValueTools::run(*tool, value());
    switch (outcome.kind) {
    case ValueTools::Outcome::Kind::nothing:
        return;
    case ValueTools::Outcome::Kind::failed:
        if (m_vm)
            m_vm->setErrorMessage(outcome.text);
        // The text is left as it was, so the user can correct it and run the tool again.
        return;
    case ValueTools::Outcome::Kind::replaced:
        break;
    }
    // One edit of the whole text, so a single undo brings the old text back.
    QTextCursor cursor(m_editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // The text goes in through a cursor because setPlainText() would clear the undo history.
    cursor.insertText(outcome.text);
    cursor.endEditBlock();
    m_editor->moveCursor(QTextCursor::Start);
    // Clears the message of an earlier failed run, which no longer fits the new text.
    if (m_vm)
        m_vm->setErrorMessage(std::nullopt);
}

void FocusedCellEditorSheet::updateControls()
{
    // Blank means nothing but white space; the first character usually settles it.
    bool blank = true;
    const QTextDocument *document = m_editor->document();
    // Qt counts the closing paragraph separator as a character, so an empty document has a count
    // of 1 and the loop does not run: it stays blank. For two spaces and an "a" the count is 4,
    // end is 3, and the loop stops after index 2.
    const int end = document->characterCount() - 1;
    for (int i = 0; i < end && blank; ++i)
        blank = document->characterAt(i).isSpace();
    m_formatButton->setEnabled(!isSubmitting() && !blank);
    // Blank text does not disable saving, so a cell can be emptied.
    m_saveButton->setEnabled(!isSubmitting());
}
