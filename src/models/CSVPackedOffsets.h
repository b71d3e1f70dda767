#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

// A non-decreasing sequence of offsets in little memory, for indexes over files of hundreds of
// millions of records. Values lie in blocks of 64: a block keeps its first value in full and
// every value as its distance from that one, in as few bytes as the block's spread needs (none
// when all its values are equal). A block over a few short records takes a byte a value; only
// a block spanning more than 4 GiB needs more than four. Reading a value costs one look-up
// and one load.
//
// Values are appended in order; finish() makes them readable. Copies share the storage.
class CSVPackedOffsets {
public:
    // Bytes beyond the last stored value that stay readable, so that a load is one 8-byte read.
    static constexpr qsizetype loadPadding = 7;

    qsizetype size() const { return m_size; }

    qsizetype at(qsizetype index) const
    {
        const Block &block = m_blocks[index >> blockShift];
        const int width = int(block.entries & widthMask);
        if (width == 0)
            return block.base;
        const qsizetype at = (block.entries >> widthBits) + (index & (blockSize - 1)) * width;
        return block.base + qsizetype(load(m_entries.constData() + at, width));
    }

    void append(qsizetype value)
    {
        Q_ASSERT(m_pending.isEmpty() || value >= m_pending.constLast());
        m_pending.append(value);
        ++m_size;
        if (m_pending.size() == blockSize)
            flush();
    }

    void finish()
    {
        flush();
        m_pending = {};
        if (!m_entries.isEmpty())
            m_entries.append(loadPadding, '\0');
    }

    // Bytes that hold every value below `spread`.
    static int widthFor(quint64 spread) { return int((std::bit_width(spread) + 7) / 8); }

    static void store(QByteArray &out, quint64 value, int width)
    {
        const quint64 little = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&little), width);
    }

    // The value of `width` bytes at `data`; the 8 bytes from `data` on must be readable.
    static quint64 load(const char *data, int width)
    {
        quint64 little;
        std::memcpy(&little, data, sizeof little);
        const quint64 value = qFromLittleEndian(little);
        return width >= 8 ? value : value & ((quint64(1) << (8 * width)) - 1);
    }

    friend bool operator==(const CSVPackedOffsets &a, const CSVPackedOffsets &b)
    {
        // std::ranges::equal: QList's == hands memcmp a null pointer for some empty lists.
        return a.m_size == b.m_size && std::ranges::equal(a.m_blocks, b.m_blocks) && a.m_entries == b.m_entries;
    }

private:
    static constexpr int blockShift = 6;
    static constexpr qsizetype blockSize = qsizetype(1) << blockShift;
    static constexpr int widthBits = 4;
    static constexpr qsizetype widthMask = (qsizetype(1) << widthBits) - 1;

    struct Block {
        qsizetype base;
        qsizetype entries; // byte offset of the block's values in m_entries, shifted; width below
        friend bool operator==(const Block &, const Block &) = default;
    };

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        const qsizetype base = m_pending.constFirst();
        const int width = widthFor(quint64(m_pending.constLast() - base));
        m_blocks.append(Block{base, (m_entries.size() << widthBits) | width});
        if (width > 0) {
            for (qsizetype value : std::as_const(m_pending))
                store(m_entries, quint64(value - base), width);
        }
        m_pending.clear();
    }

    QList<Block> m_blocks;
    QByteArray m_entries;
    QList<qsizetype> m_pending; // the unfinished block while appending
    qsizetype m_size = 0;
};
