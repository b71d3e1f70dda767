/*
 * Lays out one result row as a scrolling column of captions and read-only text boxes. Everything
 * is built once in the constructor from the lists passed in, so the sheet does not follow later
 * changes to the result. Columns drive the layout, and values and kinds are matched to them by
 * position.
 */
#include "views/query/QueryRowInspectorSheet.h"

#include "models/CellEditorText.h"

#include "views/common/SheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QueryRowInspectorSheet::QueryRowInspectorSheet(const QStringList &columns, const QStringList &values,
                                               const QByteArray &kinds, QWidget *parent)
    : QuerySheet(parent)
{
    setWindowTitle(QStringLiteral("Query Result Row"));
    setFixedSize(640, 520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Query Result Row"), this, 13, QFont::Bold, false));
    texts->addWidget(SheetParts::caption(QStringLiteral("Read-only row inspector"), this));
    header->addLayout(texts, 1);
    m_done = SheetParts::button(QStringLiteral("Done"), this);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(m_done);
    column->addLayout(header);
    column->addWidget(SheetParts::divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab moves between the fields inside; the area that scrolls them is no stop of its own,
    // which a screen reader would announce with no name.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *fields = new QWidget(scroll);
    auto *stack = new QVBoxLayout(fields);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    // Label and value are appended together, so m_labels and m_values stay parallel, with index i
    // standing for column i.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString name =
            columns[i].isEmpty() ? QStringLiteral("Column %1").arg(i + 1) : columns[i];
        auto *label = SheetParts::caption(name, fields, true);
        const QString text = i < values.size() ? values[i] : QString();
        // A value missing at the end of a short row is not treated as NULL: its box stays empty,
        // without the placeholder.
        const bool isNull = i < values.size() && CellEditorText::isNull(text, CellKinds::at(kinds, i));
        // The box must be empty for NULL, because a placeholder is drawn only while there is no
        // text. It also keeps the word NULL from being copied as if it were data.
        auto *value = textBox(isNull ? QString() : text, fields);
        value->setAccessibleName(name);
        if (isNull) {
            value->setPlaceholderText(QStringLiteral("NULL"));
            value->setAccessibleDescription(QStringLiteral("SQL NULL"));
        }
        value->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Short values take a line or two; long ones scroll inside their own box.
        const int lines = int(qMin<qsizetype>(value->document()->lineCount(), 8));
        // With a line spacing of 16 pixels, three lines give 3 * 16 + 24 = 72 pixels, and twenty
        // lines are capped at eight, giving 152.
        value->setFixedHeight(value->fontMetrics().lineSpacing() * qMax(lines, 1) + 24);
        label->setBuddy(value);
        stack->addWidget(label);
        stack->addWidget(value);
        m_labels.append(label);
        m_values.append(value);
    }
    // Takes up the spare height, so that a few fields stay together at the top.
    stack->addStretch();
    scroll->setWidget(fields);
    column->addWidget(scroll, 1);
    // Space can then close the sheet at once; plain Return cannot, since QuerySheet swallows it.
    m_done->setFocus();
}
