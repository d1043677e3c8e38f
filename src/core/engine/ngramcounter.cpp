// SPDX-License-Identifier: MIT
#include "engine/ngramcounter.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/charcatalogue.h"
#include "engine/charwalker.h"
#include "engine/encodingdetect.h"

namespace kazoemi {
namespace {

// Counts runs of neighbouring characters (n-grams), each packed into one integer key. Bytes come
// in through Feed(), wait in m_held while the encoding is open, are decoded in batches and reach
// count(), which slides a window over them and sends the keys to the counter's own map, to the
// locked shards of a SharedNgramCounts or straight to an NgramTable. The table adds up files,
// holding a file's direct counts pending under its stamp until the file is known to count. Begin()
// opens a file; TakeCounts() or AddTo() collects after End().
constexpr NgramKey kMemberMask = (NgramKey{1} << kNgramMemberBits) - 1;

// The CP932 codes that are members: every catalogue entry but the tab (a control code).
struct MemberCodes {
    // One bit for each 16-bit code: 0x8140 is bit 0 of word 517. has() takes only codes below
    // 0x10000, which memberOf() checks beforehand.
    std::array<std::uint64_t, 0x10000 / 64> bits{};
    MemberCodes()
    {
        for (std::uint32_t code = 0; code < 0x10000; ++code) {
            if (code != 0x09 && CharCatalogue::IndexOf(code) >= 0) {
                bits[code >> 6] |= std::uint64_t{1} << (code & 63);
            }
        }
    }
    bool has(std::uint32_t code) const { return ((bits[code >> 6] >> (code & 63)) & 1) != 0; }
};

const MemberCodes& memberCodes()
{
    static const MemberCodes codes;
    return codes;
}

constexpr std::size_t kHeldPiece = std::size_t{64} << 10;

}  // namespace

namespace {

// Gives the number a character has inside a key, or 0 for one that breaks an n-gram. Characters
// CP932 cannot hold are moved up by kNgramOutsideBase, which is how NgramMembers() tells them from
// CP932 codes.
inline std::uint32_t memberOf(std::uint32_t c, const MemberCodes& codes)
{
    if ((c & kPackedOutside) != 0) {
        return kNgramOutsideBase + (c & ~kPackedOutside);
    }
    if ((c & kPackedInvalid) != 0 || c >= 0x10000) {
        return 0;
    }
    return codes.has(c) ? c : 0;
}

}  // namespace

std::uint32_t NgramMember(std::uint32_t c)
{
    return memberOf(c, memberCodes());
}

NgramKey NgramKeyOf(const std::vector<std::uint32_t>& members)
{
    // The first member ends up in the highest bits, so keys of one length sort by their members
    // from first to last.
    NgramKey key = 0;
    for (const std::uint32_t m : members) {
        key = key << kNgramMemberBits | (m & kMemberMask);
    }
    return key;
}

std::optional<std::vector<std::uint32_t>> NgramMembers(NgramKey key, int length)
{
    if (length < kMinNgram || length > kMaxNgram || (key >> (kNgramMemberBits * static_cast<unsigned>(length))) != 0) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> members(static_cast<std::size_t>(length));
    for (int i = length - 1; i >= 0; --i) {
        const auto m = static_cast<std::uint32_t>(key & kMemberMask);
        const bool outside = m >= kNgramOutsideBase;
        const std::uint32_t packed = outside ? (kPackedOutside | (m - kNgramOutsideBase)) : m;
        // Each member must survive the way back through NgramMember(), so a zero or a code outside
        // the catalogue refuses the whole key. The range is tested separately because memberOf()
        // does not limit outside code points.
        if (m == 0 || NgramMember(packed) != m || (outside && m - kNgramOutsideBase > 0x10FFFF)) {
            return std::nullopt;
        }
        members[static_cast<std::size_t>(i)] = m;
        key >>= kNgramMemberBits;
    }
    return members;
}

// Merges in one pass, so both lists must be sorted by key with no key twice. {1:2, 3:1} and {1:5,
// 2:1} give {1:7, 2:1, 3:1}.
void AddNgramCounts(NgramCounts& into, const NgramCounts& other)
{
    NgramCounts sum;
    sum.reserve(into.size() + other.size());
    auto a = into.begin();
    auto b = other.begin();
    while (a != into.end() || b != other.end()) {
        if (b == other.end() || (a != into.end() && a->first < b->first)) {
            sum.push_back(*a++);
        } else if (a == into.end() || b->first < a->first) {
            sum.push_back(*b++);
        } else {
            sum.emplace_back(a->first, a->second + b->second);
            ++a;
            ++b;
        }
    }
    into = std::move(sum);
}

NgramCounter::NgramCounter() = default;
NgramCounter::~NgramCounter() = default;

void NgramCounter::Begin(InputEncoding mode)
{
    m_counts.clear();
    m_held.clear();
    m_decoder.reset();
    m_window = 0;
    m_run = 0;
    // Drops what a file that never reached End() left in the shared batches.
    m_sharedFill.fill(0);
    std::fill(m_recent.begin(), m_recent.end(), std::pair<NgramKey, std::int64_t>{0, 0});
    m_fileStart = true;
    if (m_length == 0) {
        return;  // nothing to count: no decoder either
    }
    if (m_direct != nullptr) {
        m_direct->BeginFile();
    }
    // UTF-16 reads no byte as a character of its own.
    m_plainAhead = mode != InputEncoding::Utf16Le && mode != InputEncoding::Utf16Be;
    // Shift_JIS mode decodes from the first byte; in the other modes the decoder waits for
    // Settle() or End().
    if (mode == InputEncoding::Sjis) {
        startDecoder(mode, 0);
    }
}

void NgramCounter::BeginPart(InputEncoding encoding, std::uint32_t isoState)
{
    Begin(encoding);
    m_fileStart = false;
    if (m_length != 0) {
        startDecoder(encoding, isoState);
    }
}

void NgramCounter::startDecoder(InputEncoding encoding, std::uint32_t isoState)
{
    m_decoder = std::make_unique<CharDecoder>(encoding, isoState);
    if (m_fileStart && encoding != InputEncoding::Sjis && encoding != InputEncoding::Ascii) {
        // A mark of the encoding the file is read in is no character; it can only be held, since
        // its first byte is above 0x7F.
        std::size_t length = 0;
        if (ByteOrderMark(m_held.data(), std::min<std::size_t>(m_held.size(), 3), length) == encoding) {
            m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(length));
        }
    }
    m_fileStart = false;
}

