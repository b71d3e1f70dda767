/*
 * Passes menu commands through one process-wide object, created on first use, which re-emits each
 * as a signal.
 */
#include "app/CommandCenter.h"

#include <QGlobalStatic>

Q_GLOBAL_STATIC(CommandCenter, sharedCommandCenter)

CommandCenter &CommandCenter::shared()
{
    return *sharedCommandCenter();
}

CommandCenter::CommandCenter(QObject *parent) : QObject(parent) {}

void CommandCenter::post(MenuCommand command)
{
    emit commandPosted(command);
}
