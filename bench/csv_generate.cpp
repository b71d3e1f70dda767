// csv_generate <path> [data rows]
// Writes a deterministic CSV file of mixed columns: integers, reals, short texts and some quoted
// texts with commas and doubled quotes. One header record, then the data rows (default one
// million, about 50 MB).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15ULL;

std::uint64_t next()
{
    // xorshift64*: fast and the same on every machine.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

unsigned below(unsigned bound)
{
    return unsigned(next() % bound);
}

const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                             "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa"};
const char *const notes[] = {"ok", "pending review", "shipped", "back-ordered", "returned to sender",
                             "paid", "gift wrap", "call before delivery"};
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
        line += words[below(16)];
        line += std::to_string(below(100));
        line += ',';
        line += std::to_string(below(100000));
        line += '.';
        const unsigned cents = below(100);
        line += char('0' + cents / 10);
        line += char('0' + cents % 10);
        line += ',';
        line += std::to_string(below(1000));
        line += ',';
        line += below(5) == 0 ? quotedNotes[below(5)] : notes[below(8)];
        line += ',';
        for (int k = 0; k < 8; ++k)
            line += char('A' + below(26));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
