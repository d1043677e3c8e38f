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
// A survey's run counts each file's n-grams straight into its thread's totals (NgramTable), a file
// counting there once it is through; the parts of a file cut in parts count into one map for the
// file (SharedNgramCounts); otherwise a file's are counted in a map of their own. Memory follows
// the distinct n-grams, never the size of the text.
#include <cstddef>
#include <cstdint>
#include <array>
#include <bit>
#include <memory>
#include <mutex>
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
        reserveMore(1);
        return roomy(key);
    }
    // Makes room for `more` keys, so that so many look-ups through roomy() or bump() need no
    // growing.
    void reserveMore(std::size_t more)
    {
        while (m_size + more > room()) {
            grow();
        }
    }
    // operator[] once reserveMore has made room for the key.
    Value& roomy(NgramKey key)
    {
        std::size_t slot = slotOf(key);
        while (m_slots[slot].key != key) {
            if (m_slots[slot].key == 0) {
                m_slots[slot].key = key;
                m_used[m_size++] = static_cast<std::uint32_t>(slot);
                break;
            }
            slot = (slot + 1) & m_mask;
        }
        return m_slots[slot].value;
    }
    // Adds `n` to the value of `key`, once reserveMore has made room for it. A key met again and
    // a new one take the same path, so that which of the two it is costs no mispredicted branch:
    // in varied text either comes as often as the other.
    void bump(NgramKey key, Value n)
    {
        std::size_t slot = slotOf(key);
        for (;;) {
            Slot& s = m_slots[slot];
            const NgramKey held = s.key;
            if (held == key || held == 0) {
                s.key = key;
                s.value += n;
                m_used[m_size] = static_cast<std::uint32_t>(slot);
                m_size += held == 0 ? 1 : 0;
                return;
            }
            slot = (slot + 1) & m_mask;
        }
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
    std::size_t size() const { return m_size; }
    // Calls visit(key, value) for every key, in the order they came.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (std::size_t i = 0; i < m_size; ++i) {
            const Slot& s = m_slots[m_used[i]];
            visit(s.key, s.value);
        }
    }
    void clear()
    {
        for (std::size_t i = 0; i < m_size; ++i) {
            m_slots[m_used[i]] = Slot{};
        }
        m_size = 0;
    }
    // Becomes a map of the keys of `other`, each with convert(its value), in the same slots: no
    // key is looked up again. (This map is emptied first.)
    template <typename Other, typename Convert>
    void assignFrom(const NgramMap<Other>& other, Convert convert)
    {
        m_slots.assign(other.m_slots.size(), Slot{});
        m_used = other.m_used;
        m_size = other.m_size;
        m_mask = other.m_mask;
        m_shift = other.m_shift;
        for (std::size_t i = 0; i < m_size; ++i) {
            const auto& from = other.m_slots[m_used[i]];
            m_slots[m_used[i]] = Slot{from.key, convert(from.value)};
        }
    }
    // Lets go of the memory of an empty map grown large (by one big file), so that it is not held
    // for the files after it.
    void shrink()
    {
        if (m_size == 0 && m_slots.size() > kKeptSlots) {
            std::vector<Slot>().swap(m_slots);
            std::vector<std::uint32_t>().swap(m_used);
            m_mask = 0;
            m_shift = 64;
        }
    }

private:
    template <typename>
    friend class NgramMap;
    static constexpr std::size_t kKeptSlots = std::size_t{1} << 18;
    // A slot of 16 or 32 bytes never straddles two cache lines.
    static constexpr std::size_t kSlotBytes = sizeof(NgramKey) + sizeof(Value);
    struct alignas(std::has_single_bit(kSlotBytes) ? kSlotBytes : alignof(NgramKey)) Slot {
        NgramKey key = 0;
        Value value{};
    };

    // The keys the slots hold at most: some stay empty, so that a look-up meets few others' keys.
    // (bump() writes one past the last key held.)
    std::size_t room() const { return m_used.empty() ? 0 : m_used.size() - 1; }
    std::size_t slotOf(NgramKey key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }
    void grow()
    {
        const std::size_t capacity = m_slots.empty() ? 1024 : m_slots.size() * 2;
        std::vector<Slot> grown(capacity);  // (not `slots`: Qt's moc takes that word)
        std::vector<std::uint32_t> used(capacity / 8 * 5 + 1);
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) {
            --m_shift;
        }
        for (std::size_t i = 0; i < m_size; ++i) {
            const Slot& old = m_slots[m_used[i]];
            std::size_t slot = slotOf(old.key);
            while (grown[slot].key != 0) {
                slot = (slot + 1) & m_mask;
            }
            grown[slot] = old;
            used[i] = static_cast<std::uint32_t>(slot);
        }
        m_slots = std::move(grown);
        m_used = std::move(used);
    }

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_used;  // the slots held, in the order their keys came
    std::size_t m_size = 0;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
};

// The n-grams of one file counted in parts at once, each part on a thread of its own: one map
// for the whole file, so that memory follows the file's distinct n-grams once, not once a part.
// It is in shards, each with a lock of its own, so that the parts seldom wait for each other.
class SharedNgramCounts {
public:
    static constexpr unsigned kShardBits = 6;
    static constexpr std::size_t kShards = std::size_t{1} << kShardBits;

