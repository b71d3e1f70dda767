/*
 * Builds the form that names and files one piece of SQL, then hands the result to the view model
 * as a new or an updated saved query. The constructor fills the fields from the existing query, if
 * there is one, and finishes with a call to updateState(), which later runs on edits of the name
 * and on the scope toggle. Validity and scope are worked out from the widgets whenever they are
 * asked for, so the badge, the save button and the final save follow the same rules.
 */
#include "views/query/SaveQuerySheet.h"

#include "views/common/MenuTitle.h"
#include "views/common/PlainTexts.h"
#include "sql/Orderings.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/Colors.h"
#include "views/common/Icons.h"
#include "views/common/SheetParts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

} // namespace

// Widgets get their starting values before the signals are connected, so none of the setup reaches
// updateState() while later widgets are still null.
SaveQuerySheet::SaveQuerySheet(AppViewModel &vm, const QString &initialSQL,
                               const std::optional<SavedQuery> &existingQuery, QWidget *parent)
    : QuerySheet(parent), m_vm(vm), m_sql(initialSQL), m_existing(existingQuery)
{
    const QString title = m_existing ? QStringLiteral("Edit Saved Query") : QStringLiteral("Save Query");
    setWindowTitle(title);
    const auto sheet = SheetParts::layout(
        this, title, QStringLiteral("Store this SQL so it can be reopened from the query workspace."),
        m_existing ? QStringLiteral("Save Changes") : QStringLiteral("Save"));
    m_cancel = sheet.header.cancel;
    m_save = sheet.header.confirm;
    sheet.header.subtitle->setWordWrap(true);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(18);

    auto *nameCaption = SheetParts::caption(QStringLiteral("Name"), this, true);
    m_name = new QLineEdit(m_existing ? m_existing->name : QString(), this);
    m_name->setPlaceholderText(QStringLiteral("Weekly revenue check"));
    nameCaption->setBuddy(m_name);
    m_name->setAccessibleName(QStringLiteral("Name"));
    form->addWidget(nameCaption);
    form->addWidget(m_name);

    auto *folderCaption = SheetParts::caption(QStringLiteral("Folder"), this, true);
    m_folder = new QLineEdit(m_existing ? m_existing->group : QString(), this);
    m_folder->setPlaceholderText(QStringLiteral("Reporting"));
    m_folder->setAccessibleName(QStringLiteral("Folder"));
    folderCaption->setBuddy(m_folder);
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(m_folder, 1);
    m_folderMenu = new QToolButton(this);
    m_folderMenu->setText(QStringLiteral("Folder"));
    m_folderMenu->setIcon(themeIcon(QStringLiteral("folder")));
    m_folderMenu->setToolTip(QStringLiteral("Choose an existing folder"));
    m_folderMenu->setAccessibleName(QStringLiteral("Choose an existing folder"));
    m_folderMenu->setPopupMode(QToolButton::InstantPopup);
    m_folderMenu->setAutoRaise(true);
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent and
    // destroys it.
    auto *menu = new QMenu(m_folderMenu);
    MenuTitle::set(menu, m_folderMenu->text());
    // An empty text is how "no folder" is stored.
    menu->addAction(QStringLiteral("No Folder"), this, [this] { m_folder->setText(QString()); });
    menu->addSeparator();
    const QStringList folders = existingFolderNames();
    // The label goes through PlainTexts::buttonText(), but the field receives the folder name as
    // stored. The name is captured by value because the action outlives the loop variable.
    for (const QString &folder : folders)
        menu->addAction(PlainTexts::buttonText(folder), this, [this, folder] { m_folder->setText(folder); });
    m_folderMenu->setMenu(menu);
    m_folderMenu->setVisible(!folders.isEmpty());
    folderRow->addWidget(m_folderMenu);
    form->addWidget(folderCaption);
    form->addLayout(folderRow);

    auto *scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(10);
    m_scope = new QCheckBox(QStringLiteral("Scope to current SQLite file"), this);
    // Tells apart an edit of a query that already has a database. Such a query can be unscoped, or
    // left as it is, even with no database selected.
    const bool existingScoped = m_existing && m_existing->database;
    // An edit keeps the scope the query has; a new query follows the workspace.
    m_scope->setChecked(m_existing ? existingScoped : m_vm.selectedDatabase().has_value());
    // The toggle needs a database to tie to. An unscoped query edited with nothing selected
    // therefore shows an unchecked, disabled box.
    m_scope->setEnabled(m_vm.selectedDatabase().has_value() || existingScoped);
    scopeRow->addWidget(m_scope);
    scopeRow->addStretch();
    m_badge = new QLabel(this);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_badge->setContentsMargins(8, 5, 8, 5);
    m_badge->setAutoFillBackground(true);
    scopeRow->addWidget(m_badge);
    form->addLayout(scopeRow);

    auto *previewCaption = SheetParts::caption(QStringLiteral("SQL Preview"), this, true);
    // The placeholder sentence goes into the preview box alone; m_sql stays empty, so
    // isFormValid() still refuses to save.
    m_preview = textBox(m_sql.isEmpty() ? QStringLiteral("No SQL to save.") : m_sql, this);
    m_preview->setAccessibleName(QStringLiteral("SQL Preview"));
    m_preview->setFixedHeight(122);
    previewCaption->setBuddy(m_preview);
    form->addWidget(previewCaption);
    form->addWidget(m_preview);
    sheet.column->addLayout(form, 1);
    setFixedSize(560, 430);

    connect(m_name, &QLineEdit::textChanged, this, &SaveQuerySheet::updateState);
    connect(m_scope, &QCheckBox::toggled, this, &SaveQuerySheet::updateState);
    connect(m_save, &QPushButton::clicked, this, &SaveQuerySheet::save);
    // The toggle and name were set before the connections existed, so the button and badge need
    // this first pass to match them.
    updateState();
    m_name->setFocus();
}

