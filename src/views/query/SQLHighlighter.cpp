#include "views/query/SQLHighlighter.h"

#include "views/common/Colors.h"

#include <QTextDocument>
#include <QTextLayout>

#include <string_view>
#include <unordered_set>

namespace {

// A slice of colouring work after an edit's own lines: well inside one frame.
constexpr qint64 sliceMs = 3;

using WordSet = std::unordered_set<std::string_view>;

const WordSet &keywords()
{
    static const WordSet words{
        "SELECT",   "FROM",    "WHERE",    "JOIN",      "LEFT",          "RIGHT",   "INNER",     "OUTER",
        "FULL",     "CROSS",   "ON",       "AND",       "OR",            "NOT",     "IN",        "EXISTS",
        "LIKE",     "BETWEEN", "IS",       "NULL",      "AS",            "INSERT",  "INTO",      "VALUES",
        "UPDATE",   "SET",     "DELETE",   "CREATE",    "TABLE",         "DROP",    "ALTER",     "ADD",
        "COLUMN",   "INDEX",   "PRIMARY",  "KEY",       "UNIQUE",        "FOREIGN", "REFERENCES", "CONSTRAINT",
        "ORDER",    "BY",      "GROUP",    "HAVING",    "LIMIT",         "OFFSET",  "UNION",     "ALL",
        "DISTINCT", "SHOW",    "DESCRIBE", "DESC",      "ASC",           "EXPLAIN", "USE",       "BEGIN",
        "COMMIT",   "ROLLBACK", "TRANSACTION", "INTEGER", "REAL",        "NUMERIC", "TEXT",      "BLOB",
        "BOOLEAN",  "BOOL",    "DATE",     "DATETIME",  "TIMESTAMP",     "TIME",    "AUTOINCREMENT", "DEFAULT",
        "IF",       "THEN",    "ELSE",     "CASE",      "WHEN",          "END"};
    return words;
}

const WordSet &functions()
{
    static const WordSet words{"COUNT",     "SUM",      "AVG",           "MIN",          "MAX",         "COALESCE",
                               "IFNULL",    "NULLIF",   "CONCAT",        "LENGTH",       "SUBSTRING",   "TRIM",
                               "UPPER",     "LOWER",    "REPLACE",       "NOW",          "CURDATE",     "CURTIME",
                               "DATE_FORMAT", "DATEDIFF", "TIMESTAMPDIFF", "CAST",       "CONVERT",     "IF",
                               "ISNULL",    "ROUND",    "FLOOR",         "CEIL",         "ABS",         "GROUP_CONCAT",
                               "JSON_EXTRACT", "JSON_OBJECT", "JSON_ARRAY"};
    return words;
}

// Letters, marks and digits of any script and the underscore, as a word boundary sees them.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

bool isDigits(QStringView word)
{
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !word.isEmpty();
}

// The end of the run of word characters from `from`, before `limit`.
int wordEnd(const QString &text, int from, int limit)
{
    int end = from;
    while (end < limit && isWordChar(text.at(end)))
        ++end;
    return end;
}

// The end of the number whose digits end at `end`: a point and more digits make one decimal,
// as long as no other word character follows them.
int numberEnd(const QString &text, int end, int limit)
{
    if (end + 1 < limit && text.at(end) == QLatin1Char('.')) {
        const int fraction = wordEnd(text, end + 1, limit);
        if (isDigits(QStringView(text).mid(end + 1, fraction - end - 1)))
            return fraction;
    }
    return end;
}

// The word upper-cased into `buffer` when it is short ASCII, the only form a keyword can have.
std::string_view upperAscii(QStringView word, char (&buffer)[24])
{
    if (word.size() >= qsizetype(sizeof buffer))
        return {};
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return {};
        buffer[i] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return {buffer, std::size_t(word.size())};
}

// The end of a quoted run that began before `from`: the index after its closing `quote`, or -1
// when the line ends first. A doubled quote stands for one quote and goes on; a bracket name
// has no doubling.
int closingQuote(const QString &text, int from, QChar quote, bool doubles)
{
    int i = from;
    while (i < text.size()) {
        const int at = int(text.indexOf(quote, i));
        if (at < 0)
            return -1;
        if (doubles && at + 1 < text.size() && text.at(at + 1) == quote) {
            i = at + 2;
            continue;
        }
        return at + 1;
    }
    return -1;
}

QColor hex(const char *rgb)
{
    return QColor(QLatin1String(rgb));
}

} // namespace

