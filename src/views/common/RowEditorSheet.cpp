/*
 * Builds a scrolling form with one card per column and records for each field the loaded text, the
 * current text and whether they differ. Edits from a line, a multi-line editor, a picker or a
 * button all write the current text and end in changed(), and values() and touchedFields() read
 * that record, not the widgets. submit() validates the collected values, keeps the messages of
 * touched fields and, when none remain, awaits the caller's callback. The field records are made
 * in the constructor and freed in the destructor, so the signal handlers hold plain pointers to
 * them.
 */
#include "views/common/RowEditorSheet.h"

#include "sql/RowLocator.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/EditorSheetFrame.h"
#include "views/common/EditorText.h"
#include "views/common/SheetParts.h"
#include "views/common/TableColumnKind.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int rowEditorWidth = 420;
constexpr int rowEditorHeight = 480;

// Decides between a one-line and a multi-line editor, as a QLineEdit cannot show separate lines.
// The Unicode line and paragraph separators count as breaks too.
bool hasLineBreak(const QString &text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// The text colour is given as a palette role, so the badge follows the theme instead of a fixed
// colour.
QLabel *badge(const QString &text, QPalette::ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->setContentsMargins(5, 2, 5, 2);
    label->setForegroundRole(role);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

} // namespace

// The state and widgets of one card. A read-only field is built with a line alone, a date or time
// field has both picker and line with one of them visible, and other fields have either line or
// multi. The widgets belong to the card; the sheet frees only the record.
struct RowEditorSheet::Field {
    ColumnInfo column;
    TableColumnKind::Kind kind = TableColumnKind::Kind::none;
    QString loaded;  // the text the field was seeded with
    QString current; // what the field holds now
    QString shown;   // a multi-line editor's text right after loading, which edits are compared with
    bool seeded = false;     // the caller gave the field's value
    bool loadedNull = false; // that value is SQL NULL
    // Means that current differs from loaded now, not that the user once typed here.
    bool touched = false;
    // Set from the options or for a generated column, and also by buildInput() when the multi-line
    // editor cannot hold the loaded text.
    bool readOnly = false;
    QWidget *card = nullptr;
    QWidget *input = nullptr;
    QLabel *error = nullptr;
    QLabel *note = nullptr;
    QLineEdit *line = nullptr;
    QPlainTextEdit *multi = nullptr;
    QDateTimeEdit *picker = nullptr;
};

// Each field's texts are set before its input is built, because the input is filled from them and
// its handlers are connected only afterwards. The controls are updated last, since they depend on
// whether any card was made.
RowEditorSheet::RowEditorSheet(AppViewModel *vm, const QString &title, const QString &subtitle,
                               const QString &submitLabel, QList<ColumnInfo> columns, Values initialValues,
                               std::optional<QString> initialScrollField, Validator validate,
                               SubmitCallback onSubmit, Options options, QWidget *parent)
    : EditingSheet(vm, parent), m_validate(std::move(validate)), m_onSubmit(std::move(onSubmit)),
      m_options(std::move(options))
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("rowEditorSheet"));
    setFixedSize(rowEditorWidth, rowEditorHeight);

    const EditorSheetFrame sheet = EditorSheetFrame::build(this, m_vm, title, subtitle, submitLabel);
    m_cancelButton = sheet.header.cancel;
    m_submitButton = sheet.header.confirm;
    m_banner = sheet.banner;
    m_bannerText = sheet.bannerText;

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab moves between the fields inside; the area that scrolls them is no stop of its own,
    // which a screen reader would announce with no name.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(m_scroll);
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 16, 16, 16);
    cards->setSpacing(12);

    for (const ColumnInfo &column : editableFields(columns)) {
        // The engine computes a generated column: a new row has no value of it to show.
        if (column.isGenerated() && !initialValues.contains(column.field))
            continue;
        auto *field = new Field;
        field->column = column;
        field->kind = TableColumnKind::kind(column.type);
        field->readOnly = m_options.readOnlyFields.contains(column.field) || column.isGenerated();
        field->seeded = initialValues.contains(column.field);
        // A name in nullFields counts only when the caller also gave a value for it; a default
        // text is not taken for NULL.
        field->loadedNull = field->seeded && m_options.nullFields.contains(column.field);
        // A default shown in a new row counts as loaded text, so it is not a change. With a
        // default of "0" the field shows "0" untouched: leftOut omits it and lets the engine apply
        // the default, while handedBack passes "0" on.
        field->loaded = initialValues.contains(column.field) ? initialValues.value(column.field)
                                                             : column.defaultValue.value_or(QString());
        field->current = field->loaded;
        m_fields.append(field);

        field->card = new QFrame(list);
        field->card->setObjectName(column.field);
        field->card->setAutoFillBackground(true);
        field->card->setBackgroundRole(QPalette::AlternateBase);
        auto *card = new QVBoxLayout(field->card);
        card->setContentsMargins(12, 12, 12, 12);
        card->setSpacing(4);

        auto *heading = new QHBoxLayout;
        heading->setSpacing(6);
        auto *name = new QLabel(column.field, field->card);
        name->setTextFormat(Qt::PlainText);
        QFont nameFont = name->font();
        nameFont.setPixelSize(12);
        nameFont.setWeight(QFont::Medium);
        name->setFont(nameFont);
        heading->addWidget(name);
        heading->addWidget(SheetParts::caption(column.type, field->card));
        if (RowLocator::isNullable(column))
            heading->addWidget(badge(QStringLiteral("nullable"), QPalette::PlaceholderText, field->card));
        if (column.key.toUpper() == QLatin1String("PRI"))
            heading->addWidget(badge(QStringLiteral("PK"), QPalette::Highlight, field->card));
        heading->addStretch();
        card->addLayout(heading);

        // This may turn the field read-only, so the note below can be chosen only after it.
        field->input = buildInput(field);
        card->addWidget(field->input);
        // The visible name is what assistive technology reads for the field.
        if (field->line)
            name->setBuddy(field->line);
        else if (field->multi)
            name->setBuddy(field->multi);
        else if (field->picker)
            name->setBuddy(field->picker);

        // The caller's note wins over the standard one. A note given for a field that is still
        // editable is not shown.
        QString note = m_options.fieldNotes.value(column.field);
        if (field->multi && field->readOnly && note.isEmpty())
            note = EditorText::notHeldNote();
        if (field->readOnly && !note.isEmpty()) {
            field->note = SheetParts::caption(note, field->card);
            field->note->setWordWrap(true);
            card->addWidget(field->note);
        }

        // Each card gets its error label at once, hidden while empty, so that submit() only has to
        // set its text.
        field->error = new QLabel(field->card);
        field->error->setTextFormat(Qt::PlainText);
        field->error->setWordWrap(true);
        QFont errorFont = field->error->font();
        errorFont.setPixelSize(10);
        field->error->setFont(errorFont);
        QPalette red = field->error->palette();
        red.setColor(QPalette::WindowText, QColor(255, 59, 48));
        field->error->setPalette(red);
        field->error->hide();
        card->addWidget(field->error);
        cards->addWidget(field->card);
    }
    cards->addStretch();
    m_scroll->setWidget(list);
    sheet.column->addWidget(m_scroll, 1);

    // Works on the full column list, so that a column without a card can still lead to a neighbour
    // that has one.
    m_scrollTarget = initialScrollTarget(columns, initialScrollField);

    connect(m_submitButton, &QPushButton::clicked, this, [this] { submit(); });
    updateControls();
}