void NgramCounter::Feed(const unsigned char* p, std::size_t n)
{
    if (m_length == 0) {
        return;
    }
    if (m_decoder == nullptr) {
        // Once a byte is held, later ones must queue behind it, plain or not, or characters would
        // be counted out of order and form false n-grams.
        if (m_held.empty() && m_plainAhead) {
            // Plain 7-bit text reads alike in every encoding the file can turn out to be in, one
            // character a byte, with nothing carried from one to the next.
            const std::size_t plain = FirstNonPlainByte(p, n);
            if (plain > 0) {
                CharDecoder ascii(InputEncoding::Ascii);
                m_batch.resize(plain + CharDecoder::kSlack);
                count(m_batch.data(), ascii.Feed(p, p + plain, m_batch.data()));
                p += plain;
                n -= plain;
                m_fileStart = false;
            }
        }
        m_held.insert(m_held.end(), p, p + n);
        return;
    }
    decode(p, p + n);
}

void NgramCounter::decode(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        // Pieces of at most 64 KiB keep m_batch small however much was held; m_window carries
        // n-grams over the cuts.
        const auto piece = static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, kHeldPiece));
        m_batch.resize(std::max(m_batch.size(), piece + CharDecoder::kSlack));
        count(m_batch.data(), m_decoder->Feed(p, p + piece, m_batch.data()));
        p += piece;
    }
}

