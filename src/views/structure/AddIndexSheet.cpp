/*
 * Collects a name, a kind and an ordered set of columns for a new index and passes them to the
 * caller's action. The tick order lives in m_ticked, which the checkboxes feed; updateState turns
 * it into the numbers beside them and into the state of the buttons. m_columns, m_boxes and
 * m_positions run in parallel, one entry per column, so an index into one is valid for the others.
 * create hands the tick order to runChange, during which a held sheet refuses a second run.
 */
#include "views/structure/AddIndexSheet.h"

#include "views/common/AccessibleValue.h"
#include "views/common/PlainTexts.h"
#include "views/common/SheetParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AddIndexSheet::AddIndexSheet(const QStringList &columns, CreateAction onCreate, QWidget *parent)
    : StructureSheet(parent), m_onCreate(std::move(onCreate)), m_columns(columns)
{
    QVBoxLayout *column = buildFrame(QStringLiteral("Add Index"),
                                     QStringLiteral("Choose an index type and the columns it should cover."));
    m_cancel = addHeaderButton(QStringLiteral("Cancel"));
    m_create = addHeaderButton(QStringLiteral("Create"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });

    addBanner(column, false);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab moves between the fields inside; the area that scrolls them is no stop of its own,
    // which a screen reader would announce with no name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(16, 16, 16, 16);
    formColumn->setSpacing(14);

    m_name = new QLineEdit(form);
    m_name->setPlaceholderText(QStringLiteral("idx_table_column"));
    QLabel *nameCaption = SheetParts::caption(QStringLiteral("Index Name"), form);
    nameCaption->setBuddy(m_name);
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(5);
    nameBlock->addWidget(nameCaption);
    nameBlock->addWidget(m_name);
    formColumn->addLayout(nameBlock);

    m_normal = SheetParts::button(QStringLiteral("Index"), form);
    m_unique = SheetParts::button(QStringLiteral("Unique"), form);
    auto *kinds = new QButtonGroup(this);
    // Exclusive buttons cannot both be checked, and checking Index below means one always is.
    // create therefore needs to look at the Unique button alone.
    kinds->setExclusive(true);
    for (QPushButton *segment : {m_normal, m_unique}) {
        segment->setCheckable(true);
        kinds->addButton(segment);
    }
    m_normal->setChecked(true);
    auto *kindRow = new QHBoxLayout;
    kindRow->setSpacing(0);
    kindRow->addWidget(m_normal);
    kindRow->addWidget(m_unique);
    kindRow->addStretch();
    auto *kindBlock = new QVBoxLayout;
    kindBlock->setSpacing(5);
    kindBlock->addWidget(SheetParts::caption(QStringLiteral("Type"), form));
    kindBlock->addLayout(kindRow);
    formColumn->addLayout(kindBlock);

    auto *columnsBlock = new QGridLayout;
    columnsBlock->setVerticalSpacing(8);
    columnsBlock->setHorizontalSpacing(8);
    columnsBlock->addWidget(SheetParts::caption(QStringLiteral("Columns"), form), 0, 0, 1, 2);
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = columns.at(i);
        // A checkbox treats an ampersand in its text as a shortcut marker, so the visible text is
        // prepared first, while the accessible name keeps the column name unchanged.
        auto *box = new QCheckBox(PlainTexts::buttonText(name), form);
        box->setAccessibleName(name);
        auto *position = new QLabel(form);
        position->setTextFormat(Qt::PlainText);
        position->setMinimumWidth(18);
        position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A screen reader reads the number itself, renumbered as ticks come and go.
        AccessibleValue::titleLabel(position, QStringLiteral("Position of ") + name);
        // Row 0 holds the caption across both grid columns, so column i sits in row i + 1 with its
        // number left of the checkbox.
        columnsBlock->addWidget(position, i + 1, 0);
        columnsBlock->addWidget(box, i + 1, 1);
        m_boxes.append(box);
        m_positions.append(position);
        // The name is removed before it is added, so m_ticked holds it at most once and a new tick
        // goes to the end. Ticking b, then a gives (b, a); unticking b and ticking it again gives
        // (a, b).
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
            m_ticked.removeAll(name);
            if (on)
                m_ticked.append(name);
            updateState();
        });
    }
    columnsBlock->setColumnStretch(1, 1);
    formColumn->addLayout(columnsBlock);
    formColumn->addStretch();
    // Comes after the layout is filled, since QScrollArea expects the widget's layout to be in
    // place. The area takes ownership of the form.
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    connect(m_name, &QLineEdit::textChanged, this, &AddIndexSheet::updateState);
    setFixedSize(420, 420);
    // Must follow the loop above: updateState reads a position label for each entry of m_columns.
    updateState();
    m_name->setFocus();
}

QCheckBox *AddIndexSheet::columnBox(const QString &column) const
{
    // The lookup goes by the raw column name, not by the checkbox text; an unknown name gives
    // null.
    const qsizetype at = m_columns.indexOf(column);
    return at < 0 ? nullptr : m_boxes.at(at);
}

QLabel *AddIndexSheet::positionLabel(const QString &column) const
{
    const qsizetype at = m_columns.indexOf(column);
    return at < 0 ? nullptr : m_positions.at(at);
}

QString AddIndexSheet::positionText(const QString &column) const
{
    const QLabel *label = positionLabel(column);
    // Empty both for an unticked column and for an unknown one.
    return label ? label->text() : QString();
}

bool AddIndexSheet::canCreate() const
{
    // An index needs a name that is more than spaces and at least one ticked column.
    return !m_name->text().trimmed().isEmpty() && !m_ticked.isEmpty();
}

void AddIndexSheet::updateState()
{
    // Every label is rewritten because one tick can shift the others. With b, a and c ticked in
    // that order, unticking b turns a from 2 to 1 and c from 3 to 2, and b's label becomes empty.
    for (int i = 0; i < m_columns.size(); ++i) {
        const qsizetype order = m_ticked.indexOf(m_columns.at(i));
        m_positions.at(i)->setText(order < 0 ? QString() : QString::number(order + 1));
    }
    m_create->setEnabled(canCreate() && !isHeld());
    m_cancel->setEnabled(!isHeld());
}

void AddIndexSheet::heldChanged() { updateState(); }

Task<> AddIndexSheet::create()
{
    // Guards direct calls too, since create is public and the disabled button stops only clicks.
    if (!canCreate() || isHeld() || !m_onCreate)
        co_return;
    const QString name = m_name->text().trimmed();
    const IndexKind kind = m_unique->isChecked() ? IndexKind::unique : IndexKind::normal;
    // A copy in tick order, not in the order of the table, which decides the column order of the
    // index. Ticks changed during the run do not reach it.
    const QStringList columns = m_ticked;
    Task<ChangeOutcome> changing = runChange([=, this] { return m_onCreate(name, kind, columns); });
    co_await changing;
}
