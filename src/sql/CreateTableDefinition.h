#pragma once

#include <QString>

#include <optional>

// A stored CREATE TABLE text read token by token, so quoted names and comments before the column
// list are passed over whatever they hold.
struct CreateTableDefinition {
    bool isVirtual = false;
    QString body; // from the "(" that opens the column list to the end; empty when virtual

    // None when the text is not a CREATE TABLE statement with a column list.
    static std::optional<CreateTableDefinition> read(const QString &createSQL);

    friend bool operator==(const CreateTableDefinition &, const CreateTableDefinition &) = default;
};