void NgramCounter::Settle(InputEncoding encoding)
{
    if (m_length == 0 || m_decoder != nullptr) {
        return;
    }
    // This must come before the bytes are moved out, since it may take a byte-order mark off
    // m_held.
    startDecoder(encoding, 0);
    const std::vector<unsigned char> held = std::move(m_held);
    m_held.clear();
    decode(held.data(), held.data() + held.size());
}

void NgramCounter::End(InputEncoding encoding)
{
    if (m_length == 0) {
        return;
    }
    // Bytes still held are decoded first, then whatever the decoder has left. The shared batches
    // are flushed last, as those final characters may complete n-grams too.
    Settle(encoding);
    m_batch.resize(std::max<std::size_t>(m_batch.size(), CharDecoder::kSlack));
    count(m_batch.data(), m_decoder->End(m_batch.data()));
    flushShared();
}

void NgramCounter::count(const std::uint32_t* c, const std::uint32_t* end)
{
    const unsigned bits = kNgramMemberBits * static_cast<unsigned>(m_length);
    const NgramKey mask = (NgramKey{1} << bits) - 1;
    NgramKey window = m_window;
    int run = m_run;
    const MemberCodes& codes = memberCodes();
    // The keys of a batch of characters come first, then their look-ups, each slot asked for some
    // keys ahead: the look-ups then wait on memory side by side, not one after the other.
    constexpr std::ptrdiff_t kBatch = 512;
    constexpr std::size_t kAhead = 12;
    std::array<NgramKey, kBatch> keys;
    while (c < end) {
        const std::uint32_t* const stop = c + std::min(end - c, kBatch);
        std::size_t n = 0;
        for (; c < stop; ++c) {
            const std::uint32_t member = memberOf(*c, codes);
            if (member == 0) {
                // Only the run is reset. Old members may stay in the window, since m_length new
                // ones must come in before a key is kept, and they push the old ones out.
                run = 0;
                continue;
            }
            window = (window << kNgramMemberBits | member) & mask;
            run += run < m_length ? 1 : 0;  // (held at the length: a line may be longer than int)
            // Written each time but kept only when the run is full, which saves a branch. With
            // length 2 and the text A B, break, C D, slot 0 keeps AB; BC goes to slot 1 with the
            // run at 1, so CD overwrites it.
            keys[n] = window;
            n += run == m_length ? 1 : 0;
        }
        if (m_shared != nullptr) {
            share(keys.data(), n);
            continue;
        }
        if (m_direct != nullptr) {
            m_direct->CountKeys(keys.data(), n);
            continue;
        }
        m_counts.reserveMore(n);
        // The first 12 keys are prefetched here and key i + 12 at step i below, so each is asked
        // for once: with 100 keys, step 0 asks for key 12 and step 87 for key 99.
        for (std::size_t i = 0; i < std::min(n, kAhead); ++i) {
            m_counts.prefetch(keys[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                m_counts.prefetch(keys[i + kAhead]);
            }
            m_counts.bump(keys[i], 1);
        }
    }
    // Kept for the next call, so that n-grams straddling two Feed() calls are counted.
    m_window = window;
    m_run = run;
}

void NgramCounter::ShareInto(SharedNgramCounts* shared)
{
    // The old target gets its pending counts before m_shared changes; then the counter's own map
    // moves over to the new one.
    flushShared();
    m_shared = shared;
    if (shared != nullptr) {
        shared->Add(m_counts);
        m_counts.clear();
        m_recent.assign(std::size_t{1} << kRecentBits, {0, 0});
        m_sharedKeys.resize(SharedNgramCounts::kShards * kSharedBatch);
    } else {
        std::vector<std::pair<NgramKey, std::int64_t>>().swap(m_recent);
        std::vector<std::pair<NgramKey, std::int64_t>>().swap(m_sharedKeys);
    }
}

// Gathers repeats before they cost a lock: a key that comes five times with no other key in its
// slot goes on as one pair with count 5. Another key in that slot sends the old pair to pend().
// Key 0 can mark an empty slot because no member is 0.
void NgramCounter::share(const NgramKey* keys, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const NgramKey key = keys[i];
        auto& recent = m_recent[static_cast<std::size_t>((key * 0xD6E8FEB86659FD93ull) >> (64 - kRecentBits))];
        if (recent.first == key) {
            ++recent.second;
            continue;
        }
        if (recent.first != 0) {
            pend(recent.first, recent.second);
        }
        recent = {key, 1};
    }
}