// A name of three spaces counts as empty, and so does SQL made of whitespace. Trimming serves the
// test alone: save() passes on the texts as typed.
bool SaveQuerySheet::isFormValid() const
{
    return !m_name->text().trimmed().isEmpty() && !m_sql.trimmed().isEmpty();
}

QStringList SaveQuerySheet::existingFolderNames() const
{
    QStringList names;
    QSet<QString> seen;
    for (const SavedQuery &query : m_vm.query().savedQueries()) {
        // Duplicates are matched exactly, so "Reports" and "reports" are both offered, while a
        // second "Reports" is skipped.
        if (query.group.trimmed().isEmpty() || seen.contains(query.group))
            continue;
        seen.insert(query.group);
        names.append(query.group);
    }
    Orderings::sortNames(names);
    return names;
}

std::optional<QString> SaveQuerySheet::resolvedScopeDatabase() const
{
    if (!m_scope->isChecked())
        return std::nullopt;
    // The query's own database comes before the selected one. Editing a query tied to a.sqlite
    // while b.sqlite is selected keeps a.sqlite, so renaming it does not move it.
    if (m_existing && m_existing->database)
        return m_existing->database;
    // Read at the time of the call, so the result can still be empty if nothing is selected by
    // then.
    return m_vm.selectedDatabase();
}

void SaveQuerySheet::updateState()
{
    m_save->setEnabled(isFormValid());
    const auto scope = resolvedScopeDatabase();
    m_badge->setText(scope.value_or(QStringLiteral("No SQLite file selected")));
    QPalette palette = m_badge->palette();
    // Colours are taken from the sheet, because the badge's own palette holds what the last call
    // wrote: after an unscoped state its WindowText would already be the placeholder colour.
    const QPalette base = this->palette();
    if (scope) {
        palette.setColor(QPalette::Window, withAlpha(base.color(QPalette::Highlight), 0.1));
        palette.setColor(QPalette::WindowText, base.color(QPalette::WindowText));
    } else {
        palette.setColor(QPalette::Window, base.color(QPalette::Base));
        palette.setColor(QPalette::WindowText, base.color(QPalette::PlaceholderText));
    }
    m_badge->setPalette(palette);
}

void SaveQuerySheet::save()
{
    // The button's disabled state does not cover submit(), which calls this method directly, so
    // validity is tested again here.
    if (!isFormValid())
        return;
    const auto database = resolvedScopeDatabase();
    // The id decides which saved query is changed; without an existing query there is none to
    // pass, and the model is asked to save a new one.
    if (m_existing)
        m_vm.query().updateSavedQuery(m_existing->id, m_name->text(), m_folder->text(), m_sql, database);
    else
        m_vm.query().saveQuery(m_name->text(), m_folder->text(), m_sql, database);
    accept();
}
