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

// The table options after a CREATE TABLE statement's column list, read token by token, for an
// engine too old to report them itself: a column, default or comment spelled like an option is
// no option.
struct CreateTableOptions {
    bool isStrict = false;
    bool isWithoutRowID = false;

    static CreateTableOptions read(const QString &createSQL);

    friend bool operator==(const CreateTableOptions &, const CreateTableOptions &) = default;
};
