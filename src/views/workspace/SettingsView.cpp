/*
 * Builds the two settings tabs and keeps their controls and the shared SettingsService in step
 * both ways. An edit goes from a control's signal straight to the service's setter; a key reported
 * by the service's changed signal goes to showSetting, which reads the value back into the control
 * with its signals blocked, so the circle ends there. The form builders must run first, since they
 * create the controls and notes that the rest of the constructor fills, connects and colours.
 */
#include "views/workspace/SettingsView.h"

#include "models/SettingsService.h"
#include "views/common/Icons.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Whole numbers as plain decimal digits, whatever the locale: no grouping, no other digits.
class CountStepper : public QSpinBox {
public:
    CountStepper(int minimum, int maximum, int step, const QString &prefix, const QString &suffix, QWidget *parent)
        : QSpinBox(parent)
    {
        setLocale(QLocale::c());
        setGroupSeparatorShown(false);
        setRange(minimum, maximum);
        setSingleStep(step);
        setPrefix(prefix);
        setSuffix(suffix);
        // Typing writes once, when the entry is done, not on every keystroke.
        setKeyboardTracking(false);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

protected:
    QString textFromValue(int value) const override { return QString::number(value); }
};

// Shows the height as a whole number, cut toward zero, while the value keeps its fraction:
// 212.5 reads "212 pt" and one step up gives 222.5.
class HeightStepper : public QDoubleSpinBox {
public:
    explicit HeightStepper(QWidget *parent) : QDoubleSpinBox(parent)
    {
        setLocale(QLocale::c());
        setGroupSeparatorShown(false);
        // Values are rounded to this many decimals; with Qt's default of two, 212.3456 would
        // become 212.35.
        setDecimals(6);
        // The count steppers get their bounds from the caller; here they are fixed. A value
        // outside is clamped, so setting 400 shows "320 pt", and a step up from 315 stops at 320.
        setRange(120, 320);
        setSingleStep(10);
        setSuffix(QStringLiteral(" pt"));
        setKeyboardTracking(false);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    QString textFromValue(double value) const override
    {
        return QString::number(static_cast<qint64>(std::trunc(value)));
    }

    // The field is read back whenever editing ends; the shown whole number must not replace
    // the fraction it stands for.
    double valueFromText(const QString &text) const override
    {
        // Compares with the text of the current value, with and without the suffix. At 212.5 the
        // entry "212 pt" gives 212.5 back, and so does a typed "212"; "213" differs and is parsed
        // as 213.
        const QString shown = textFromValue(value());
        if (text == shown || text == prefix() + shown + suffix())
            return value();
        return QDoubleSpinBox::valueFromText(text);
    }
};

// The buddy ties the label to its stepper, which lets a screen reader name the stepper by it, so
// the stepper has to exist before its label.
QLabel *rowLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

// A stepper row: the label leading, the stepper in a fixed frame at the trailing end.
void addStepperRow(QGridLayout *grid, int row, QLabel *label, QAbstractSpinBox *stepper)
{
    stepper->setFixedWidth(180);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(stepper, row, 1, Qt::AlignRight | Qt::AlignVCenter);
}

// Adding the button to the layout moves it from the form to the row widget, which then owns it;
// the stretch before it pushes it to the trailing end.
QWidget *resetRow(QPushButton *button, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addStretch(1);
    layout->addWidget(button);
    return row;
}

} // namespace

QString SettingsView::rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::query: return QStringLiteral("Query");
    }
    // Reached only with a value outside the enumeration. Without a default case the compiler can
    // warn when a new tab is missing above.
    return {};
}

// Searches through rawValue, so both directions share one set of names. The match is exact:
// "Query" is found, "query" gives nullopt. A new tab must join the list here too.
std::optional<SettingsView::SettingsTab> SettingsView::fromRawValue(const QString &text)
{
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::query}) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}

