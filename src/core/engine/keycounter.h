// SPDX-License-Identifier: MIT
#pragma once
// Counting the characters decoded from UTF-8, UTF-16, EUC-JP and ISO-2022-JP.
//
// Each character is counted by a key, a number that names it in the file's own terms: its code
// point for UTF-8 and UTF-16 (KeySpace::Unicode, the Basic Multilingual Plane; characters above
// it are counted by code point on the side), the bytes of its EUC-JP form for EUC-JP and
// ISO-2022-JP (KeySpace::EucJp). So the decoders count as they go without looking anything up,
// and only when the file ends is each key with a count turned into the CP932 code of its
// catalogue entry, or into the code point of a character CP932 cannot hold, and handed to the
// ByteCounter, which makes the catalogue counts and the category tallies from them exactly as it
// does from a Shift-JIS file. Keys below 0x80 are ASCII in every key space.
//
// The decoders' fast loops write the cells themselves (their vector loops the voiced pairs too);
// everything else (the first 300 units, which the text check looks at, errors, the marks of the
// plain loops, characters above the BMP) goes through Char, Outside and Error one unit at a time:
// - a mark pairs with the half-width kana decoded just before it, as in Shift-JIS text; anything
//   else in between (an error, a character CP932 cannot hold) keeps them apart;
// - an error's bytes are counted as invalid, and it gets a progress-log line with the number of
//   the line it stands on;
// - the first 300 units are checked for the control codes that mark a file as not text
//   (U+0000 to U+0006, U+000E to U+001F); until that check is over, the error lines wait, so a
//   file turned away logs nothing but its one error line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/bytecounter.h"
#include "engine/kernels.h"
#include "engine/linesink.h"
#include "engine/sjisbytes.h"
#include "engine/unicodecp932.h"

namespace kazoemi {

class KeyCounter {
public:
    enum class KeySpace { Unicode, EucJp };
    static constexpr std::size_t kKeys = 0x10000;
    static constexpr unsigned kAsciiCopies = 8;
    static constexpr unsigned kSpareKeys = 8;

    // `counter` takes the counts and must outlive this object.
    explicit KeyCounter(ByteCounter& counter);
    KeyCounter(const KeyCounter&) = delete;
    KeyCounter& operator=(const KeyCounter&) = delete;

    // Starts a new file (and the counter). `log` must stay valid until End().
    void Begin(const LineSink& log);
    // Starts a part of a file that begins after the first line feed past the text check (see
    // FileScanner::SetJobs): as Begin, but with the check over, so nothing is held or checked.
    void BeginPart(const LineSink& log);
    // Whether the text check is still under way (its error lines held).
    bool checking() const { return m_checking; }
    // What the keys are; set before the first key is counted.
    void SetKeySpace(KeySpace space)
    {
        m_space = space;
        m_extraBase = space == KeySpace::Unicode ? kUnicodeExtraBase : kEucJpExtraBase;
    }

    // Bytes that are CP932 text already (ASCII, or a file read as Shift_JIS): checked like
    // decoded units and counted by the counter itself, which logs broken Shift-JIS sequences.
    void FeedRaw(const unsigned char* p, std::size_t n);

    // One decoded unit: a character by its key, a character above the Basic Multilingual Plane by
    // its code point (Unicode only), or an error of `bytes` input bytes.
    void Char(unsigned key);
    void Outside(char32_t codePoint);
    void Error(int bytes);

    // Before a decoder counts `bytes` more input bytes: the cells are handed on early when they
    // could otherwise overflow.
    void Reserve(std::size_t bytes);

