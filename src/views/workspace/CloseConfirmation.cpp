/*
 * Decides whether a close may go ahead by sorting the workspaces into those with an open user
 * transaction and those with a running change, then asking one question that covers both groups.
 * With both groups empty it answers yes without asking. It only gives the answer; closing is left
 * to the caller.
 */
#include "views/workspace/CloseConfirmation.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/Prompter.h"

#include <QLocale>

namespace CloseConfirmation {

namespace {

// The list follows English rules whatever the user's locale, to match the English sentence around
// it. A workspace without a file name appears as "the file".
QString namesOf(const QList<AppViewModel *> &workspaces)
{
    QStringList names;
    for (const AppViewModel *vm : workspaces) {
        const QString name = vm->connectedFileName();
        names.append(name.isEmpty() ? QStringLiteral("the file") : QStringLiteral("\u201C") + name + QStringLiteral("\u201D"));
    }
    return QLocale(QLocale::English).createSeparatedList(names);
}

} // namespace

QString closeAnywayTitle() { return QStringLiteral("Close anyway"); }

QString cancelTitle() { return QStringLiteral("Cancel"); }

bool mayClose(QWidget *parent, const QList<AppViewModel *> &workspaces)
{
    QList<AppViewModel *> transactions;
    QList<AppViewModel *> changes;
    for (AppViewModel *vm : workspaces) {
        if (!vm)
            continue;
        // A workspace lands in one list at most: with both a transaction and a running change it
        // is named only under the transaction.
        if (vm->hasOpenUserTransaction())
            transactions.append(vm);
        else if (vm->isChangeRunning())
            changes.append(vm);
    }
    if (transactions.isEmpty() && changes.isEmpty())
        return true;

    Prompter::Question question;
    QStringList parts;
    if (!transactions.isEmpty()) {
        question.title = QStringLiteral("Close with an open transaction?");
        parts.append(QStringLiteral("The transaction open on ") + namesOf(transactions)
                     + QStringLiteral(" has not been committed. Closing rolls it back: its changes will be lost."));
    } else {
        question.title = QStringLiteral("Close while a change is running?");
    }
    if (!changes.isEmpty())
        parts.append(QStringLiteral("A change to ") + namesOf(changes)
                     + QStringLiteral(" is still running. Closing stops it and rolls back what it has changed."));
    question.message = parts.join(QLatin1Char(' '));
    question.buttons = {{closeAnywayTitle(), Prompter::Button::Role::destructive},
                        {cancelTitle(), Prompter::Button::Role::cancel}};
    // Only the exact title of the destructive button allows the close, so it must be the same text
    // that the button was given. Another answer keeps everything open.
    return Prompter::current().ask(parent, question) == closeAnywayTitle();
}

} // namespace CloseConfirmation