RowEditorSheet::~RowEditorSheet()
{
    // The records are plain structs without a QObject parent, so nothing else frees them.
    qDeleteAll(m_fields);
}

// Picks the input in a fixed order: read-only first, so a read-only date shows its raw text and no
// picker; then the date and time kinds; then a multi-line editor; then a plain line. Text is
// loaded before the change signals are connected, so that loading never counts as an edit.
QWidget *RowEditorSheet::buildInput(Field *field)
{
    const ColumnInfo &column = field->column;
    if (field->readOnly) {
        // A cell the page shows only by a label (a BLOB's size), a text no field can show
        // without changing its bytes, or a value the engine computes: nothing to edit.
        field->line = new QLineEdit(field->card);
        // QLineEdit cuts text at 32767 characters by default, which would hide the end of a long
        // value.
        field->line->setMaxLength(std::numeric_limits<int>::max());
        field->line->setText(field->loaded);
        field->line->setReadOnly(true);
        field->line->setAccessibleName(column.field);
        if (field->loadedNull)
            field->line->setPlaceholderText(QStringLiteral("NULL"));
        // Shows the start of a long value; setting the text leaves the cursor, and so the view, at
        // its end.
        field->line->setCursorPosition(0);
        return field->line;
    }
    if (field->kind != TableColumnKind::Kind::none)
        return buildDateInput(field);

    const QString type = column.type.toLower();
    // Matches part of the type name, so "MEDIUMTEXT" gets the multi-line editor. A varchar does so
    // only when its loaded value has a line break.
    if (type.contains(QLatin1String("text")) || type.contains(QLatin1String("json")) || hasLineBreak(field->loaded)) {
        field->multi = new QPlainTextEdit(field->card);
        field->multi->setAccessibleName(column.field);
        field->multi->setWordWrapMode(QTextOption::WrapAnywhere);
        // Tab moves on to the next field instead of typing a tab character into the value.
        field->multi->setTabChangesFocus(true);
        field->multi->setMinimumHeight(96);
        QFont font = field->multi->font();
        font.setPixelSize(13);
        field->multi->setFont(font);
        field->multi->setPlainText(field->loaded);
        field->multi->setPlaceholderText(placeholderOf(field));
        // Marks the loaded text as the clean state. Undoing back to it clears the modified flag
        // again, which the handler below relies on to restore the loaded text exactly.
        field->multi->document()->setModified(false);
        // Read back after loading because the editor changes line breaks: "\r\n" becomes a single
        // paragraph break. Edits compared with the original text would look like changes nobody
        // made.
        field->shown = EditorText::shownText(field->multi);
        // A text the editor cannot hold in full is shown, never handed back.
        if (!EditorText::holds(field->loaded, field->shown)) {
            field->readOnly = true;
            field->multi->setReadOnly(true);
            return field->multi;
        }
        submitsFrom(field->multi);
        connect(field->multi->document(), &QTextDocument::contentsChanged, this, [this, field] {
            if (!field->multi->document()->isModified())
                field->current = field->loaded; // every change undone
            else
                field->current = EditorText::textOf(field->multi, field->loaded, field->shown);
            changed(field);
        });
        return field->multi;
    }

    field->line = new QLineEdit(field->card);
    field->line->setAccessibleName(column.field);
    // No cut-off: a long value must come back whole.
    field->line->setMaxLength(std::numeric_limits<int>::max());
    field->line->setText(field->loaded);
    field->line->setCursorPosition(0);
    field->line->setPlaceholderText(placeholderOf(field));
    submitsFrom(field->line);
    // Any change after the loaded text counts, typed or set from outside (a screen reader, voice
    // control), which changes the text without a keystroke.
    connect(field->line, &QLineEdit::textChanged, this, [this, field](const QString &text) {
        field->current = text;
        changed(field);
    });
    return field->line;
}

