#pragma once

#include <QString>

#include <optional>
#include <utility>

// What a read for a view brought back: the value, or the description of the failure that
// stopped it, which the view shows in its own error place instead of the value.
template <typename T>
struct ReadOutcome {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }

    static ReadOutcome read(T value) { return {std::move(value), {}}; }
    static ReadOutcome failed(QString error) { return {std::nullopt, std::move(error)}; }

    friend bool operator==(const ReadOutcome &, const ReadOutcome &) = default;
};
