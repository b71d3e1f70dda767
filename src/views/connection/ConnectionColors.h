#pragma once

#include "models/SavedConnection.h"

#include <QColor>
#include <QString>

// A colour from "#RRGGBB" text. Never fails: characters that are neither letters nor digits
// are dropped from both ends, the rest is read as a hexadecimal number (an optional "0x",
// then digits up to the first other character; too many digits saturate) whose low 24 bits
// are red, green and blue. Text without a leading digit gives opaque black.
QColor colorFromHex(const QString &text);

// The "#RRGGBB" text of a file colour, and the word the colour picker shows for it.
QString colorHex(SavedConnection::ConnectionColor color);
QString colorHelpText(SavedConnection::ConnectionColor color);
