#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Reads a UTF-8 SQL script from a device in chunks and hands it out as runs of complete
// statements, each run followed by a NUL so the engine can prepare it statement by statement
// (with prepare tails) without copying it. A statement is complete where the engine's own
// sqlite3_complete() says so: at a semicolon outside quotes, brackets and comments, and for
// CREATE TRIGGER only at the semicolon after the body's END. Only the statement still open at
// the end of a chunk is carried over, so memory stays near one chunk whatever the script's size.
class SqlScriptReader {
public:
    explicit SqlScriptReader(QIODevice &device, qsizetype chunkSize = qsizetype(1) << 20);

    // The next run, valid until the following call. Text after the last complete statement
    // comes as the final run. False at the end of the script or on a read error.
    bool next(QByteArrayView &run);

    // Bytes of the device handed out so far, the current run included.
    qint64 consumedBytes() const { return m_consumedBase + (m_savedAt >= 0 ? m_savedAt : m_start); }

    bool hasReadError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    enum class Lexer : quint8 { normal, slash, dash, blockComment, blockCommentStar, lineComment, bracket, quote, word };
    enum Token : quint8 { semi, space, other, explainWord, createWord, tempWord, triggerWord, endWord };

    void restoreHandedRun();
    bool fill();
    void scan();
    void feed(Token token, qsizetype at);
    Token wordToken() const;

    QIODevice &m_device;
    qsizetype m_chunkSize;
    QByteArray m_buffer;
    qint64 m_consumedBase = 0; // device bytes dropped from the front of the buffer
    qsizetype m_start = 0;     // first byte not handed out yet
    qsizetype m_scan = 0;      // next byte for the lexer
    qsizetype m_boundary = 0;  // end of the last complete statement seen
    qsizetype m_savedAt = -1;  // end of the run handed out, where a NUL stands in for m_saved
    char m_saved = 0;
    bool m_atEnd = false;
    QString m_error;

    Lexer m_lexer = Lexer::normal;
    char m_quote = 0;
    quint8 m_state = 0; // sqlite3_complete's state
    char m_word[10] = {};
    int m_wordLength = 0;
};
