// SPDX-License-Identifier: MIT
#pragma once
// Counting character n-grams: every run of two or three characters within a line, a voiced pair
// being one character. A line end, a broken sequence, a control code (the tab too) or a byte no
// character is made of ends a run; a character CP932 cannot hold is a member like any other.
//
// An n-gram is one 64-bit key: its members, first member highest, 21 bits each, a CP932
// character by its catalogue code (a single byte, the pseudo code of a voiced pair, a double-byte
// code) and a character CP932 cannot hold as 0x10000 plus its code point. The key is the same in
// every run, so a saved survey keeps it as it is and a merge adds keys without translating them.
//
// A file's n-grams are counted in a hash map of its own, so memory follows the distinct n-grams of
// the file, never its size; the survey's totals are a map of the same keys (NgramTable).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/inputencoding.h"

namespace kazoemi {

class CharDecoder;

using NgramKey = std::uint64_t;
inline constexpr unsigned kNgramMemberBits = 21;
inline constexpr std::uint32_t kNgramOutsideBase = 0x10000;
// The lengths a survey counts (0: none).
inline constexpr int kMinNgram = 2;
inline constexpr int kMaxNgram = 3;

// The member a character packed as the walk hands it over (PackedChar) is in an n-gram, or 0 when
// it ends the run.
std::uint32_t NgramMember(std::uint32_t packedChar);
// The members of `key`, first first; nothing when `key` is no key of `length` members.
std::optional<std::vector<std::uint32_t>> NgramMembers(NgramKey key, int length);
NgramKey NgramKeyOf(const std::vector<std::uint32_t>& members);

// One file's n-grams by key, ascending, each with its count (at least 1).
using NgramCounts = std::vector<std::pair<NgramKey, std::int64_t>>;
// Adds `other` (the counts of another part of the same file) to `into`.
void AddNgramCounts(NgramCounts& into, const NgramCounts& other);

// An open-addressing map of keys (never 0) to values, grown as keys come. Remembers the slots it
// uses, so that emptying it costs what it held, not its capacity: one map serves file after file.
template <typename Value>
class NgramMap {
public:
    Value& operator[](NgramKey key)
    {
        if ((m_used.size() + 1) * 4 > m_keys.size() * 3) {
            grow();
        }
        std::size_t slot = slotOf(key);
        while (m_keys[slot] != key) {
            if (m_keys[slot] == 0) {
                m_keys[slot] = key;
                m_used.push_back(static_cast<std::uint32_t>(slot));
                break;
            }
            slot = (slot + 1) & m_mask;
        }
        return m_values[slot];
    }
    const Value* find(NgramKey key) const
    {
        if (m_keys.empty()) {
            return nullptr;
        }
        for (std::size_t slot = slotOf(key); m_keys[slot] != 0; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key) {
                return &m_values[slot];
            }
        }
        return nullptr;
    }
    std::size_t size() const { return m_used.size(); }
    // Calls visit(key, value) for every key, in the order they came.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const std::uint32_t slot : m_used) {
            visit(m_keys[slot], m_values[slot]);
        }
    }
    void clear()
    {
        for (const std::uint32_t slot : m_used) {
            m_keys[slot] = 0;
            m_values[slot] = Value{};
        }
        m_used.clear();
    }

private:
    std::size_t slotOf(NgramKey key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }
    void grow()
    {
        const std::size_t capacity = m_keys.empty() ? 1024 : m_keys.size() * 2;
        std::vector<NgramKey> keys(capacity, 0);
        std::vector<Value> values(capacity);
        std::vector<std::uint32_t> used;
        used.reserve(m_used.size() * 2);
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) {
            --m_shift;
        }
        for (const std::uint32_t old : m_used) {
            std::size_t slot = slotOf(m_keys[old]);
            while (keys[slot] != 0) {
                slot = (slot + 1) & m_mask;
            }
            keys[slot] = m_keys[old];
            values[slot] = m_values[old];
            used.push_back(static_cast<std::uint32_t>(slot));
        }
        m_keys = std::move(keys);
        m_values = std::move(values);
        m_used = std::move(used);
    }

    std::vector<NgramKey> m_keys;
    std::vector<Value> m_values;
    std::vector<std::uint32_t> m_used;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
};

// Counts the n-grams of one file, or of one part of it, from its bytes as the scan reads them.
// With the automatic choice the encoding may be known only some way into the file: until then
// the bytes of plain 7-bit text (which every candidate reads alike, one character a byte) are
// counted as they come, and those from the first other byte on are held until Settle says how
// they read.
class NgramCounter {
public:
    NgramCounter();
    ~NgramCounter();
    NgramCounter(const NgramCounter&) = delete;
    NgramCounter& operator=(const NgramCounter&) = delete;

    // The length counted (2 or 3), or 0: nothing is counted, and every call costs nothing.
    void SetLength(int length) { m_length = length; }
    int length() const { return m_length; }
    bool on() const { return m_length != 0; }

    // Starts a file read in `mode`: Sjis (Shift_JIS mode, known from the start), or Auto or a
    // named encoding, which a byte-order mark may overrule: known once Settle says so.
    void Begin(InputEncoding mode);
    // Starts a part of a file in `encoding` that begins just after a line feed (ISO-2022-JP in
    // `isoState`): no byte-order mark, nothing carried over.
    void BeginPart(InputEncoding encoding, std::uint32_t isoState);
    void Feed(const unsigned char* p, std::size_t n);
    // The encoding is known now: what was held is counted.
    void Settle(InputEncoding encoding);
    bool settled() const { return m_decoder != nullptr; }
    // The end of the file or part, read in `encoding` (what a file not settled before was read in).
    void End(InputEncoding encoding);
    // Moves the counts into `counts` (replacing what it held) and forgets them here.
    void TakeCounts(NgramCounts& counts);

private:
    void startDecoder(InputEncoding encoding, std::uint32_t isoState);
    void decode(const unsigned char* p, const unsigned char* end);
    void count(const std::uint32_t* c, const std::uint32_t* end);

    int m_length = 0;
    std::unique_ptr<CharDecoder> m_decoder;
    bool m_fileStart = false;
    bool m_plainAhead = true;  // plain 7-bit text is counted before the encoding is known  // nothing decoded yet of a file (not a part): a byte-order mark may come
    std::vector<unsigned char> m_held;
    std::vector<std::uint32_t> m_batch;  // PackedChar
    NgramKey m_window = 0;
    int m_run = 0;  // members in the window
    NgramMap<std::int64_t> m_counts;
};

// An n-gram's totals over a survey.
struct NgramTotal {
    std::int64_t count = 0;
    std::int64_t docs = 0;  // processed files it occurs in
};

// The n-grams of a survey: each file's counts added, one document a file.
class NgramTable {
public:
    void Reset(int length)
    {
        m_length = length;
        m_totals.clear();
    }
    int length() const { return m_length; }
    // Adds one file's counts; throws CountOverflowError (before adding anything) when a total
    // would pass the 64-bit range.
    void AddFile(const NgramCounts& counts);
    // Adds a total as a saved survey keeps it.
    void AddTotal(NgramKey key, const NgramTotal& total);
    const NgramTotal* find(NgramKey key) const { return m_totals.find(key); }
    std::size_t size() const { return m_totals.size(); }
    // Every n-gram with its totals, by key ascending.
    std::vector<std::pair<NgramKey, NgramTotal>> sorted() const;

private:
    int m_length = 0;
    NgramMap<NgramTotal> m_totals;
};

}  // namespace kazoemi
