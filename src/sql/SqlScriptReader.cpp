/*
 * Finds statement ends in a byte stream and hands out everything up to the last one in the buffer.
 * next() alternates between scan(), which lexes the bytes not seen yet, and fill(), which drops
 * handed-out bytes and reads another chunk. The lexer turns bytes into tokens and feed() runs them
 * through the transition table. Lexer mode, current word and table state are members, so a token
 * or statement cut by a chunk's end simply goes on in the next chunk.
 */
#include "sql/SqlScriptReader.h"

#include <QIODevice>

#include <cstring>

namespace {

// sqlite3_complete()'s transitions. States: 0 invalid, 1 start, 2 normal, 3 explain,
// 4 create, 5 trigger, 6 semicolon inside a trigger, 7 end inside a trigger. A statement is
// complete when a semicolon brings the state to 1.
constexpr quint8 transitions[8][8] = {
    /*             semi space other explain create temp trigger end */
    /* invalid */ {1, 0, 2, 3, 4, 2, 2, 2},
    /* start   */ {1, 1, 2, 3, 4, 2, 2, 2},
    /* normal  */ {1, 2, 2, 2, 2, 2, 2, 2},
    /* explain */ {1, 3, 3, 2, 4, 2, 2, 2},
    /* create  */ {1, 4, 2, 2, 2, 4, 5, 2},
    /* trigger */ {6, 5, 5, 5, 5, 5, 5, 5},
    /* semi    */ {6, 6, 5, 5, 5, 5, 5, 7},
    /* end     */ {1, 7, 5, 5, 5, 5, 5, 5},
};

// The engine's identifier characters: letters, digits, "_", "$" and every byte of a
// multi-byte UTF-8 character.
bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || c >= 0x80;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

// A chunk size below 1 becomes 1, because a read of zero bytes would pass for the end of the
// script.
SqlScriptReader::SqlScriptReader(QIODevice &device, qsizetype chunkSize)
    : m_device(device), m_chunkSize(chunkSize > 0 ? chunkSize : 1)
{
}

bool SqlScriptReader::next(QByteArrayView &run)
{
    // The byte under the NUL belongs to the next run, so it must be back before the buffer is
    // moved or handed out again.
    restoreHandedRun();
    for (;;) {
        scan();
        qsizetype end = -1;
        // With "SELECT 1;SELECT 2;SEL" in the buffer the boundary is 18: both statements go out as
        // one run and "SEL" waits for more bytes. Only at the end of the device does an unfinished
        // rest go out too.
        if (m_boundary > m_start)
            end = m_boundary;
        else if (m_atEnd && m_start < m_buffer.size())
            end = m_buffer.size();
        if (end >= 0) {
            char *data = m_buffer.data();
            m_savedAt = end;
            m_saved = data[end]; // data()[size()] is the array's own terminator
            data[end] = '\0';
            run = QByteArrayView(data + m_start, end - m_start);
            return true;
        }
        // After a read that finds the end, the loop goes round once more to hand out the rest. A
        // read error stops at once and keeps the rest back.
        if (m_atEnd || !fill())
            return false;
    }
}

void SqlScriptReader::restoreHandedRun()
{
    // A negative position means that no run is out, as on the first call.
    if (m_savedAt < 0)
        return;
    m_buffer.data()[m_savedAt] = m_saved;
    m_start = m_savedAt;
    m_savedAt = -1;
}

bool SqlScriptReader::fill()
{
    // Drop what was handed out; only the open statement moves to the front.
    if (m_start > 0) {
        // In the 21-byte example with 18 handed out, 3 bytes move to the front and m_scan goes
        // from 21 to 3. They are therefore not lexed twice, which would feed their tokens to the
        // table again.
        const qsizetype rest = m_buffer.size() - m_start;
        std::memmove(m_buffer.data(), m_buffer.constData() + m_start, size_t(rest));
        m_buffer.resize(rest);
        m_consumedBase += m_start;
        m_scan -= m_start;
        m_boundary = m_boundary > m_start ? m_boundary - m_start : 0;
        m_start = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + m_chunkSize);
    const qint64 read = m_device.read(m_buffer.data() + old, m_chunkSize);
    if (read < 0) {
        // The room made for the chunk is taken back, so the buffer holds only bytes really read.
        m_buffer.resize(old);
        m_error = m_device.errorString();
        return false;
    }
    m_buffer.resize(old + qsizetype(read));
    // Only an empty read marks the end; a short one just adds fewer bytes.
    if (read == 0)
        m_atEnd = true;
    return true;
}

SqlScriptReader::Token SqlScriptReader::wordToken() const
{
    const auto is = [this](const char *keyword) {
        const int length = int(std::strlen(keyword));
        // m_wordLength counts the bytes beyond the ten that m_word keeps, so a longer word fails
        // here and never matches by its beginning.
        if (m_wordLength != length)
            return false;
        for (int i = 0; i < length; ++i) {
            char c = m_word[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != keyword[i])
                return false;
        }
        return true;
    };
    if (is("create"))
        return createWord;
    if (is("trigger"))
        return triggerWord;
    if (is("temp") || is("temporary"))
        return tempWord;
    if (is("end"))
        return endWord;
    if (is("explain"))
        return explainWord;
    return other;
}

void SqlScriptReader::feed(Token token, qsizetype at)
{
    // In a CREATE TRIGGER the state goes 4, then 5; a ";" in the body makes it 6, END makes it 7,
    // and the next ";" brings 1. Only that last one moves the boundary, to just after itself.
    m_state = transitions[m_state][token];
    if (token == semi && m_state == 1)
        m_boundary = at + 1;
}

void SqlScriptReader::scan()
{
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype i = m_scan;
    while (i < size) {
        const char c = data[i];
        switch (m_lexer) {
        case Lexer::normal:
            if (c == ';') {
                feed(semi, i);
            } else if (isSpace(c)) {
                feed(space, i);
            } else if (c == '/') {
                // A slash or dash means nothing until the next byte, which may lie in the next
                // chunk, so it is remembered as a lexer mode.
                m_lexer = Lexer::slash;
            } else if (c == '-') {
                m_lexer = Lexer::dash;
            } else if (c == '[') {
                m_lexer = Lexer::bracket;
            } else if (c == '\'' || c == '"' || c == '`') {
                m_lexer = Lexer::quote;
                m_quote = c;
            } else if (isWordByte(static_cast<unsigned char>(c))) {
                m_lexer = Lexer::word;
                m_word[0] = c;
                m_wordLength = 1;
            } else {
                feed(other, i);
            }
            ++i;
            break;
        case Lexer::slash:
            m_lexer = Lexer::normal;
            if (c == '*') {
                m_lexer = Lexer::blockComment;
                ++i;
            } else {
                feed(other, i - 1); // the slash alone; c is read again
            }
            break;
        case Lexer::dash:
            m_lexer = Lexer::normal;
            if (c == '-') {
                m_lexer = Lexer::lineComment;
                ++i;
            } else {
                feed(other, i - 1);
            }
            break;
        case Lexer::blockComment: {
            const auto *star = static_cast<const char *>(std::memchr(data + i, '*', size_t(size - i)));
            if (!star) {
                i = size;
            } else {
                i = star - data + 1;
                m_lexer = Lexer::blockCommentStar;
            }
            break;
        }
        case Lexer::blockCommentStar:
            if (c == '/') {
                m_lexer = Lexer::normal;
                // A whole comment counts as one white space and so cannot separate CREATE from
                // TRIGGER for the table.
                feed(space, i);
            } else if (c != '*') {
                m_lexer = Lexer::blockComment;
            }
            ++i;
            break;
        case Lexer::lineComment: {
            const auto *newline = static_cast<const char *>(std::memchr(data + i, '\n', size_t(size - i)));
            if (!newline) {
                i = size;
            } else {
                i = newline - data;
                m_lexer = Lexer::normal;
                feed(space, i);
                ++i;
            }
            break;
        }
        case Lexer::bracket:
        case Lexer::quote: {
            const char close = m_lexer == Lexer::bracket ? ']' : m_quote;
            const auto *found = static_cast<const char *>(std::memchr(data + i, close, size_t(size - i)));
            if (!found) {
                i = size;
            } else {
                i = found - data;
                m_lexer = Lexer::normal;
                // A doubled quote, as in 'it''s', closes here and opens again at the next byte.
                // That gives two `other` tokens, and the second leaves the state where the first
                // put it.
                feed(other, i);
                ++i;
            }
            break;
        }
        case Lexer::word:
            if (isWordByte(static_cast<unsigned char>(c))) {
                // Bytes beyond the array are counted but not stored; the longest keyword,
                // temporary, has nine.
                if (m_wordLength < int(sizeof m_word))
                    m_word[m_wordLength] = c;
                ++m_wordLength;
                ++i;
            } else {
                m_lexer = Lexer::normal;
                // The word is fed before the byte that ended it, so in "END;" the table sees END
                // and then the semicolon.
                feed(wordToken(), i - 1); // c is read again
            }
            break;
        }
    }
    m_scan = i;
}
