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
class NgramTable;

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

// An open-addressing map of keys (never 0) to values, grown as keys come, each key beside its
// value so that a look-up is one cache line. Remembers the slots it uses, so that emptying it
// costs what it held, not its capacity: one map serves file after file.
template <typename Value>
class NgramMap {
public:
    Value& operator[](NgramKey key)
    {
        if ((m_used.size() + 1) * 4 > m_slots.size() * 3) {
            grow();
        }
        std::size_t slot = slotOf(key);
        while (m_slots[slot].key != key) {
            if (m_slots[slot].key == 0) {
                m_slots[slot].key = key;
                m_used.push_back(static_cast<std::uint32_t>(slot));
                break;
            }
            slot = (slot + 1) & m_mask;
        }
        return m_slots[slot].value;
    }
    const Value* find(NgramKey key) const
    {
        if (m_slots.empty()) {
            return nullptr;
        }
        for (std::size_t slot = slotOf(key); m_slots[slot].key != 0; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].key == key) {
                return &m_slots[slot].value;
            }
        }
        return nullptr;
    }
    // Readies the slot of `key` in the cache, for a look-up a little later.
    void prefetch(NgramKey key) const
    {
        if (!m_slots.empty()) {
            __builtin_prefetch(&m_slots[slotOf(key)]);
        }
    }
    // The key of the i-th key that came.
    NgramKey keyAt(std::size_t i) const { return m_slots[m_used[i]].key; }
    std::size_t size() const { return m_used.size(); }
    // Calls visit(key, value) for every key, in the order they came.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const std::uint32_t slot : m_used) {
            visit(m_slots[slot].key, m_slots[slot].value);
        }
    }
    void clear()
    {
        for (const std::uint32_t slot : m_used) {
            m_slots[slot] = Slot{};
        }
        m_used.clear();
    }
    // Lets go of the memory of an empty map grown large (by one big file), so that it is not held
    // for the files after it.
    void shrink()
    {
        if (m_used.empty() && m_slots.size() > kKeptSlots) {
            std::vector<Slot>().swap(m_slots);
            std::vector<std::uint32_t>().swap(m_used);
            m_mask = 0;
            m_shift = 64;
        }
    }

private:
    static constexpr std::size_t kKeptSlots = std::size_t{1} << 18;
    struct Slot {
        NgramKey key = 0;
        Value value{};
    };

    std::size_t slotOf(NgramKey key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }
    void grow()
    {
        const std::size_t capacity = m_slots.empty() ? 1024 : m_slots.size() * 2;
        std::vector<Slot> grown(capacity);  // (not `slots`: Qt's moc takes that word)
        std::vector<std::uint32_t> used;
        used.reserve(m_used.size() * 2);
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) {
            --m_shift;
        }
        for (const std::uint32_t old : m_used) {
            std::size_t slot = slotOf(m_slots[old].key);
            while (grown[slot].key != 0) {
                slot = (slot + 1) & m_mask;
            }
            grown[slot] = m_slots[old];
            used.push_back(static_cast<std::uint32_t>(slot));
        }
        m_slots = std::move(grown);
        m_used = std::move(used);
    }

    std::vector<Slot> m_slots;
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
    // Adds the counts to `table` as one file's, and forgets them here: what a survey does with
    // each file, without the sorted copy.
    void AddTo(NgramTable& table);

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
    // Adds one file's counts. No total can pass the 64-bit range: the counts of a run are no
    // more than the bytes it read, and a run stops before their sum would.
    void AddFile(const NgramCounts& counts);
    void AddFile(const NgramMap<std::int64_t>& counts);
    // Adds a total as a saved survey keeps it, and another table's totals (of other files).
    void AddTotal(NgramKey key, const NgramTotal& total);
    void Add(const NgramTable& other);
    const NgramTotal* find(NgramKey key) const { return m_totals.find(key); }
    std::size_t size() const { return m_totals.size(); }
    // Every n-gram with its totals, by key ascending.
    std::vector<std::pair<NgramKey, NgramTotal>> sorted() const;

private:
    int m_length = 0;
    NgramMap<NgramTotal> m_totals;
};

}  // namespace kazoemi