// Builds a picker and a text line side by side, of which showDateText() shows one. Both write to
// the same current text, so the rest of the sheet need not know which of them is in use.
QWidget *RowEditorSheet::buildDateInput(Field *field)
{
    const ColumnInfo &column = field->column;
    auto *row = new QWidget(field->card);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    switch (field->kind) {
    case TableColumnKind::Kind::date:
        // QDateEdit and QTimeEdit derive from QDateTimeEdit, so one pointer and one change signal
        // serve all three cases.
        field->picker = new QDateEdit(row);
        field->picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        field->picker->setCalendarPopup(true);
        break;
    case TableColumnKind::Kind::dateTime:
        field->picker = new QDateTimeEdit(row);
        field->picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        field->picker->setCalendarPopup(true);
        break;
    case TableColumnKind::Kind::time:
    case TableColumnKind::Kind::none:
        field->picker = new QTimeEdit(row);
        field->picker->setDisplayFormat(QStringLiteral("HH:mm"));
        break;
    }
    // Qt's default minimum is 14 September 1752, and the picker would pull an older date up to it.
    field->picker->setMinimumDate(QDate(100, 1, 1));
    field->picker->setAccessibleName(column.field);
    submitsFrom(field->picker);
    layout->addWidget(field->picker);

    // Text the picker cannot read (a "T", fractions, a unix time, nothing at all) stays in a
    // field of its own, editable, instead of a moment the picker would make up.
    field->line = new QLineEdit(row);
    field->line->setAccessibleName(column.field);
    field->line->setMaxLength(std::numeric_limits<int>::max());
    // A column that takes no NULL gets no hint here, as an empty field would not stand for NULL.
    if (RowLocator::isNullable(column) || field->loadedNull)
        field->line->setPlaceholderText(placeholderOf(field));
    submitsFrom(field->line);
    layout->addWidget(field->line, 1);
    // Typing does not call showDateText(), so the line stays in place under the cursor even once
    // its text reads as a date.
    connect(field->line, &QLineEdit::textChanged, this, [this, field](const QString &text) {
        field->current = text;
        changed(field);
    });

    // Runs only for changes made in the picker itself, since showDateText() blocks this signal. A
    // loaded "2024-01-02 10:20" therefore keeps its exact form until the user moves the picker,
    // and only then takes the form formatDate() gives.
    connect(field->picker, &QDateTimeEdit::dateTimeChanged, this, [this, field](const QDateTime &moment) {
        field->current = TableColumnKind::formatDate(moment, field->column.type);
        changed(field);
    });

    // Clearing sets an empty text, which no picker can show, so the line takes its place. For a
    // field loaded as NULL the empty text equals the loaded one, and the field counts as untouched
    // again.
    if (RowLocator::isNullable(column)) {
        auto *clear = SheetParts::button(QStringLiteral("Clear"), row);
        clear->setObjectName(QStringLiteral("clear"));
        connect(clear, &QPushButton::clicked, this, [this, field] { setFieldText(field, QString()); });
        layout->addWidget(clear);
    }
    auto *now = SheetParts::button(field->kind == TableColumnKind::Kind::time ? QStringLiteral("Now")
                                                                               : QStringLiteral("Today"),
                                   row);
    now->setObjectName(QStringLiteral("now"));
    connect(now, &QPushButton::clicked, this, [this, field] {
        setFieldText(field, TableColumnKind::formatDate(QDateTime::currentDateTime(), field->column.type));
    });
    layout->addWidget(now);
    if (field->kind != TableColumnKind::Kind::none)
        layout->addStretch();

    // Comes last because it needs both the picker and the line, and it decides which of the two is
    // visible at first.
    showDateText(field);
    return row;
}

