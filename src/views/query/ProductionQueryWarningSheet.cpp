/*
 * Builds the dialog that holds back a risky statement until the user decides, and ties its
 * lifetime to the query model's pending warning. The constructor lays out the texts, the statement
 * and the buttons from the warning once, then keeps only the warning's id. Later decisions compare
 * that id with the pending warning, so the sheet can tell its own warning from a newer one. The
 * run and preview buttons emit their signal and then call the query model, while cancelling goes
 * through reject(). A change of the pending warning comes back as a signal and closes the sheet.
 */
#include "views/query/ProductionQueryWarningSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/Icons.h"
#include "views/common/SheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString ProductionQueryWarningSheet::reasonText(ProductionQueryWarning::Reason reason)
{
    // The switch has no default, so a compiler that checks enum switches can point out a reason
    // added without a text. The empty string after it is reached only by a value outside the
    // listed ones.
    switch (reason) {
    case ProductionQueryWarning::Reason::missingWhere:
        return QStringLiteral("This statement does not include a WHERE clause. That is the most common way to "
                              "damage production data by accident.");
    case ProductionQueryWarning::Reason::exceedsLimit:
        return QStringLiteral("This statement targets more rows than the configured production safety threshold.");
    case ProductionQueryWarning::Reason::estimateUnavailable:
        return QStringLiteral("Because this statement is complex, SQLite Tindle could not build a reliable preflight "
                              "count. It is being treated as unsafe.");
    case ProductionQueryWarning::Reason::destructiveDDL:
        return QStringLiteral("This statement performs a destructive schema operation. SQLite Tindle requires an "
                              "explicit confirmation before running it on a safeguarded file.");
    case ProductionQueryWarning::Reason::overwritesRows:
        return QStringLiteral("This statement overwrites the existing rows that its new rows conflict with, and "
                              "SQLite Tindle cannot count them before it runs. It is being treated as unsafe.");
    }
    return QString();
}

ProductionQueryWarningSheet::ProductionQueryWarningSheet(AppViewModel &vm, const ProductionQueryWarning &warning,
                                                         QWidget *parent)
    : QuerySheet(parent), m_vm(vm), m_warningID(warning.id)
{
    setWindowTitle(warning.title());
    setFixedWidth(620);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    auto *icon = new QLabel(this);
    // The pixmap is made for the widget's device pixel ratio so that it stays sharp on a scaled
    // display.
    icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(28, 28), QColor(255, 149, 0),
                                 devicePixelRatioF()));
    // A label showing only a pixmap has no text for a screen reader to announce, so it is given a
    // name.
    icon->setAccessibleName(QStringLiteral("Warning"));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = plainLabel(warning.title(), this, 17, QFont::DemiBold, false);
    m_position = plainLabel(warning.statementPositionText().value_or(QString()), this, 12, QFont::Medium, true);
    // Without a position the label is hidden as well as empty, so the layout leaves no gap for it.
    m_position->setVisible(warning.statementPositionText().has_value());
    m_affectedRows = plainLabel(warning.affectedRowsText(), this, 13, QFont::Medium, false);
    m_limit = plainLabel(warning.limitText(), this, 13, QFont::Normal, true);
    m_reason = plainLabel(reasonText(warning.reason), this, 12, QFont::Normal, true);
    // Wrapping lets the long texts fit the fixed width, and it makes the height depend on that
    // width, which the resize at the end of the layout relies on.
    for (QLabel *label : {m_title, m_position, m_affectedRows, m_limit, m_reason}) {
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    header->addLayout(texts, 1);
    column->addLayout(header);
    column->addWidget(SheetParts::divider(this));

    auto *statementBox = new QVBoxLayout;
    statementBox->setContentsMargins(20, 16, 20, 20);
    statementBox->setSpacing(8);
    auto *caption = SheetParts::caption(QStringLiteral("Statement"), this, true);
    statementBox->addWidget(caption);
    m_statement = textBox(warning.statement, this);
    m_statement->setAccessibleName(QStringLiteral("Statement"));
    // The box stays between 120 and 160 pixels high, so a long statement scrolls inside it instead
    // of stretching the sheet.
    m_statement->setMinimumHeight(120);
    m_statement->setMaximumHeight(160);
    caption->setBuddy(m_statement);
    statementBox->addWidget(m_statement);
    column->addLayout(statementBox);
    column->addWidget(SheetParts::divider(this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    m_cancel = SheetParts::button(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_cancel);
    // Added before the stretch, so it sits beside Cancel, and leaving it out does not move the
    // other buttons.
    if (warning.previewSQL) {
        m_preview = SheetParts::button(QStringLiteral("Preview Rows"), this);
        buttons->addWidget(m_preview);
        connect(m_preview, &QPushButton::clicked, this, [this] {
            emit previewChosen();
            m_vm.query().previewProductionWarning();
        });
    }
    // The stretch pushes the button that runs the statement to the far side, away from Cancel.
    buttons->addStretch();
    m_runAnyway = SheetParts::button(QStringLiteral("Run Anyway"), this);
    buttons->addWidget(m_runAnyway);
    column->addLayout(buttons);
    // The width is fixed and the height follows the wrapped texts.
    resize(620, heightForWidth(620));

    connect(m_cancel, &QPushButton::clicked, this, &ProductionQueryWarningSheet::reject);
    // The order matters: listeners to the signal finish their work before the query model is told
    // to go ahead.
    connect(m_runAnyway, &QPushButton::clicked, this, [this] {
        emit runAnywayChosen();
        m_vm.query().confirmProductionWarning();
    });
    // The sheet lives exactly as long as its warning is the pending one.
    connect(&m_vm.query(), &QueryModel::productionWarningChanged, this, [this] {
        // Both an empty pending warning and one with another id end this sheet. The visibility
        // test keeps a sheet that is already hidden from being accepted by a later change.
        const auto pending = m_vm.query().pendingProductionQueryWarning();
        if ((!pending || pending->id != m_warningID) && isVisible())
            accept();
    });
    // Cancel starts with the focus, so pressing Space on a newly opened sheet does not run the
    // statement.
    m_cancel->setFocus();
}

void ProductionQueryWarningSheet::reject()
{
    const auto pending = m_vm.query().pendingProductionQueryWarning();
    // Only this sheet's own warning is cleared. If another has become pending meanwhile, it stays
    // for its own sheet, and this one just closes.
    if (pending && pending->id == m_warningID)
        m_vm.query().setPendingProductionQueryWarning(std::nullopt);
    QDialog::reject();
}
