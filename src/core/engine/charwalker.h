// SPDX-License-Identifier: MIT
#pragma once
// Walking one input file character by character, with the place of each: what the concordance and
// the pre-publication check read a file with.
//
// The walk decodes a file exactly as the survey counts it: the same encodings (the automatic
// choice decides as the survey's does), the same text check, the same Shift-JIS rules (a broken
// double-byte sequence takes its two bytes, a lead byte at the end of the file one), the same
// voiced pairs (a half-width kana and the mark after it are one character, at the kana's place)
// and the same errors of the other decoders. So the characters it yields, by kind and code, are
// the survey's counts one by one.
//
// Lines are counted as the progress log counts them: the line feeds walked so far, plus one (a
// line feed swallowed by a broken Shift-JIS sequence is no line end there either). Columns count
// the characters walked since the last line feed, from 1: every character handed over takes one
// column, an escape sequence or shift of ISO-2022-JP none.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytecounter.h"
#include "engine/decodingcounter.h"
#include "engine/fileopener.h"
#include "engine/filescan.h"
#include "engine/inputencoding.h"

namespace kazoemi {

// One character as the walk hands it over, packed in 32 bits so that a batch is a plain array the
// concordance can look through at the speed of the scan: a CP932 character by its catalogue code
// (below 0x10000: a single byte, controls and the bytes Shift-JIS leaves unused, 0x00, 0x7F, 0x80,
// 0xA0, 0xFD..0xFF, included, though the catalogue has no entry for them; a double-byte code; or
// the pseudo code 224..249 of a voiced pair), kPackedOutside with the code point of a character
// CP932 cannot hold, or kPackedInvalid with the length in bytes of a broken sequence.
using PackedChar = std::uint32_t;
inline constexpr PackedChar kPackedOutside = 0x80000000u;
inline constexpr PackedChar kPackedInvalid = 0x40000000u;
inline constexpr PackedChar kPackedLineFeed = 0x0A;

// A character unpacked, with its place.
struct WalkedChar {
    enum Kind : std::uint8_t { Code, Outside, Invalid };
    Kind kind = Code;
    std::uint32_t value = 0;  // the code, the code point, or the length in bytes
    std::int64_t line = 1;
    std::int64_t column = 1;

    bool operator==(const WalkedChar&) const = default;
};

inline WalkedChar Unpack(PackedChar c, std::int64_t line = 1, std::int64_t column = 1)
{
    if ((c & kPackedOutside) != 0) {
        return {WalkedChar::Outside, c & ~kPackedOutside, line, column};
    }
    if ((c & kPackedInvalid) != 0) {
        return {WalkedChar::Invalid, c & ~kPackedInvalid, line, column};
    }
    return {WalkedChar::Code, c, line, column};
}

// The place of each character, counted from the characters before it as the walk hands them over.
struct PlaceCounter {
    std::int64_t line = 1;
    std::int64_t column = 1;
    void Advance(PackedChar c)
    {
        if (c == kPackedLineFeed) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
};

struct WalkResult {
    FileOutcome outcome = FileOutcome::OpenFailed;
    InputEncoding encoding = InputEncoding::Sjis;  // what a processed file was read in
    std::string reason;  // why a file could not be opened, as the opener says (CP932); may be empty
};

class CharWalker {
public:
    // Characters are handed over a batch at a time, in file order (their places follow from the
    // batches before, see PlaceCounter); a batch is only valid during the call.
    using Visit = std::function<void(std::span<const PackedChar>)>;

    // `mode` is the survey's input encoding (Sjis, Auto or a named one); `opener` must outlive
    // the walker.
    explicit CharWalker(InputEncoding mode, FileOpener& opener = DefaultFileOpener(),
                        std::size_t chunkSize = std::size_t{256} << 10);
    CharWalker(const CharWalker&) = delete;
    CharWalker& operator=(const CharWalker&) = delete;

    // Walks the file at `path`. A file that cannot be opened, is empty or is no text yields
    // nothing and says so. Throws SystemError when a read fails.
    // `position`: the file's place in the list of paths walked, for the opener (see
    // FileOpener::openListed).
    WalkResult Walk(const std::string& path, const Visit& visit, std::size_t position = kNoListPosition);

    // The same for bytes in memory (what the tests and the fuzzer drive).
    WalkResult WalkBytes(std::string_view bytes, const Visit& visit);

private:
    class Decoder;
    friend class CharDecoder;
    using Opener = std::function<OpenResult()>;
    // `open` opens the input from its start; it is called again when the encoding takes more than
    // the first piece to decide.
    WalkResult walkSource(const Opener& open, const Visit& visit);

    InputEncoding m_mode;
    FileOpener& m_opener;
    std::size_t m_chunkSize;
    std::vector<char> m_buffer;
    std::vector<PackedChar> m_batch;
    ByteCounter m_counter;  // for the encoding decision of the automatic choice
    DecodingCounter m_detect{m_counter};
};

// The walk's decoding on its own, for counters that follow the characters of a file as the scan
// reads it (NgramCounter): the pieces of one file, or of a part of it that starts just after a
// line feed, in a known encoding, to the packed characters the walk would hand over. A byte-order
// mark is the caller's to pass over.
class CharDecoder {
public:
    // Room the output needs beyond one character per byte fed.
    static constexpr std::size_t kSlack = 16;

    // ISO-2022-JP starts in `isoState` (a part starts in the state the text before it leaves).
    explicit CharDecoder(InputEncoding encoding, std::uint32_t isoState = 0);
    ~CharDecoder();
    CharDecoder(const CharDecoder&) = delete;
    CharDecoder& operator=(const CharDecoder&) = delete;

    // Decodes [p, end) into `out`; returns one past the last character written.
    PackedChar* Feed(const unsigned char* p, const unsigned char* end, PackedChar* out);
    // The end of the file or part: what waits is handed over.
    PackedChar* End(PackedChar* out);

private:
    std::unique_ptr<CharWalker::Decoder> m_decoder;
};

}  // namespace kazoemi
