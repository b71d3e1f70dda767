#pragma once

// A query tab's choice of automatic row limit for plain SELECT statements. Never stored.
struct QuerySafetyMode {
    enum class Kind { custom, automatic, unlimited };

    Kind kind = Kind::automatic;
    int count = 0; // the row count of a custom limit; meaningless for the other kinds

    static QuerySafetyMode custom(int rowCount) { return {Kind::custom, rowCount}; }
    static QuerySafetyMode automatic() { return {Kind::automatic, 0}; }
    static QuerySafetyMode unlimited() { return {Kind::unlimited, 0}; }

    // The count only distinguishes custom limits; it is ignored for the other kinds.
    friend bool operator==(const QuerySafetyMode &a, const QuerySafetyMode &b)
    {
        return a.kind == b.kind && (a.kind != Kind::custom || a.count == b.count);
    }
};
