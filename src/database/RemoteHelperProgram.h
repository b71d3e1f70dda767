#pragma once

#include <QByteArray>

// The remote helper program's Python text, embedded at build time from remote_helper.py.
QByteArray remoteHelperProgramText();