// Shows the field's text in the picker when it reads as a date or time, else in the text field.
void RowEditorSheet::showDateText(Field *field)
{
    std::optional<QDateTime> moment = parseDateInput(field->current, field->column.type);
    // The picker would pull a date outside its range (before the year 100) to its edge.
    if (moment && (moment->date() < field->picker->minimumDate() || moment->date() > field->picker->maximumDate()))
        moment.reset();
    if (moment) {
        // Without the blocker the picker's handler would write its own formatted text over the
        // current one and could mark a field as touched that nobody edited.
        const QSignalBlocker quiet(field->picker);
        field->picker->setDateTime(*moment);
    }
    // Exactly one of the two is visible. While the picker shows, the hidden line may keep an older
    // text, which is why the current text is the one to read.
    field->picker->setVisible(moment.has_value());
    field->line->setVisible(!moment.has_value());
    if (!moment && field->line->text() != field->current) {
        // Showing the value already taken is no change of the field.
        const QSignalBlocker quiet(field->line);
        field->line->setText(field->current);
        field->line->setCursorPosition(0);
    }
}

// What an empty field means: the "NULL" placeholder where a save leaves or makes the value
// NULL. A seeded NULL stays NULL while untouched, and emptying a seeded value of a nullable
// column writes NULL; a seeded '' stays ''. An unseeded one-line field (a new row) shows NULL
// for a nullable column, else the column's default.
QString RowEditorSheet::placeholderOf(const Field *field)
{
    const ColumnInfo &column = field->column;
    // buildInput() sets multi before it asks for the placeholder; asked earlier, a multi-line
    // field would be treated as a one-line one.
    const bool multiLine = field->multi != nullptr;
    if (field->seeded) {
        // Must come before the test for empty text: NULL is loaded as an empty text too and would
        // otherwise be taken for ''.
        if (field->loadedNull)
            return QStringLiteral("NULL");
        if (field->loaded.isEmpty())
            return QString();
        // The loaded text is not empty here, so this placeholder appears only once the user
        // empties the field: "abc" in a nullable column shows NULL after its last character is
        // deleted.
        if (RowLocator::isNullable(column))
            return QStringLiteral("NULL");
        return multiLine ? QString() : column.defaultValue.value_or(QString());
    }
    if (multiLine)
        return QString();
    return RowLocator::isNullable(column) ? QStringLiteral("NULL") : column.defaultValue.value_or(QString());
}