// Each shard has its own stretch of kSharedBatch pairs in m_sharedKeys. A full stretch is handed
// over under one lock and starts again at 0, so there is room for a pair on entry.
void NgramCounter::pend(NgramKey key, std::int64_t n)
{
    const std::size_t shard = SharedNgramCounts::ShardOf(key);
    std::uint16_t& fill = m_sharedFill[shard];
    auto* const pending = m_sharedKeys.data() + shard * kSharedBatch;
    pending[fill] = {key, n};
    if (++fill == kSharedBatch) {
        m_shared->Add(shard, pending, fill);
        fill = 0;
    }
}

void NgramCounter::flushShared()
{
    if (m_shared == nullptr) {
        return;
    }
    // The recent keys go first, because pend() puts them into the batches that the second loop
    // empties.
    for (auto& recent : m_recent) {
        if (recent.first != 0) {
            pend(recent.first, recent.second);
            recent = {0, 0};
        }
    }
    for (std::size_t shard = 0; shard < SharedNgramCounts::kShards; ++shard) {
        if (m_sharedFill[shard] > 0) {
            m_shared->Add(shard, m_sharedKeys.data() + shard * kSharedBatch, m_sharedFill[shard]);
            m_sharedFill[shard] = 0;
        }
    }
}

// Takes the lock once for the whole batch. The keys must all belong to `shard`, or one key's count
// would be split over two shards.
void SharedNgramCounts::Add(std::size_t shard, const std::pair<NgramKey, std::int64_t>* counts, std::size_t n)
{
    constexpr std::size_t kAhead = 12;
    Shard& into = m_shards[shard];
    const std::lock_guard<std::mutex> held(into.lock);
    into.counts.reserveMore(n);
    for (std::size_t i = 0; i < std::min(n, kAhead); ++i) {
        into.counts.prefetch(counts[i].first);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            into.counts.prefetch(counts[i + kAhead].first);
        }
        into.counts.bump(counts[i].first, counts[i].second);
    }
}

void SharedNgramCounts::Add(const NgramMap<std::int64_t>& counts)
{
    counts.forEach([this](NgramKey key, std::int64_t n) {
        Shard& into = m_shards[ShardOf(key)];
        const std::lock_guard<std::mutex> held(into.lock);
        into.counts[key] += n;
    });
}

// Takes no lock, and neither do size() and TakeCounts(): no counter may be adding at the same
// time.
void SharedNgramCounts::Clear()
{
    for (Shard& shard : m_shards) {
        shard.counts.clear();
        shard.counts.shrink();
    }
}

std::size_t SharedNgramCounts::size() const
{
    std::size_t n = 0;
    for (const Shard& shard : m_shards) {
        n += shard.counts.size();
    }
    return n;
}

void SharedNgramCounts::TakeCounts(NgramCounts& counts)
{
    counts.clear();
    counts.reserve(size());
    for (const Shard& shard : m_shards) {
        shard.counts.forEach([&counts](NgramKey key, std::int64_t n) { counts.emplace_back(key, n); });
    }
    // AddNgramCounts() needs key order, which the maps do not give. A key lies in one shard only,
    // so none comes twice.
    std::sort(counts.begin(), counts.end());
    Clear();
}

