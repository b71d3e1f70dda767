#include "views/grid/DataGridCellDelegate.h"

#include "views/grid/DataGridColors.h"
#include "views/grid/DataGridTableModel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include <limits>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int horizontalPadding = 4;
// Longer texts are cut before eliding: no column is wide enough to show more, and eliding a
// text of megabytes on every paint would stall scrolling.
constexpr qsizetype longestDrawnText = 2000;

QFont fontOfSize12(QFont font)
{
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// A cell is one line: line breaks and tabs in a value are drawn as spaces.
QString singleLine(const QString &text)
{
    QString line = text.size() > longestDrawnText ? text.left(longestDrawnText) : text;
    const auto isBreak = [](QChar ch) { return ch == u'\n' || ch == u'\r' || ch == u'\t'; };
    if (std::none_of(line.cbegin(), line.cend(), isBreak))
        return line;
    for (QChar &ch : line) {
        if (isBreak(ch))
            ch = u' ';
    }
    return line;
}

bool isPrintableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7f; });
}

// Marks an inline editor opened on SQL NULL.
constexpr const char *startedOnNull = "startedOnNull";

// The text an inline edit hands over: an editor opened on SQL NULL shows it empty under the
// "NULL" placeholder, and left empty it hands back the cell's own text, so nothing changed.
QString committedText(const QLineEdit *editor)
{
    const QString text = editor->text();
    if (text.isEmpty() && editor->property(startedOnNull).toBool())
        return QStringLiteral("NULL");
    return text;
}

bool isCommitKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    default:
        return false;
    }
}

} // namespace

DataGridCellDelegate::DataGridCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_cellFont(fontOfSize12(QFontDatabase::systemFont(QFontDatabase::FixedFont)))
    , m_rowNumberFont(fontOfSize12(QApplication::font()))
{
}

DataGridCellDelegate::TextFont::TextFont(const QFont &textFont)
    : font(textFont)
    , metrics(textFont)
    , ellipsisAdvance(metrics.horizontalAdvance(QStringLiteral("\u2026")))
    , fixedPitch(QFontInfo(textFont).fixedPitch())
{
    for (char16_t ch = 0x20; ch < 0x7f; ++ch)
        widestAsciiAdvance = std::max(widestAsciiAdvance, metrics.horizontalAdvance(QChar(ch)));
    for (char16_t ch = u'0'; ch <= u'9'; ++ch)
        widestDigitAdvance = std::max(widestDigitAdvance, metrics.horizontalAdvance(QChar(ch)));
}

QString DataGridCellDelegate::fittedText(const TextFont &font, const QString &text, int width)
{
    // Shaping a text costs as much as drawing it, so the common cases avoid measuring: a
    // printable ASCII text is no wider than its length times the widest ASCII character, and in
    // a fixed-pitch font it is cut to whole characters directly.
    const auto isDigit = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
    if (text.size() * font.widestDigitAdvance <= width && std::all_of(text.cbegin(), text.cend(), isDigit))
        return text;
    if (isPrintableAscii(text)) {
        if (text.size() * font.widestAsciiAdvance <= width)
            return text;
        if (font.fixedPitch && font.widestAsciiAdvance > 0) {
            const qsizetype fitting = std::max(0, width - font.ellipsisAdvance) / font.widestAsciiAdvance;
            return text.left(fitting) + QChar(0x2026);
        }
    }
    return font.metrics.elidedText(text, Qt::ElideRight, width);
}

void DataGridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto *model = static_cast<const DataGridTableModel *>(index.model());
    const QRect rect = option.rect;
    const QPalette &palette = option.palette;

    const bool isRowNumber = index.column() == 0;
    QString text;
    bool cellSelected = false;
    if (isRowNumber) {
        text = model->rowNumberText(index.row());
    } else if (const QString *cell = model->cellText(index.row(), index.column() - 1)) {
        text = *cell;
        cellSelected = model->isCellSelected(index.row(), index.column() - 1);
    }

    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                              ? QPalette::Active
                                                                             : QPalette::Inactive;
    const bool selected = cellSelected || (option.state & QStyle::State_Selected);
    if (selected)
        painter->fillRect(rect, palette.brush(group, QPalette::Highlight));

    if (!text.isEmpty()) {
        QColor color;
        if (selected)
            color = palette.color(group, QPalette::HighlightedText);
        else if (auto special = model->textColor(index, palette))
            color = *special;
        else
            color = palette.color(group, QPalette::Text);
        const TextFont &font = isRowNumber ? m_rowNumberFont : m_cellFont;
        const QRect textRect = rect.adjusted(horizontalPadding, 0, -horizontalPadding - 1, 0);
        const QString line = fittedText(font, singleLine(text), textRect.width());
        painter->setFont(font.font);
        painter->setPen(color);
        const int baseline = textRect.top() + (textRect.height() - font.metrics.height()) / 2 + font.metrics.ascent();
        painter->drawText(QPoint(textRect.left(), baseline), line);
    }

    painter->setPen(DataGridColors::gridLine(palette));
    painter->drawLine(rect.topRight(), rect.bottomRight());
}

QSize DataGridCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {60, 20};
}

QWidget *DataGridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    // Qt cuts a line edit's text at 32,767 characters; a cell must come back whole.
    editor->setMaxLength(std::numeric_limits<int>::max());
    editor->setFrame(false);
    editor->setFont(m_cellFont.font);
    m_currentEditor = editor;
    return editor;
}

void DataGridCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!lineEdit)
        return;
    // The editor starts with the text as shown, all of it selected; SQL NULL starts empty under
    // the "NULL" placeholder, so it differs from the text NULL.
    const auto *model = static_cast<const DataGridTableModel *>(index.model());
    const QString *text = model->cellText(index.row(), index.column() - 1);
    const bool isNull = model->isNullCell(index.row(), index.column() - 1);
    lineEdit->setProperty(startedOnNull, isNull);
    lineEdit->setPlaceholderText(isNull ? QStringLiteral("NULL") : QString());
    lineEdit->setText(text && !isNull ? *text : QString());
    lineEdit->selectAll();
}

void DataGridCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    // The view asks for this when it ends an edit on its own (for example when the current cell
    // moves); the grid never writes into its rows, it hands the text to its owner.
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (lineEdit && hasActiveEdit && hasActiveEdit() && commitEdit)
        commitEdit(committedText(lineEdit));
}

void DataGridCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    editor->setGeometry(option.rect.adjusted(0, 0, -1, 0));
}

void DataGridCellDelegate::finishCurrentEditor(bool commit)
{
    if (m_currentEditor)
        finishEditing(m_currentEditor, commit);
}

void DataGridCellDelegate::finishEditing(QLineEdit *editor, bool commit)
{
    const QString text = committedText(editor);
    if (editor == m_currentEditor)
        m_currentEditor = nullptr;
    // The view removes this filter before it moves the focus back to the table, so closing
    // never comes back here as a focus loss.
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!hasActiveEdit || !hasActiveEdit())
        return;
    if (commit) {
        if (commitEdit)
            commitEdit(text);
    } else if (abortEdit) {
        abortEdit();
    }
}

bool DataGridCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (!editor)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keep the window's shortcuts (a dialog's default button, Escape) away from these keys.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCommitKey(key) || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCommitKey(key)) {
            finishEditing(editor, true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            finishEditing(editor, false);
            return true;
        }
        return false;
    }
    case QEvent::FocusOut: {
        // A popup (the field's own menu) or another window taking the focus does not end the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w == editor)
                return false;
        }
        finishEditing(editor, true);
        return false;
    }
    default:
        return false;
    }
}
