#pragma once

#include "models/DescribedError.h"

#include <cmath>
#include <cstdint>

// The failure of an operation that lost its race against a time limit. Callers recognise a
// time-out by this type, never by its text.
class OperationTimeoutError : public DescribedError {
public:
    OperationTimeoutError(QString operation, double seconds) : operation(std::move(operation)), seconds(seconds) {}

    QString operation;
    double seconds;

    QString description() const override
    {
        const double whole = std::trunc(seconds);
        const QString count = std::isfinite(whole) && std::fabs(whole) < 9.2e18
                                  ? QString::number(static_cast<std::int64_t>(whole))
                                  : QString::number(seconds);
        return operation + QStringLiteral(" timed out after ") + count + QStringLiteral(" seconds.");
    }
};