    // The fast loops may run once the text check is over; they then count keys of 0x80 and above
    // in cells() (any key there, in fact) and ASCII in cells() or in one of the copies
    // ascii(copy) (so that repeats close together do not wait on each other). A loop that counts
    // a mark itself counts it under markAfterKey() when the key before it is one of the
    // kMarkReach kana from firstMarkKana() on, and as itself otherwise; the next fold() makes the
    // voiced pairs of those counts and takes them from their kana, so the loop needs neither a
    // table nor a branch for them. Or it leaves marks to Char(), with the kana before in
    // SetPairingKana(). The spare cells spareKey(0..kSpareKeys-1) count nothing: a loop may add to
    // them where it has no key to count.
    //
    // The copies, the pairs, the marks after kana and the spare cells lie where no key of the key
    // space is: in the surrogates for Unicode (which no decoder counts), below 0x0900 for EUC-JP
    // (no character's first byte there is above 0x7F or between 0x21 and 0x7E).
    bool fast() const { return !m_checking && !m_notText; }
    // The kernels the decoders count with (see kernels.h): one instruction set for all of them.
    const detail::Kernels& kernels() const { return *m_kernels; }
    void SetKernels(const detail::Kernels& kernels) { m_kernels = &kernels; }
    std::uint32_t* cells() { return m_cells.data(); }
    std::uint32_t* ascii(unsigned copy) { return m_cells.data() + asciiCopyKey(copy, 0); }
    // The key of ASCII byte `b` in copy `copy`.
    unsigned asciiCopyKey(unsigned copy, unsigned b) const { return m_extraBase + copy * 256 + b; }
    unsigned spareKey(unsigned k) const { return m_extraBase + 0xC0 + k; }
    // The key of ﾞ (ﾟ's is the one after it), and of ｳ, the first kana that takes it.
    unsigned markKey() const { return m_space == KeySpace::Unicode ? 0xFF9E : 0x8EDE; }
    unsigned firstMarkKana() const { return markKey() - (0xDE - 0xB3); }
    static constexpr unsigned kMarkReach = 32;
    // Where a loop counts the mark `mark` (a key) after the key firstMarkKana() + d, d < kMarkReach.
    unsigned markAfterKey(unsigned mark, unsigned d) const
    {
        return m_extraBase + 0x180 + (mark - markKey()) * kMarkReach + d;
    }
    // The key of the voiced pair the mark `mark` (a key) makes after `base` (a key), or 0 when it
    // makes none.
    unsigned pairKey(unsigned base, unsigned mark) const
    {
        const unsigned markKana = kanaOf(mark);
        if (markKana != 0xDE && markKana != 0xDF) {
            return 0;
        }
        const unsigned pair = detail::voicedCode(kanaOf(base), markKana);
        return pair != 0 ? m_extraBase + 0x80 + pair - 224 : 0;
    }
    void SetPairingKana(unsigned key)
    {
        const unsigned kana = kanaOf(key);
        m_pairingKana = kana >= 0xA1 && kana <= 0xDD ? key : 0;
    }
    // The kana decoded last, which a mark after it may pair with, as a key; 0 for none.
    unsigned pairingKana() const { return m_pairingKana; }

    // The file has ended: ends the text check and hands the counts to the counter.
    void End();

    bool notText() const { return m_notText; }
    std::int64_t invalidBytes() const { return m_invalid; }
    const std::unordered_map<char32_t, std::int64_t>& outside() const { return m_outside; }

private:
    static constexpr unsigned kUnicodeExtraBase = 0xD800;
    static constexpr unsigned kEucJpExtraBase = 0x0100;

    // The half-width kana a key is (its CP932 byte 0xA1..0xDF), or 0.
    unsigned kanaOf(unsigned key) const
    {
        if (m_space == KeySpace::Unicode) {
            return key - 0xFF61 <= 0xFF9F - 0xFF61 ? key - 0xFF61 + 0xA1 : 0;
        }
        return (key >> 8) == 0x8E && (key & 0xFF) >= 0xA1 ? key & 0xFF : 0;
    }
    void countUnit(bool control);
    void endCheck();
    void logLine(std::string line);
    void check(const unsigned char* p, const unsigned char* end);
    std::int64_t lineFeeds() const;
    // Hands the counts so far to the counter and clears them.
    void fold();

    ByteCounter& m_counter;
    KeySpace m_space = KeySpace::Unicode;
    const LineSink* m_log = nullptr;
    LineSink m_counterLog;  // the counter's own lines, held like ours during the check
    std::vector<std::uint32_t> m_cells;  // by key; may wrap below zero for a while (a base kana
                                         // taken back by its pair), read as signed
    unsigned m_extraBase = kUnicodeExtraBase;  // where the copies, pairs and spare cells start
    std::size_t m_sinceFold = 0;         // input bytes counted since the last fold
    bool m_counted = false;              // keys may have been counted since the last fold
    unsigned m_pairingKana = 0;          // the kana decoded just before, as a key, or 0
    std::int64_t m_invalid = 0;
    std::unordered_map<char32_t, std::int64_t> m_outside;
    std::size_t m_checked = 0;    // units seen by the text check so far
    std::size_t m_checkSkip = 0;  // the trail byte of a raw unit cut at the end of the last piece
    bool m_checking = false;
    bool m_notText = false;
    const detail::Kernels* m_kernels;
    std::vector<std::string> m_waiting;  // error lines held until the text check is over
};

}  // namespace kazoemi