// Sets a text from the Clear and Now buttons. showDateText() silences the widgets' signals, so
// their handlers do not run and changed() has to be called here.
void RowEditorSheet::setFieldText(Field *field, const QString &text)
{
    field->current = text;
    if (field->picker)
        showDateText(field);
    changed(field);
}

// The common end of every edit; current must already hold the new text. Comparing with the loaded
// text, instead of just setting a flag, makes a field untouched again when the user types the old
// value back.
void RowEditorSheet::changed(Field *field)
{
    field->touched = field->current != field->loaded;
    // An edit takes away the field's message at once, without validating again; the next submit()
    // decides anew.
    if (m_validationErrors.remove(field->column.field) > 0) {
        field->error->clear();
        field->error->hide();
    }
}

// Gives null for a column without a card, such as an auto-increment one or a generated one without
// a value, so callers must check.
RowEditorSheet::Field *RowEditorSheet::field(const QString &name) const
{
    for (Field *candidate : m_fields)
        if (candidate->column.field == name)
            return candidate;
    return nullptr;
}

// Leaves out only auto-increment columns and keeps the order. Generated columns remain in the
// list; the constructor skips them or makes them read-only.
QList<ColumnInfo> RowEditorSheet::editableFields(const QList<ColumnInfo> &columns)
{
    QList<ColumnInfo> editable;
    for (const ColumnInfo &column : columns) {
        if (!RowLocator::isAutoincrement(column))
            editable.append(column);
    }
    return editable;
}

// With the columns id (auto-increment), name and age, asking for "id" gives "name", the next
// editable one, and so does an unknown name, as the first editable one. Were id the last column,
// the search back from it would give the one just before it.
std::optional<QString> RowEditorSheet::initialScrollTarget(const QList<ColumnInfo> &columns,
                                                           const std::optional<QString> &field)
{
    if (!field)
        return std::nullopt;
    const QList<ColumnInfo> editable = editableFields(columns);
    if (editable.isEmpty())
        return std::nullopt;
    const auto isEditable = [](const ColumnInfo &column) { return !RowLocator::isAutoincrement(column); };
    qsizetype position = -1;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).field == *field) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return editable.first().field;
    for (qsizetype i = position; i < columns.size(); ++i)
        if (isEditable(columns.at(i)))
            return columns.at(i).field;
    for (qsizetype i = position - 1; i >= 0; --i)
        if (isEditable(columns.at(i)))
            return columns.at(i).field;
    return std::nullopt;
}