    // The shard of `key`, from other bits of it than a shard's map uses for its slot.
    static std::size_t ShardOf(NgramKey key)
    {
        return static_cast<std::size_t>((key * 0xC2B2AE3D27D4EB4Full) >> (64 - kShardBits));
    }
    // Adds the counts of `n` keys, every one of shard `shard`.
    void Add(std::size_t shard, const std::pair<NgramKey, std::int64_t>* counts, std::size_t n);
    // Adds counts of any shards.
    void Add(const NgramMap<std::int64_t>& counts);
    // Forgets the counts, and lets go of their memory.
    void Clear();
    std::size_t size() const;
    // What the parts counted, by key ascending (once they are done).
    void TakeCounts(NgramCounts& counts);
    // Calls visit(map) for the map of each shard (once the parts are done).
    template <typename Visit>
    void forEachShard(Visit visit) const
    {
        for (const Shard& shard : m_shards) {
            visit(shard.counts);
        }
    }

private:
    struct Shard {
        std::mutex lock;
        NgramMap<std::int64_t> counts;
    };
    std::array<Shard, kShards> m_shards;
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
    // From now on the counts go to `shared`, those held so far too; nullptr: to this counter again.
    // End() hands the last of them over.
    void ShareInto(SharedNgramCounts* shared);
    // From now on the counts of each file go straight into `table` (see NgramTable::BeginFile),
    // and AddTo(table) ends the file; nullptr: they are held here.
    void CountInto(NgramTable* table) { m_direct = table; }
    // Moves the counts into `counts` (replacing what it held) and forgets them here.
    void TakeCounts(NgramCounts& counts);
    // Adds the counts to `table` as one file's, and forgets them here: what a survey does with
    // each file, without the sorted copy.
    void AddTo(NgramTable& table);

private:
    void startDecoder(InputEncoding encoding, std::uint32_t isoState);
    void decode(const unsigned char* p, const unsigned char* end);
    void count(const std::uint32_t* c, const std::uint32_t* end);
    void share(const NgramKey* keys, std::size_t n);
    void pend(NgramKey key, std::int64_t n);
    void flushShared();

    int m_length = 0;
    std::unique_ptr<CharDecoder> m_decoder;
    bool m_fileStart = false;
    bool m_plainAhead = true;  // plain 7-bit text is counted before the encoding is known  // nothing decoded yet of a file (not a part): a byte-order mark may come
    std::vector<unsigned char> m_held;
    std::vector<std::uint32_t> m_batch;  // PackedChar
    NgramKey m_window = 0;
    int m_run = 0;  // members in the window
    NgramMap<std::int64_t> m_counts;
    // While counting for a shared map: the counts of the keys met last, one key a slot, so that
    // a common n-gram goes to the shared map now and then rather than at every turn; and counts
    // a slot let go of, waiting for their shard, kSharedBatch a shard.
    static constexpr unsigned kRecentBits = 14;
    static constexpr std::size_t kSharedBatch = 256;
    SharedNgramCounts* m_shared = nullptr;
    NgramTable* m_direct = nullptr;
    std::vector<std::pair<NgramKey, std::int64_t>> m_recent;
    std::vector<std::pair<NgramKey, std::int64_t>> m_sharedKeys;
    std::array<std::uint16_t, SharedNgramCounts::kShards> m_sharedFill{};
};

// An n-gram's totals over a survey.
struct NgramTotal {
    std::int64_t count = 0;
    std::int64_t docs = 0;  // processed files it occurs in

    bool operator==(const NgramTotal&) const = default;
};

// The n-grams of a survey: each file's counts added, one document a file.
class NgramTable {
public:
    void Reset(int length)
    {
        m_length = length;
        m_totals.clear();
        m_tally.clear();
        m_failed.clear();
        m_stamp = 0;
        m_open = false;
    }
    int length() const { return m_length; }
    // Adds one file's counts. No total can pass the 64-bit range: the counts of a run are no
    // more than the bytes it read, and a run stops before their sum would.
    void AddFile(const NgramCounts& counts);
    void AddFile(const NgramMap<std::int64_t>& counts);
    // Adds the counts of a file counted in parts, to those counted here of it since BeginFile
    // if it was begun here (as one file, either way).
    void AddFile(const SharedNgramCounts& counts);
    // A file counted straight into the table, one look-up a key and none for the file's
    // distinct n-grams afterwards: its keys come through CountKeys after BeginFile, and count
    // once EndFile says the file is counted. A file begun and not ended so (it failed, or
    // another one began) counts nothing; nor does one still open when the totals are read.
    void BeginFile();
    void CountKeys(const NgramKey* keys, std::size_t n);
    void EndFile(bool counted);
    // Adds a total as a saved survey keeps it, and another table's totals (of other files).
    void AddTotal(NgramKey key, const NgramTotal& total);
    void Add(const NgramTable& other);
    // The same, taking the totals over rather than copying them when this table has none yet.
    void Add(NgramTable&& other);
    const NgramTotal* find(NgramKey key) const
    {
        settle();
        return m_totals.find(key);
    }
    std::size_t size() const
    {
        settle();
        return m_totals.size();
    }
    // Every n-gram with its totals, by key ascending.
    std::vector<std::pair<NgramKey, NgramTotal>> sorted() const;

private:
    // The totals of an n-gram of files counted straight in: those of the files before the one it
    // was met in last (`stamp`), and that file's count (`pending`), which counts once a file
    // after it meets the n-gram or the totals are read, and only if the file was counted.
    struct Tally {
        std::int64_t count = 0;
        std::int64_t pending = 0;
        std::uint32_t docs = 0;  // (no more than the stamps: the tallies are settled before)
        std::uint32_t stamp = 0;
    };
    bool counted(std::uint32_t stamp) const;
    void fold(Tally& tally) const;
    // Moves the tallies into the totals.
    void settle() const;

    int m_length = 0;
    mutable NgramMap<NgramTotal> m_totals;
    mutable NgramMap<Tally> m_tally;
    mutable std::vector<std::uint32_t> m_failed;  // stamps of files that did not count, ascending
    std::uint32_t m_stamp = 0;                    // of the file counted last, or counted now
    mutable bool m_open = false;                  // a file is counted now
};

}  // namespace kazoemi
