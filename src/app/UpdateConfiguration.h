#pragma once

#include <QString>

#include <optional>

// What the application information says about updating: the trimmed feed address and public
// key when they are texts, and whether both are there and not empty.
struct UpdateConfiguration {
    std::optional<QString> feedURL;
    std::optional<QString> publicKey;
    bool isUsable = false;

    friend bool operator==(const UpdateConfiguration &, const UpdateConfiguration &) = default;
};