// Hands over the counter's own map in key order and empties it. Counts sent to shared shards or
// straight to a table are not in it.
void NgramCounter::TakeCounts(NgramCounts& counts)
{
    counts.clear();
    counts.reserve(m_counts.size());
    m_counts.forEach([&counts](NgramKey key, std::int64_t n) { counts.emplace_back(key, n); });
    std::sort(counts.begin(), counts.end());
    m_counts.clear();
    m_counts.shrink();
    m_decoder.reset();
    m_held.clear();
    m_run = 0;
}

void NgramTable::AddFile(const NgramCounts& counts)
{
    // A key comes once in a file's list, so adding 1 makes docs the number of files that hold it.
    for (const auto& [key, n] : counts) {
        NgramTotal& total = m_totals[key];
        total.count += n;
        total.docs += 1;
    }
}

void NgramTable::AddFile(const NgramMap<std::int64_t>& counts)
{
    // The survey's table is much larger than a file's and its slots are far apart: each is asked
    // for some keys ahead, so that the look-ups wait on memory together rather than in turn.
    constexpr std::size_t kAhead = 8;
    const std::size_t n = counts.size();
    for (std::size_t i = 0; i < std::min(n, kAhead); ++i) {
        m_totals.prefetch(counts.keyAt(i));
    }
    // Keeps step with forEach, so the prefetch helps only while keyAt() numbers the entries in the
    // order forEach visits them.
    std::size_t i = 0;
    counts.forEach([&](NgramKey key, std::int64_t count) {
        if (i + kAhead < n) {
            m_totals.prefetch(counts.keyAt(i + kAhead));
        }
        ++i;
        NgramTotal& total = m_totals[key];
        total.count += count;
        total.docs += 1;
    });
}

void NgramTable::AddFile(const SharedNgramCounts& counts)
{
    // The shards are counted as one file, under the stamp of the file already open or of a new
    // one.
    if (!m_open) {
        BeginFile();
    }
    counts.forEachShard([this](const NgramMap<std::int64_t>& shard) {
        constexpr std::size_t kAhead = 8;
        const std::size_t n = shard.size();
        m_tally.reserveMore(n);
        for (std::size_t i = 0; i < std::min(n, kAhead); ++i) {
            m_tally.prefetch(shard.keyAt(i));
        }
        std::size_t i = 0;
        shard.forEach([&](NgramKey key, std::int64_t count) {
            if (i + kAhead < n) {
                m_tally.prefetch(shard.keyAt(i + kAhead));
            }
            ++i;
            Tally& tally = m_tally.roomy(key);
            if (tally.stamp != m_stamp) {
                fold(tally);
                tally.stamp = m_stamp;
            }
            tally.pending += count;
        });
    });
    EndFile(true);
}

void NgramTable::BeginFile()
{
    EndFile(false);
    // Before stamps start over, settle() empties the tallies, or a new file could share a stamp
    // with an old one.
    if (m_stamp == std::numeric_limits<std::uint32_t>::max()) {
        settle();
        m_stamp = 0;
    }
    ++m_stamp;
    m_open = true;
}

void NgramTable::EndFile(bool fileCounted)
{
    if (m_open && !fileCounted) {
        // Stamps rise from file to file, so appending keeps the list sorted for the binary search
        // in counted().
        m_failed.push_back(m_stamp);
    }
    m_open = false;
}