SettingsView::SettingsView(QWidget *parent) : QWidget(parent)
{
    // Same size as SettingsWindow::contentSize; change both together, or the view no longer fits
    // its window.
    setFixedSize(620, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_tabs = new QTabWidget(this);
    // The order of these calls fixes the indexes, General 0 and Query 1, that selectedTab and
    // setSelectedTab count on. The forms are made without a parent; the tab widget takes
    // ownership.
    m_tabs->addTab(buildGeneralForm(), themeIcon(QStringLiteral("gearshape")), rawValue(SettingsTab::general));
    m_tabs->addTab(buildQueryForm(), themeIcon(QStringLiteral("terminal")), rawValue(SettingsTab::query));
    layout->addWidget(m_tabs);

    // A setting added to the view needs its key here, or its control starts at the widget's own
    // default instead of the stored value.
    for (const QString &key : {QString(SettingsKeys::tablePageSize), QString(SettingsKeys::showTindleWisdom),
                               QString(SettingsKeys::selectSnippetLimit), QString(SettingsKeys::querySafetyLimit),
                               QString(SettingsKeys::queryEditorHeight)})
        showSetting(key);
    connect(&SettingsService::shared(), &SettingsService::changed, this, &SettingsView::showSetting);

    connect(m_tablePageSize, &QSpinBox::valueChanged, this,
            [](int value) { SettingsService::shared().setTablePageSize(value); });
    connect(m_showTindleWisdom, &QCheckBox::toggled, this,
            [](bool on) { SettingsService::shared().setShowTindleWisdom(on); });
    connect(m_snippetLimit, &QSpinBox::valueChanged, this,
            [](int value) { SettingsService::shared().setSelectSnippetLimit(value); });
    connect(m_safetyLimit, &QSpinBox::valueChanged, this,
            [](int value) { SettingsService::shared().setQuerySafetyLimit(value); });
    connect(m_editorHeight, &QDoubleSpinBox::valueChanged, this,
            [](double value) { SettingsService::shared().setQueryEditorHeight(value); });
    connect(m_resetGeneral, &QPushButton::clicked, this, &SettingsView::resetGeneralDefaults);
    connect(m_resetQuery, &QPushButton::clicked, this, &SettingsView::resetQueryDefaults);
    applyColors();
}

// Each note is also recorded in m_notes, the list applyColors works through; a note made after the
// constructor's call to it would keep the normal text colour until the next palette change.
QLabel *SettingsView::note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    m_notes.append(label);
    return label;
}

QWidget *SettingsView::buildGeneralForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(12, 12, 12, 12);

    auto *browsing = new QGroupBox(QStringLiteral("Browsing"), form);
    auto *grid = new QGridLayout(browsing);
    grid->setColumnStretch(0, 1);
    // The bounds come from the service's own definition, so they are kept in one place; only the
    // step of 25 is chosen here.
    constexpr SettingValue<int> pageSize = SettingsService::tablePageSizeSetting;
    m_tablePageSize =
        new CountStepper(pageSize.minimum, pageSize.maximum, 25, QString(), QStringLiteral(" rows"), browsing);
    addStepperRow(grid, 0, rowLabel(QStringLiteral("Table Page Size"), m_tablePageSize, browsing), m_tablePageSize);
    grid->addWidget(note(QStringLiteral("Controls how many rows load per page in the Content view."), browsing), 1, 0,
                    1, 2);
    m_showTindleWisdom = new QCheckBox(QStringLiteral("Show Tindle Wisdom"), browsing);
    grid->addWidget(m_showTindleWisdom, 2, 0, 1, 2);
    grid->addWidget(note(QStringLiteral("Displays rotating nerdy database aphorisms beside Orrick in the workspace "
                                        "header."),
                         browsing),
                    3, 0, 1, 2);
    column->addWidget(browsing);

    m_resetGeneral = new QPushButton(QStringLiteral("Reset General Defaults"), form);
    column->addWidget(resetRow(m_resetGeneral, form));
    column->addStretch(1);
    return form;
}