// Blanks around the text are ignored for reading only; the field's own text keeps them.
std::optional<QDateTime> RowEditorSheet::parseDateInput(const QString &text, const QString &type)
{
    const QString trimmed = text.trimmed();
    const TableColumnKind::Kind kind = TableColumnKind::kind(type);
    if (trimmed.isEmpty() || kind == TableColumnKind::Kind::none)
        return std::nullopt;
    QStringList formats;
    // The form with seconds is tried first. For a date-time column "2024-01-02 10:20" fails the
    // first format and is read by the second.
    switch (kind) {
    case TableColumnKind::Kind::dateTime:
        formats = {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")};
        break;
    case TableColumnKind::Kind::date:
        formats = {QStringLiteral("yyyy-MM-dd")};
        break;
    case TableColumnKind::Kind::time:
    case TableColumnKind::Kind::none:
        formats = {QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")};
        break;
    }
    for (const QString &format : formats)
        if (std::optional<QDateTime> moment = TableColumnKind::parseLocal(trimmed, format, kind))
            return moment;
    return std::nullopt;
}

// Suppose a went from "1" to "2" and b still holds its loaded "x": handedBack gives a = "2" and b
// = "x", while leftOut gives only a = "2". Read-only fields are missing in both cases.
RowEditorSheet::Values RowEditorSheet::values() const
{
    Values values;
    for (const Field *field : m_fields) {
        if (field->readOnly)
            continue;
        if (field->touched)
            values.insert(field->column.field, field->current);
        else if (m_options.untouched == UntouchedFields::handedBack)
            values.insert(field->column.field, field->loaded);
    }
    return values;
}

QSet<QString> RowEditorSheet::touchedFields() const
{
    QSet<QString> touched;
    for (const Field *field : m_fields)
        if (field->touched && !field->readOnly)
            touched.insert(field->column.field);
    return touched;
}

RowEditorSheet::Values RowEditorSheet::validationErrors() const
{
    return m_validationErrors;
}

// Runs the whole save: guard, collect, validate, show messages, hand over. The state is checked
// here as well as on the button because the method can also be called directly.
Task<> RowEditorSheet::submit()
{
    if (isSubmitting() || !m_submitButton->isEnabled())
        co_return;
    // Taken once, so the callback gets the same values the validator saw.
    const Values submitted = values();
    // Without a validator there are no messages, and the values go straight on to the callback.
    Values messages = m_validate ? m_validate(submitted) : Values();
    // Only what the user changed is theirs to mend: a field left out is the engine's to fill
    // in, and one handed back as loaded is written as it was (a stored "2024-01-02T10:00"
    // must not block saving another field).
    const QSet<QString> touched = touchedFields();
    // erase() returns the next entry, so the iterator is advanced only when the entry stays. If
    // the single message belongs to an untouched field, the map ends up empty and the submission
    // goes on.
    for (auto it = messages.begin(); it != messages.end();) {
        if (!touched.contains(it.key()))
            it = messages.erase(it);
        else
            ++it;
    }
    m_validationErrors = messages;
    // Goes through all fields, not only the failing ones, so that messages of an earlier attempt
    // disappear.
    for (Field *field : m_fields) {
        const QString message = messages.value(field->column.field);
        field->error->setText(message);
        field->error->setVisible(!message.isEmpty());
    }
    if (!messages.isEmpty()) {
        // Walks the cards from top to bottom to find the first failing one on screen; the map
        // itself is sorted by column name.
        for (Field *field : m_fields) {
            if (messages.contains(field->column.field)) {
                m_scroll->ensureWidgetVisible(field->card);
                break;
            }
        }
        co_return;
    }
    // Without a callback nothing is written and the sheet stays open.
    if (!m_onSubmit)
        co_return;

    co_await runSubmission(m_onSubmit(submitted));
}

QWidget *RowEditorSheet::fieldInput(const QString &name) const
{
    const Field *found = field(name);
    return found ? found->input : nullptr;
}

QLabel *RowEditorSheet::fieldError(const QString &name) const
{
    const Field *found = field(name);
    return found ? found->error : nullptr;
}

QLabel *RowEditorSheet::fieldNote(const QString &name) const
{
    const Field *found = field(name);
    return found ? found->note : nullptr;
}

QWidget *RowEditorSheet::fieldCard(const QString &name) const
{
    const Field *found = field(name);
    return found ? found->card : nullptr;
}

void RowEditorSheet::scrollToTarget()
{
    // A target whose column got no card gives null here, and the view stays where it is.
    const Field *target = m_scrollTarget ? field(*m_scrollTarget) : nullptr;
    if (!target)
        return;
    // Half of the free height on each side centres the card: a viewport of 400 and a card of 100
    // give margins of 150. A card taller than the viewport would give a negative margin, so it is
    // held at 0.
    const int margin = std::max(0, (m_scroll->viewport()->height() - target->card->height()) / 2);
    m_scroll->ensureWidgetVisible(target->card, 0, margin);
}

// Scrolls and sets the focus once the sheet is on screen. The timers are bound to the sheet, so
// none fires after it is destroyed.
void RowEditorSheet::firstShown()
{
    // The cards settle their heights over the first layouts, so the target is brought to the
    // middle again a few times.
    for (const int delay : {0, 120, 280, 520})
        QTimer::singleShot(delay, this, &RowEditorSheet::scrollToTarget);
    // isVisible() is true only when the whole sheet is shown, so this choice would go wrong before
    // that. A date field whose text the picker cannot read gets the focus in its line instead.
    if (const Field *target = m_scrollTarget ? field(*m_scrollTarget) : nullptr) {
        QWidget *focus = target->picker && target->picker->isVisible() ? static_cast<QWidget *>(target->picker)
            : target->multi                                            ? static_cast<QWidget *>(target->multi)
                                                                       : static_cast<QWidget *>(target->line);
        if (focus)
            focus->setFocus();
    }
}

void RowEditorSheet::updateControls()
{
    // A form without cards keeps the button disabled, and submit() relies on that to do nothing
    // for it.
    m_submitButton->setEnabled(!isSubmitting() && !m_fields.isEmpty());
}