SQLHighlighter::SQLHighlighter(QTextDocument *document, const QPalette &palette)
    : QSyntaxHighlighter(static_cast<QObject *>(document))
{
    m_continue.setSingleShot(true);
    m_continue.setInterval(0);
    connect(&m_continue, &QTimer::timeout, this, &SQLHighlighter::continueColouring);
    for (Role role : {Role::keyword, Role::function, Role::string, Role::number, Role::comment, Role::backtickName})
        m_formats[int(role)].setForeground(colorFor(role, palette));
    // The edit's range is noted before the base class colours it and forgotten after, so the
    // time slice applies only to the lines an edit carries its change of state into.
    connect(document, &QTextDocument::contentsChange, this, &SQLHighlighter::beginEditPass);
    setDocument(document);
    connect(document, &QTextDocument::contentsChange, this, &SQLHighlighter::endEditPass);
}

QColor SQLHighlighter::colorFor(Role role, const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    switch (role) {
    case Role::keyword:
        return dark ? hex("#0A84FF") : hex("#007AFF");
    case Role::function:
        return dark ? hex("#BF5AF2") : hex("#AF52DE");
    case Role::string:
        return dark ? hex("#30D158") : hex("#248A3D");
    case Role::number:
        return dark ? hex("#FF9F0A") : hex("#C93400");
    case Role::comment:
        return withAlpha(palette.color(QPalette::Text), dark ? 0.55 : 0.5);
    case Role::backtickName:
        return dark ? hex("#40C8E0") : hex("#0071A4");
    }
    return palette.color(QPalette::Text);
}

void SQLHighlighter::setPalette(const QPalette &palette)
{
    bool changed = false;
    for (Role role : {Role::keyword, Role::function, Role::string, Role::number, Role::comment, Role::backtickName}) {
        const QColor color = colorFor(role, palette);
        if (m_formats[int(role)].foreground().color() != color) {
            m_formats[int(role)].setForeground(color);
            changed = true;
        }
    }
    if (changed)
        rehighlight();
}

bool SQLHighlighter::isColouringPending() const
{
    return !m_waiting.isEmpty();
}

void SQLHighlighter::beginEditPass(int from, int removed, int added)
{
    // The base class colours every block up to the one holding the edit's end whatever they
    // start in; only the blocks after it are the edit's carry-over.
    const QTextBlock last = document()->findBlock(from + added + (removed > 0 ? 1 : 0));
    m_passEnd = last.isValid() ? last.position() + last.length() : document()->characterCount();
    m_passClock.start();
}

void SQLHighlighter::endEditPass()
{
    m_passClock.invalidate();
}

void SQLHighlighter::continueColouring()
{
    if (m_waiting.isEmpty())
        return;
    // The earliest waiting block first: its colours decide what the later ones start in.
    qsizetype earliest = 0;
    for (qsizetype i = 1; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).position() < m_waiting.at(earliest).position())
            earliest = i;
    }
    const QTextBlock block = m_waiting.takeAt(earliest).block();
    if (!block.isValid())
        return continueColouring();
    m_passEnd = block.position() + block.length();
    m_passClock.start();
    rehighlightBlock(block);
    m_passClock.invalidate();
    if (!m_waiting.isEmpty())
        m_continue.start();
}

void SQLHighlighter::keepBlockAsItWas()
{
    const QTextBlock block = currentBlock();
    if (const QTextLayout *layout = block.layout()) {
        const QList<QTextLayout::FormatRange> formats = layout->formats();
        for (const QTextLayout::FormatRange &range : formats)
            setFormat(range.start, range.length, range.format);
    }
    // An unchanged state ends the base class's pass here; the block is done in the next slice.
    setCurrentBlockState(currentBlockState());
    for (const QTextCursor &waiting : std::as_const(m_waiting)) {
        if (waiting.position() == block.position())
            return;
    }
    QTextCursor mark(document());
    mark.setPosition(block.position());
    m_waiting.append(mark);
    m_continue.start();
}

