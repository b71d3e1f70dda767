/*
 * Changes of the view model's messages and the host's show events both lead to schedule(), which
 * queues a run of show(). That run loops: it leaves the error to a marked place, or prompts,
 * clears what was dismissed and looks for a newer failure.
 */
#include "views/common/ErrorAlert.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/Prompter.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

const char *const errorPlaceProperty = "tindleErrorPlace";

} // namespace

ErrorAlert::ErrorAlert(AppViewModel *vm, QWidget *host) : QObject(host), m_vm(vm), m_host(host)
{
    if (m_vm)
        connect(m_vm, &AppViewModel::messagesChanged, this, &ErrorAlert::errorChanged);
    host->installEventFilter(this);
}

void ErrorAlert::markPlace(QLabel *label)
{
    label->setProperty(errorPlaceProperty, true);
}

void ErrorAlert::markPlace(QPlainTextEdit *view)
{
    view->setProperty(errorPlaceProperty, true);
}

bool ErrorAlert::isShownInPlace(const QWidget *root, const QString &text)
{
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        // isVisible() is also false when an ancestor is hidden, so a label on a page that is not
        // in front does not count.
        if (label->property(errorPlaceProperty).toBool() && label->isVisible() && label->text() == text)
            return true;
    }
    const QList<QPlainTextEdit *> views = root->findChildren<QPlainTextEdit *>();
    for (const QPlainTextEdit *view : views) {
        if (view->property(errorPlaceProperty).toBool() && view->isVisible() && view->toPlainText() == text)
            return true;
    }
    return false;
}

bool ErrorAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Show)
        schedule();
    return QObject::eventFilter(watched, event);
}

void ErrorAlert::errorChanged()
{
    // Once the error is cleared, no place holds it any more.
    if (m_vm && !m_vm->errorMessage())
        m_leftToPlace.reset();
    schedule();
}

void ErrorAlert::schedule()
{
    // m_scheduled folds several changes into one queued run. While m_showing is set, the loop in
    // show() finds a new error by itself.
    if (!m_vm || !m_vm->errorMessage() || !m_host || !m_host->isVisible() || m_scheduled || m_showing)
        return;
    m_scheduled = true;
    // Not from inside the change: the places follow the same signal and must have caught up.
    QMetaObject::invokeMethod(this, &ErrorAlert::show, Qt::QueuedConnection);
}

void ErrorAlert::show()
{
    m_scheduled = false;
    // The host, and this object as its child, may be gone when ask() returns; the guard is checked
    // before any member is touched again.
    QPointer<ErrorAlert> self(this);
    while (m_vm && m_vm->errorMessage() && m_host && m_host->isVisible()) {
        const QString text = *m_vm->errorMessage();
        // Read before the prompt: if failure 5 is shown and 6 arrives meanwhile, the serials
        // differ afterwards, so 6 is not cleared and the next pass takes it up.
        const quint64 serial = m_vm->errorSerial();
        if (m_leftToPlace == serial)
            return;
        if (isShownInPlace(m_host, text)) {
            m_leftToPlace = serial;
            return;
        }
        Prompter::Question question;
        question.title = QStringLiteral("Error");
        question.message = text;
        question.buttons = {{QStringLiteral("OK"), Prompter::Button::Role::cancel}};
        m_showing = true;
        Prompter::current().ask(m_host, question);
        if (!self)
            return;
        m_showing = false;
        // Any dismissal clears the text; a failure that came meanwhile, whatever its text, is
        // shown next.
        if (m_vm && m_vm->errorSerial() == serial)
            m_vm->setErrorMessage(std::nullopt);
    }
}
