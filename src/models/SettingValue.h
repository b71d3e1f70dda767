#pragma once

#include <QLatin1String>

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

// One numeric user setting: the key it is stored under, what it reads as when nothing usable
// is stored, and the range every reader gets it within. A setting without bounds reads any
// stored number as it is.
template <typename T>
struct SettingValue {
    static_assert(std::is_arithmetic_v<T>);

    QLatin1String key;
    T defaultValue;
    T minimum = std::numeric_limits<T>::lowest();
    T maximum = std::numeric_limits<T>::max();

    // The value every reader gets from the stored one (none when the key is absent or holds
    // no usable number). A stored integer 0 also reads as the default: a plain integer read of
    // a key never written gives 0, so settings files hold 0 for "nothing chosen", and no
    // integer setting allows 0 as a choice.
    constexpr T read(std::optional<T> stored) const
    {
        if (!stored)
            return defaultValue;
        if constexpr (std::is_integral_v<T>) {
            if (*stored == 0)
                return defaultValue;
        }
        return std::clamp(*stored, minimum, maximum);
    }
};
