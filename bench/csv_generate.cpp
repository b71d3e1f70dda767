// csv_generate <path> [data rows]
// Writes a deterministic CSV file of mixed columns: integers, reals, short texts and some quoted
// texts with commas and doubled quotes. One header record, then the data rows (default one
// million, about 50 MB).
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One stream feeds every random choice, so the order of the draws decides the file's bytes: adding
// or moving one changes everything after it. The row count takes no part in a draw, so a shorter
// file is the beginning of a longer one.
BenchSupport::Random rng;

const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                             "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa"};
const char *const notes[] = {"ok", "pending review", "shipped", "back-ordered", "returned to sender",
                             "paid", "gift wrap", "call before delivery"};
// Already in CSV form, outer quotes and doubled inner quotes included, because main() writes them
// as they stand.
const char *const quotedNotes[] = {"\"Smith, John\"", "\"said \"\"hello\"\", then left\"",
                                   "\"red, green, blue\"", "\"5\"\" screen, boxed\"",
                                   "\"line one, line two\""};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path> [data rows]\n", argv[0]);
        return 2;
    }
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::string line;
    std::fputs("id,name,price,quantity,note,code\n", out);
    for (long id = 1; id <= rows; ++id) {
        line.clear();
        line += std::to_string(id);
        line += ',';
        line += words[rng.below(16)];
        line += std::to_string(rng.below(100));
        line += ',';
        line += std::to_string(rng.below(100000));
        line += '.';
        // Written digit by digit to keep the leading zero: 7 cents give ".07", not ".7".
        const unsigned cents = rng.below(100);
        line += char('0' + cents / 10);
        line += char('0' + cents % 10);
        line += ',';
        line += std::to_string(rng.below(1000));
        line += ',';
        // About one row in five takes a quoted note. The bounds 5 and 8 must match the lengths of
        // the two arrays.
        line += rng.below(5) == 0 ? quotedNotes[rng.below(5)] : notes[rng.below(8)];
        line += ',';
        for (int k = 0; k < 8; ++k)
            line += char('A' + rng.below(26));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    // Closing writes out what is still buffered, so a failure of that last write ends with 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