void SQLHighlighter::highlightBlock(const QString &text)
{
    if (m_passClock.isValid() && currentBlock().position() >= m_passEnd && m_passClock.elapsed() >= sliceMs) {
        keepBlockAsItWas();
        return;
    }
    int state = previousBlockState();
    if (state < code || state > inBracketName)
        state = code;
    const int length = int(text.size());
    int i = 0;
    // Where the open string, comment or name began, and where its closing mark may start: a
    // run carried over from the previous line began before this one.
    int segmentStart = 0;
    int searchFrom = 0;
    while (i < length) {
        if (state == code) {
            i = colourCode(text, i, state);
            segmentStart = i;
            searchFrom = i + (state == inBlockComment ? 2 : 1);
            continue;
        }
        int end = -1;
        switch (state) {
        case inString:
            end = closingQuote(text, searchFrom, QLatin1Char('\''), true);
            colourSegment(text, segmentStart, end < 0 ? length : end, Role::string);
            break;
        case inBlockComment: {
            const int close = int(text.indexOf(QLatin1String("*/"), searchFrom));
            end = close < 0 ? -1 : close + 2;
            colourSegment(text, segmentStart, end < 0 ? length : end, Role::comment);
            break;
        }
        case inBacktickName:
            end = closingQuote(text, searchFrom, QLatin1Char('`'), true);
            setFormat(segmentStart, (end < 0 ? length : end) - segmentStart, m_formats[int(Role::backtickName)]);
            break;
        case inDoubleQuotedName:
            // A name, not a string: left in the text colour, and its quotes hide nothing else.
            end = closingQuote(text, searchFrom, QLatin1Char('"'), true);
            break;
        case inBracketName:
            end = closingQuote(text, searchFrom, QLatin1Char(']'), false);
            break;
        default:
            break;
        }
        i = end < 0 ? length : end;
        if (end >= 0)
            state = code;
    }
    setCurrentBlockState(state);
}

// Colours code from `from` up to the opening mark of a string, comment or quoted name, whose
// index it returns with `state` set to what the mark opens; or to the end of the line.
int SQLHighlighter::colourCode(const QString &text, int from, int &state)
{
    const int length = int(text.size());
    int i = from;
    char buffer[24];
    while (i < length) {
        const QChar c = text.at(i);
        if (isWordChar(c)) {
            const int end = wordEnd(text, i, length);
            const QStringView word = QStringView(text).mid(i, end - i);
            if (isDigits(word)) {
                const int number = numberEnd(text, end, length);
                setFormat(i, number - i, m_formats[int(Role::number)]);
                i = number;
                continue;
            }
            const std::string_view upper = upperAscii(word, buffer);
            if (!upper.empty()) {
                bool isFunction = false;
                if (functions().count(upper)) {
                    int next = end;
                    while (next < length && text.at(next).isSpace())
                        ++next;
                    isFunction = next < length && text.at(next) == QLatin1Char('(');
                }
                if (isFunction)
                    setFormat(i, end - i, m_formats[int(Role::function)]);
                else if (keywords().count(upper))
                    setFormat(i, end - i, m_formats[int(Role::keyword)]);
            }
            i = end;
            continue;
        }
        const QChar next = i + 1 < length ? text.at(i + 1) : QChar();
        switch (c.unicode()) {
        case '\'':
            state = inString;
            return i;
        case '`':
            state = inBacktickName;
            return i;
        case '"':
            state = inDoubleQuotedName;
            return i;
        case '[':
            state = inBracketName;
            return i;
        case '-':
            if (next == QLatin1Char('-')) {
                colourSegment(text, i, length, Role::comment);
                return length;
            }
            break;
        case '/':
            if (next == QLatin1Char('*')) {
                state = inBlockComment;
                return i;
            }
            break;
        default:
            break;
        }
        ++i;
    }
    return length;
}

// A string or comment from `from` to `to`, with what shows through it: numbers inside a string,
// backticked names inside either.
void SQLHighlighter::colourSegment(const QString &text, int from, int to, Role role)
{
    if (to <= from)
        return;
    setFormat(from, to - from, m_formats[int(role)]);
    if (role == Role::string)
        colourNumbers(text, from, to);
    colourBacktickPairs(text, from, to);
}

void SQLHighlighter::colourNumbers(const QString &text, int from, int to)
{
    int i = from;
    while (i < to) {
        if (!isWordChar(text.at(i))) {
            ++i;
            continue;
        }
        int end = wordEnd(text, i, to);
        if (isDigits(QStringView(text).mid(i, end - i))) {
            end = numberEnd(text, end, to);
            setFormat(i, end - i, m_formats[int(Role::number)]);
        }
        i = end;
    }
}

// Inside a string or comment a backticked name shows too, but its backticks open nothing: a
// pair counts only within the same run of text.
void SQLHighlighter::colourBacktickPairs(const QString &text, int from, int to)
{
    int open = int(text.indexOf(QLatin1Char('`'), from));
    while (open >= 0 && open < to) {
        const int close = int(text.indexOf(QLatin1Char('`'), open + 1));
        if (close < 0 || close >= to)
            return;
        if (close == open + 1) {
            open = close;
            continue;
        }
        setFormat(open, close - open + 1, m_formats[int(Role::backtickName)]);
        open = int(text.indexOf(QLatin1Char('`'), close + 1));
    }
}
