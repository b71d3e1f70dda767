/*
 * Reads what the changed columns reach through other tables' keys and asks the user only when that
 * gives a sentence to show. The view model may go while this waits, so its guarded pointer is
 * tested again after the read and after the answer.
 */
#include "views/common/KeyUpdateQuestion.h"

#include "views/common/Prompter.h"
#include "viewmodel/AppViewModel.h"

#include <QWidget>

namespace KeyUpdateQuestion {

Task<bool> confirm(QPointer<QWidget> parent, QPointer<AppViewModel> vm, SidebarItem item, QStringList columns)
{
    // Without a table or changed columns there is nothing to ask; the answer is then whether the
    // view model still exists.
    if (!vm || !item.isTable() || columns.isEmpty())
        co_return bool(vm);
    Task<Outcome<DeleteReach>> reading = vm->structure().updateReach(item, columns);
    const Outcome<DeleteReach> reach = co_await reading;
    // A closed session ends the edit without an error text.
    if (!vm || !parent || reach.kind == OutcomeKind::sessionClosed)
        co_return false;
    // Without the schema the edit cannot say what it reaches, so it is not made.
    if (!reach.ok()) {
        vm->setErrorMessage(reach.error);
        co_return false;
    }
    const QString sentence = reach.value.sentence();
    if (sentence.isEmpty())
        co_return true;
    Prompter::Question question;
    question.title = QStringLiteral("Change a value other rows refer to?");
    question.message = sentence;
    question.buttons = {{QStringLiteral("Change"), Prompter::Button::Role::destructive},
                        {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
    // The order matters: `vm` is tested after the user has answered.
    co_return Prompter::current().ask(parent, question) == QLatin1String("Change") && vm;
}

} // namespace KeyUpdateQuestion
