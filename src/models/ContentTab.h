#pragma once

#include "models/RawValue.h"

#include <QHash>

// The three modes of the detail pane; the raw values double as the mode bar's titles.
enum class ContentTab { content, query, structure };

inline QString rawValue(ContentTab tab)
{
    switch (tab) {
    case ContentTab::content: return QStringLiteral("Content");
    case ContentTab::query: return QStringLiteral("Query");
    case ContentTab::structure: return QStringLiteral("Structure");
    }
    return {};
}

inline QString title(ContentTab tab) { return rawValue(tab); }

template <>
inline QList<ContentTab> allCases<ContentTab>()
{
    return {ContentTab::content, ContentTab::query, ContentTab::structure};
}

inline size_t qHash(ContentTab tab, size_t seed = 0) { return qHash(rawValue(tab), seed); }
