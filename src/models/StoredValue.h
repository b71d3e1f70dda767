#pragma once

#include <QByteArray>
#include <QtGlobal>

// One value exactly as the engine stores it: its storage class and its contents. Text keeps
// the engine's bytes, NULs and bytes that are not UTF-8 included.
struct StoredValue {
    enum class Type { null, integer, real, text, blob };
    Type type = Type::null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // text or blob

    friend bool operator==(const StoredValue &, const StoredValue &) = default;
};
