#pragma once

#include <QList>
#include <QString>

#include <optional>

// Enumerations whose cases have text raw values (stored or shown) share one way of
// listing and parsing them: each enumeration specialises allCases<E>() next to its own
// declaration and provides a free rawValue(E) overload; fromRawValue<E>() is then the exact,
// case-sensitive inverse.
template <typename Enum>
QList<Enum> allCases();

template <typename Enum>
std::optional<Enum> fromRawValue(const QString &text)
{
    for (const Enum value : allCases<Enum>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}