void NgramTable::CountKeys(const NgramKey* keys, std::size_t n)
{
    constexpr std::size_t kAhead = 12;
    m_tally.reserveMore(n);
    for (std::size_t i = 0; i < std::min(n, kAhead); ++i) {
        m_tally.prefetch(keys[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            m_tally.prefetch(keys[i + kAhead]);
        }
        Tally& tally = m_tally.roomy(keys[i]);
        if (!m_failed.empty()) {
            if (tally.stamp != m_stamp) {
                fold(tally);
                tally.stamp = m_stamp;
            }
            ++tally.pending;
            continue;
        }
        // Every file before this one counted: the count of the one the n-gram was met in last
        // moves to the totals without a branch, since whether the n-gram is new to this file is
        // as hard to foresee as a coin.
        const bool fresh = tally.stamp != m_stamp;
        // Take an n-gram met 3 times in file 1 and twice in file 2. Its first meeting in file 2
        // carries 3 into count, makes docs 1 and sets pending to 1; the second makes pending 2.
        // Folding that later gives count 5 and docs 2.
        const std::int64_t carried = fresh ? tally.pending : 0;
        tally.count += carried;
        tally.docs += carried != 0 ? 1 : 0;
        tally.pending = (fresh ? 0 : tally.pending) + 1;
        tally.stamp = m_stamp;
    }
}

bool NgramTable::counted(std::uint32_t stamp) const
{
    return !(m_open && stamp == m_stamp) && !std::binary_search(m_failed.begin(), m_failed.end(), stamp);
}

// Clears pending whether the file counted or not, so a failed file adds nothing. The stamp stays
// as it was; a caller that goes on counting must set it.
void NgramTable::fold(Tally& tally) const
{
    if (tally.pending != 0 && counted(tally.stamp)) {
        tally.count += tally.pending;
        tally.docs += 1;
    }
    tally.pending = 0;
}

void NgramTable::settle() const
{
    if (m_tally.size() == 0) {
        return;
    }
    if (m_totals.size() == 0 && m_failed.empty() && !m_open) {
        // Every n-gram met was met in a file that counted: the totals take the tallies' slots.
        m_totals.assignFrom(m_tally, [this](Tally tally) {
            fold(tally);
            return NgramTotal{tally.count, tally.docs};
        });
        m_tally.clear();
        m_tally.shrink();
        return;
    }
    // fold() drops what is pending from failed files and from one still open. An n-gram met only
    // there has docs 0 and gets no entry in the totals.
    m_tally.forEach([this](NgramKey key, Tally tally) {
        fold(tally);
        if (tally.docs != 0) {
            NgramTotal& total = m_totals[key];
            total.count += tally.count;
            total.docs += tally.docs;
        }
    });
    m_tally.clear();
    m_tally.shrink();
    m_failed.clear();
    m_open = false;
}

void NgramTable::Add(NgramTable&& other)
{
    // Both are settled first, so that the size test sees all of this table's counts and the swap
    // takes all of the other's.
    other.settle();
    settle();
    if (m_totals.size() == 0 && m_length == other.m_length) {
        std::swap(m_totals, other.m_totals);
        return;
    }
    // A named rvalue reference is an lvalue, so this calls the const overload and not itself.
    Add(other);
}

// This table's own tallies may stay pending, as settle() later adds them to the same totals. The
// docs are summed, so a file held by both tables would count twice.
void NgramTable::Add(const NgramTable& other)
{
    other.settle();
    other.m_totals.forEach([this](NgramKey key, const NgramTotal& total) { AddTotal(key, total); });
}

void NgramCounter::AddTo(NgramTable& table)
{
    // Keys counted straight into this table need only their file closed as counted; they are not
    // in m_counts, so AddFile() does not add them again.
    if (&table == m_direct) {
        table.EndFile(true);
    }
    table.AddFile(m_counts);
    m_counts.clear();
    m_counts.shrink();
    m_decoder.reset();
    m_held.clear();
    m_run = 0;
}

void NgramTable::AddTotal(NgramKey key, const NgramTotal& total)
{
    NgramTotal& into = m_totals[key];
    into.count += total.count;
    into.docs += total.docs;
}

std::vector<std::pair<NgramKey, NgramTotal>> NgramTable::sorted() const
{
    // Brings in the files whose counts are still only in the tallies.
    settle();
    std::vector<std::pair<NgramKey, NgramTotal>> rows;
    rows.reserve(m_totals.size());
    m_totals.forEach([&rows](NgramKey key, const NgramTotal& total) { rows.emplace_back(key, total); });
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

}  // namespace kazoemi
