#pragma once

#include <QString>

// The one-character ellipsis that ends the texts of work in progress ("Importing CSV…").
inline const QString ellipsis = QStringLiteral("\u2026");