QWidget *SettingsView::buildQueryForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(12, 12, 12, 12);

    auto *editor = new QGroupBox(QStringLiteral("Query Editor"), form);
    auto *grid = new QGridLayout(editor);
    grid->setColumnStretch(0, 1);
    constexpr SettingValue<int> snippet = SettingsService::selectSnippetLimitSetting;
    m_snippetLimit =
        new CountStepper(snippet.minimum, snippet.maximum, 10, QStringLiteral("LIMIT "), QString(), editor);
    addStepperRow(grid, 0, rowLabel(QStringLiteral("Snippet Limit"), m_snippetLimit, editor), m_snippetLimit);
    constexpr SettingValue<int> safety = SettingsService::querySafetyLimitSetting;
    m_safetyLimit = new CountStepper(safety.minimum, safety.maximum, 50, QStringLiteral("LIMIT "), QString(), editor);
    addStepperRow(grid, 1, rowLabel(QStringLiteral("Safety Limit"), m_safetyLimit, editor), m_safetyLimit);
    m_editorHeight = new HeightStepper(editor);
    addStepperRow(grid, 2, rowLabel(QStringLiteral("Starting Height"), m_editorHeight, editor), m_editorHeight);
    grid->addWidget(note(QStringLiteral("Snippet limit is used when clicking the selected table badge in Query. Safety "
                                        "limit is automatically applied to plain SELECT queries that do not already "
                                        "specify a LIMIT."),
                         editor),
                    3, 0, 1, 2);
    column->addWidget(editor);

    m_resetQuery = new QPushButton(QStringLiteral("Reset Query Defaults"), form);
    column->addWidget(resetRow(m_resetQuery, form));
    column->addStretch(1);
    return form;
}

SettingsView::SettingsTab SettingsView::selectedTab() const
{
    // Any index but 1 counts as General, including the -1 of a tab widget without a current page.
    return m_tabs->currentIndex() == 1 ? SettingsTab::query : SettingsTab::general;
}

void SettingsView::setSelectedTab(SettingsTab tab) { m_tabs->setCurrentIndex(tab == SettingsTab::query ? 1 : 0); }

// The controls are not touched here; they follow when the service's changed signal brings
// showSetting the key.
void SettingsView::resetGeneralDefaults()
{
    SettingsService &settings = SettingsService::shared();
    settings.setTablePageSize(SettingsService::defaultTablePageSize);
    settings.setShowTindleWisdom(SettingsService::defaultShowTindleWisdom);
}

void SettingsView::resetQueryDefaults()
{
    SettingsService &settings = SettingsService::shared();
    settings.setSelectSnippetLimit(SettingsService::defaultSelectSnippetLimit);
    settings.setQuerySafetyLimit(SettingsService::defaultQuerySafetyLimit);
    settings.setQueryEditorHeight(SettingsService::defaultQueryEditorHeight);
}

// A key with no control here matches no branch and is ignored. The blocker in each branch lasts
// until that branch ends, so it covers the call that sets the control. A value outside a stepper's
// range is shown clamped, and the stored one is left as it is.
void SettingsView::showSetting(const QString &key)
{
    // Showing a value is not an edit: nothing is written back.
    const SettingsService &settings = SettingsService::shared();
    if (key == SettingsKeys::tablePageSize) {
        const QSignalBlocker quiet(m_tablePageSize);
        m_tablePageSize->setValue(settings.tablePageSize());
    } else if (key == SettingsKeys::showTindleWisdom) {
        const QSignalBlocker quiet(m_showTindleWisdom);
        m_showTindleWisdom->setChecked(settings.showTindleWisdom());
    } else if (key == SettingsKeys::selectSnippetLimit) {
        const QSignalBlocker quiet(m_snippetLimit);
        m_snippetLimit->setValue(settings.selectSnippetLimit());
    } else if (key == SettingsKeys::querySafetyLimit) {
        const QSignalBlocker quiet(m_safetyLimit);
        m_safetyLimit->setValue(settings.querySafetyLimit());
    } else if (key == SettingsKeys::queryEditorHeight) {
        const QSignalBlocker quiet(m_editorHeight);
        m_editorHeight->setValue(settings.queryEditorHeight());
    }
}

// The labels hold an explicit text colour from applyColors and no longer take it from the view, so
// a theme switch has to compute it again. Setting a label's palette sends the change event to the
// label, not to this view, so this does not repeat itself.
void SettingsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void SettingsView::applyColors()
{
    // Starts from the current text colour, so notes stay dimmed in light and dark themes alike:
    // black at 0.62 opacity on white comes out as a grey of about 97 of 255.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.62);
    for (QLabel *label : std::as_const(m_notes)) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, secondary);
        label->setPalette(colors);
    }
}
