#include "views/workspace/WorkspaceStatusBar.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/PlainTexts.h"
#include "views/common/ProgressPacer.h"

#include <QLabel>
#include <QEvent>

WorkspaceStatusBar::WorkspaceStatusBar(AppViewModel *vm, QWidget *parent) : QStatusBar(parent), m_vm(vm)
{
    setObjectName(QStringLiteral("workspaceStatusBar"));
    m_pacer = new ProgressPacer(this);
    setAccessibleName(QStringLiteral("Status"));
    // The window's own frame is resized at its edge; a grip in the middle of a pane would mislead.
    setSizeGripEnabled(false);
    setContentsMargins(6, 0, 6, 0);

    m_label = PlainTexts::label(QString(), this);
    m_label->setObjectName(QStringLiteral("statusText"));
    QFont font = m_label->font();
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    // However long the text, the window keeps its width: the label gives way and cuts the text.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(0);
    addWidget(m_label, 1);
    m_label->installEventFilter(this);

    if (m_vm)
        connect(m_vm, &AppViewModel::messagesChanged, this, &WorkspaceStatusBar::showStatus);
    showText(m_vm ? m_vm->statusMessage() : QString());
}

void WorkspaceStatusBar::showStatus()
{
    // The signal also tells of the error text; an unchanged status is not announced again.
    const QString text = m_vm ? m_vm->statusMessage() : QString();
    if (text == m_text) {
        m_pacer->drop();
        return;
    }
    // A long run rewrites its count thousands of times a second, each a name change a screen
    // reader reads; the count is paced, and any other text (the run's outcome) shows at once.
    const auto show = [this] {
        const QString latest = m_vm ? m_vm->statusMessage() : QString();
        if (latest != m_text)
            showText(latest);
    };
    if (ProgressPacer::differsOnlyInDigits(text, m_text))
        m_pacer->step(show);
    else
        m_pacer->now(show);
}

void WorkspaceStatusBar::showText(const QString &text)
{
    m_text = text;
    // Screen readers read the whole text, also while the screen shows it cut.
    m_label->setAccessibleName(text);
    setAccessibleDescription(text);
    fitText();
}

void WorkspaceStatusBar::fitText()
{
    const int width = m_label->contentsRect().width();
    const QString shown = width > 0 ? m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, width) : m_text;
    m_label->setText(shown);
    PlainTexts::setToolTip(m_label, shown == m_text ? QString() : m_text);
}

bool WorkspaceStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        fitText();
    return QStatusBar::eventFilter(watched, event);
}
