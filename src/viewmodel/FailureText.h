#pragma once

#include "models/ColumnInfo.h"
#include "models/DescribedError.h"

#include <QList>
#include <QStringList>

#include <exception>

// The text a user is shown for a caught failure: its description when it carries one.
inline QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DescribedError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

// The names of `columns`, in order.
inline QStringList fieldNames(const QList<ColumnInfo> &columns)
{
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnInfo &column : columns)
        names.append(column.field);
    return names;
}
