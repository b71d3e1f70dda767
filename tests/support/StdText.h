#pragma once

#include <QString>

#include <string>

// A QString as GoogleTest prints it best in a failed expectation.
inline std::string s(const QString &text) { return text.toStdString(); }
