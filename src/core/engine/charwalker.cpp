// SPDX-License-Identifier: MIT
#include "engine/charwalker.h"

#include <algorithm>
#include <cstring>

#include "engine/decodestep.h"
#include "engine/encodingdetect.h"
#include "engine/eucjpdecoder.h"
#include "engine/iso2022jpdecoder.h"
#include "engine/jisx0213decoders.h"
#include "engine/sjisbytes.h"
#include "engine/unicodecp932.h"
#include "engine/utf16decoder.h"
#include "engine/utf8decoder.h"

namespace kazoemi {
namespace {

// Serves bytes already in memory through the interface used for files. It holds only a view, so
// the bytes must outlive it.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char* dst, std::size_t capacity) override
    {
        // At the end this is 0, which readers take as the end of the source.
        const std::size_t n = std::min(capacity, m_bytes.size() - m_at);
        std::memcpy(dst, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// The one place the walker opens a file.
OpenResult OpenInput(FileOpener& opener, const std::string& path, std::size_t position)
{
    return opener.openListed(path, position);
}

// The CP932 target of an EUC-JP key (see EucJpDecoder), as the survey's fold turns keys into
// codes.
Cp932Target TargetOfEucJpKey(const Cp932Tables& tables, unsigned key)
{
    // ASCII keys are their own CP932 codes.
    if (key < 0x80) {
        return key;
    }
    const unsigned hi = key >> 8;
    const unsigned lo = key & 0xFF;
    // This must come before the tests on `hi` below, because 0x8E is under 0xA1 and would
    // otherwise be looked up in jis0212. Low bytes from 0xA1 are half-width katakana, whose CP932
    // code is the byte itself; of the rest, 0x5C is looked up as U+00A5 and the others as U+203E.
    if (hi == 0x8E) {
        return lo >= 0xA1 ? lo : TargetOfCodePoint(tables, lo == 0x5C ? 0xA5 : 0x203E);
    }
    if (hi >= 0xA1) {
        // Rows and columns count from 0xA1 in tables of 94 columns: key 0xB0A1 is 15 * 94 + 0 =
        // 1410. Keys for jis0212 count from 0x21 instead, which tells the two sets apart.
        return tables.jis0208[(hi - 0xA1) * 94 + lo - 0xA1];
    }
    return tables.jis0212[(hi - 0x21) * 94 + lo - 0x21];
}

}  // namespace

// Decodes pieces of one file in its encoding into a batch of packed characters. The batch must
// have room for one character per byte fed plus kBatchSlack.
class CharWalker::Decoder {
public:
    // A piece can yield more characters than it has bytes, because something held from the piece
    // before may come out first: with a kana waiting, the single byte 'A' writes two characters.
    static constexpr std::size_t kBatchSlack = 16;

    // Leaving m_tables null is what sends Shift-JIS and ASCII to feedSjis; the other encodings go
    // through step and take. `isoState` matters only for ISO-2022-JP, where it is the character
    // set in force at the first byte.
    explicit Decoder(InputEncoding encoding, std::uint32_t isoState = Iso2022JpDecoder::Ascii)
        : m_encoding(encoding),
          m_isoState(isoState),
          m_tables(encoding == InputEncoding::Sjis || encoding == InputEncoding::Ascii
                       ? nullptr
                       : &Cp932Tables::Get())
    {
    }

    // Where the next characters go; returns one past the last written by Feed or End.
    void Start(PackedChar* out) { m_out = out; }
    PackedChar* cursor() const { return m_out; }

    // Pieces may be cut anywhere, even inside a character: what is unfinished stays in the members
    // until the next Feed or End. Start must have set the output first.
    void Feed(const unsigned char* p, const unsigned char* end)
    {
        if (m_tables == nullptr) {
            feedSjis(p, end);
            return;
        }
        const auto stepAt = [this](const unsigned char* q, std::size_t available, bool atEnd) {
            return step(q, available, atEnd);
        };
        const auto takeStep = [this](const DecodeStep& s) { take(s); };
        // A character cut by the previous piece is completed first, and Walk goes on from the
        // position Resume returns.
        p = m_pending.Resume(p, end, stepAt, takeStep);
        m_pending.Walk(p, end, end, stepAt, takeStep, [] { return false; });
    }

    // Hands over what still waits for a following byte, and so belongs after the last Feed. It
    // writes to the output too, so the batch must be handed over afterwards.
    void End()
    {
        if (m_tables == nullptr) {
            // A lead byte with nothing after it counts as one invalid sequence of one byte.
            if (m_lead != 0) {
                emit(kPackedInvalid | 1);
                m_lead = 0;
            }
        } else {
            m_pending.Finish([this](const unsigned char* q, std::size_t available,
                                    bool atEnd) { return step(q, available, atEnd); },
                             [this](const DecodeStep& s) { take(s); });
        }
        // No mark can follow any more, so a waiting kana stands for itself.
        flushKana();
    }

private:
    // Reads one step at `p` without changing the decoder; a change of character set comes back as
    // a Switch and is applied in take. The default case is ISO-2022-JP, as Shift-JIS and ASCII
    // never get here.
    DecodeStep step(const unsigned char* p, std::size_t available, bool atEnd) const
    {
        switch (m_encoding) {
        case InputEncoding::Utf8:
            return Utf8Decoder::Step(p, available, atEnd);
        case InputEncoding::Utf16Le:
            return Utf16Decoder::Step(p, available, atEnd, false);
        case InputEncoding::Utf16Be:
            return Utf16Decoder::Step(p, available, atEnd, true);
        case InputEncoding::EucJp:
            return EucJpDecoder::Step(*m_tables, p, available, atEnd);
        case InputEncoding::Sjis2004:
            return Sjis2004Decoder::Step(Jis0213Tables::Get(), p, available, atEnd);
        case InputEncoding::EucJis2004:
            return EucJis2004Decoder::Step(Jis0213Tables::Get(), p, available, atEnd);
        default:
            return Iso2022JpDecoder::Step(*m_tables, m_isoState, p, available, atEnd);
        }
    }

    void take(const DecodeStep& s)
    {
        switch (s.kind) {
        case DecodeStep::Char:
            character(s.value);
            break;
        case DecodeStep::Pair:
            // Two characters from one code (JIS X 0213): each takes its own column.
            character(s.value >> 16);
            // The first character of the pair is in the high 16 bits and the second in the low 16.
            character(s.value & 0xFFFF);
            break;
        case DecodeStep::Error:
            // The low bits carry the number of bytes in the invalid sequence.
            emit(kPackedInvalid | s.length);
            break;
        case DecodeStep::Switch:
            // Not a character: a kana before it still pairs with a mark after it.
            m_isoState = s.value;
            break;
        case DecodeStep::More:
            break;
        }
    }

    void character(std::uint32_t value)
    {
        // The EUC-JP and ISO-2022-JP decoders deliver EUC-JP keys, the others Unicode code points,
        // so each kind needs its own lookup.
        const bool unicode = m_encoding != InputEncoding::EucJp && m_encoding != InputEncoding::Iso2022Jp;
        const Cp932Target target = unicode ? TargetOfCodePoint(*m_tables, value) : TargetOfEucJpKey(*m_tables, value);
        // Targets below 0x10000 are CP932 codes and may take part in kana pairing. Others have no
        // CP932 code and are packed by code point, with the target's own marker bit replaced by
        // kPackedOutside.
        if (target < 0x10000) {
            code(target);
        } else {
            emit(kPackedOutside | (target & ~kOutsideBit));
        }
    }

    // The Shift-JIS rules, written out for speed: most text is runs of ASCII and of double-byte
    // characters, which take no look at the kana state.
    void feedSjis(const unsigned char* p, const unsigned char* end)
    {
        // Works on local copies of the output position and the waiting kana; both are written back
        // at the end.
        PackedChar* out = m_out;
        unsigned kana = m_kana;
        // Completes a lead byte left by the previous piece. An empty piece leaves it waiting. No
        // kana can be waiting at the same time, because one is written out before a lead byte is
        // held.
        if (m_lead != 0 && p < end) {
            const unsigned t = *p++;
            *out++ = detail::isTrailByte(t) ? (m_lead << 8 | t) : (kPackedInvalid | 2);
            m_lead = 0;
        }
        while (p < end) {
            // The fast run is skipped while a kana waits, or the ASCII bytes would be written
            // ahead of it.
            if (kana == 0) {
                while (p < end && *p < 0x80) {
                    *out++ = *p++;
                }
                if (p == end) {
                    break;
                }
            }
            const unsigned b = *p;
            // A lead byte can never be a sound mark, so a waiting kana is written unpaired before
            // it.
            if (detail::isLeadByte(b)) {
                if (kana != 0) {
                    *out++ = kana;
                    kana = 0;
                }
                // The trail byte is in the next piece, so the lead is held; if none comes, End
                // reports it.
                if (p + 1 == end) {
                    m_lead = b;
                    ++p;
                    break;
                }
                const unsigned t = p[1];
                *out++ = detail::isTrailByte(t) ? (b << 8 | t) : (kPackedInvalid | 2);
                // Both bytes are consumed even when the second is no trail byte: 0x81 0x20 becomes
                // one invalid sequence of length 2, and the space is not seen as a character.
                p += 2;
                continue;
            }
            ++p;
            if (kana != 0) {
                // 0xB6 0xDE becomes one voiced code and both bytes are used up. For 0xB6 0x41 the
                // kana is written alone and 0x41 is still handled below.
                const unsigned pair = b == 0xDE || b == 0xDF ? detail::voicedCode(kana, b) : 0;
                *out++ = pair != 0 ? pair : kana;
                kana = 0;
                if (pair != 0) {
                    continue;
                }
            }
            // The marks 0xDE and 0xDF are left out, since they cannot start a pair; one with no
            // matching kana before it is written at once as itself.
            if (b >= 0xA1 && b <= 0xDD) {
                kana = b;
            } else {
                *out++ = b;
            }
        }
        // A kana at the end of the piece is kept, so a mark at the start of the next piece still
        // pairs with it.
        m_kana = kana;
        m_out = out;
    }

    // A CP932 code from a decoder: a half-width kana waits for the character after it, which may
    // be its mark.
    void code(std::uint32_t c)
    {
        if (m_kana != 0) {
            const unsigned pair = (c == 0xDE || c == 0xDF) ? detail::voicedCode(m_kana, c) : 0;
            if (pair != 0) {
                m_kana = 0;
                *m_out++ = pair;
                return;
            }
            // The new code is not a fitting mark, so the waiting kana goes out first, which keeps
            // the characters in file order.
            flushKana();
        }
        if (c >= 0xA1 && c <= 0xDD) {
            m_kana = c;
            return;
        }
        *m_out++ = c;
    }

    // For invalid sequences and characters outside CP932: neither can be a mark, so a waiting kana
    // is written first.
    void emit(PackedChar c)
    {
        flushKana();
        *m_out++ = c;
    }

    void flushKana()
    {
        if (m_kana != 0) {
            *m_out++ = m_kana;
            m_kana = 0;
        }
    }

    InputEncoding m_encoding;
    // Changes when a Switch step is taken and carries over from one piece to the next.
    std::uint32_t m_isoState;
    const Cp932Tables* m_tables;  // nullptr: read by the Shift-JIS rules
    // Points into the caller's buffer; Start must set it before Feed or End writes.
    PackedChar* m_out = nullptr;
    PendingBytes m_pending;
    unsigned m_lead = 0;  // a Shift-JIS lead byte cut at the end of a piece
    unsigned m_kana = 0;  // a half-width kana not yet handed over
};

// The chunk is at least kTextCheckBytes long, so the first read can hold the whole sample used by
// the text check.
CharWalker::CharWalker(InputEncoding mode, FileOpener& opener, std::size_t chunkSize)
    : m_mode(mode), m_opener(opener), m_chunkSize(std::max<std::size_t>(chunkSize, kTextCheckBytes))
{
}

WalkResult CharWalker::Walk(const std::string& path, const Visit& visit, std::size_t position)
{
    // The opening is passed as a function because walkSource may have to open the file twice.
    return walkSource([&] { return OpenInput(m_opener, path, position); }, visit);
}

WalkResult CharWalker::WalkBytes(std::string_view bytes, const Visit& visit)
{
    // Each call makes a source that starts at the first byte again, so a second pass works as it
    // does for a file. The bytes must stay alive until WalkBytes returns.
    return walkSource([bytes] { return OpenResult{std::make_unique<MemorySource>(bytes), std::string()}; }, visit);
}

// Reads the first piece, settles the encoding, then decodes piece by piece and passes each batch
// to `visit`. Failed, empty and non-text inputs return before `visit` is called.
WalkResult CharWalker::walkSource(const Opener& open, const Visit& visit)
{
    OpenResult opened = open();
    if (!opened.source) {
        return {FileOutcome::OpenFailed, InputEncoding::Sjis, std::move(opened.reason)};
    }
    std::unique_ptr<ByteSource> source = std::move(opened.source);
    m_buffer.resize(m_chunkSize);
    std::size_t filled = ReadFull(*source, m_buffer.data(), m_buffer.size());
    if (filled == 0) {
        return {FileOutcome::EmptyFile, InputEncoding::Sjis, std::string()};
    }
    InputEncoding encoding = InputEncoding::Sjis;
    const auto* data = reinterpret_cast<const unsigned char*>(m_buffer.data());
    if (m_mode == InputEncoding::Sjis) {
        if (!LooksLikeText(std::string_view(m_buffer.data(), std::min(filled, kTextCheckBytes)))) {
            return {FileOutcome::NotText, InputEncoding::Sjis, std::string()};
        }
    } else {
        // The encoding as the survey decides it. Usually the first piece tells; when it does not,
        // the file is read through once to decide and then walked from its start again.
        static const LineSink ignore = [](const std::string&) {};
        m_detect.Begin(m_mode, ignore);
        bool text = m_detect.Feed(data, filled);
        // A piece that does not fill the buffer is taken as the whole input, so there is no need
        // for a second pass.
        const bool whole = filled < m_buffer.size();
        if (text && !whole && !m_detect.settled()) {
            std::vector<char> piece(m_chunkSize);
            while (text && !m_detect.settled()) {
                const std::size_t n = ReadFull(*source, piece.data(), piece.size());
                if (n == 0) {
                    break;
                }
                text = m_detect.Feed(reinterpret_cast<const unsigned char*>(piece.data()), n);
            }
            // The input ended with the encoding still open; End makes the detector decide from
            // what it has seen.
            if (text && !m_detect.settled()) {
                m_detect.End();
                text = !m_detect.notText();
            }
            // Closed before it is opened again: an archive member read as it streams holds its
            // archive until it is closed, and the second open would wait for it for ever.
            source.reset();
            opened = open();
            if (!opened.source) {
                return {FileOutcome::OpenFailed, InputEncoding::Sjis, std::move(opened.reason)};
            }
            source = std::move(opened.source);
            // The first piece is read again into the same buffer, so `data` still points at it.
            filled = ReadFull(*source, m_buffer.data(), m_buffer.size());
        } else if (text && !m_detect.settled()) {
            m_detect.End();
            text = !m_detect.notText();
        }
        if (!text) {
            return {FileOutcome::NotText, InputEncoding::Sjis, std::string()};
        }
        encoding = m_detect.encoding();
    }

    // Room for one character per byte plus the slack, as Decoder requires; each batch is handed
    // over before the next piece is decoded.
    m_batch.resize(m_chunkSize + Decoder::kBatchSlack);
    Decoder decoder(encoding);
    // The span points into m_batch, which the next piece overwrites, so `visit` must not keep it.
    // It may be empty.
    const auto handOver = [&] {
        visit(std::span<const PackedChar>(
            m_batch.data(), static_cast<std::size_t>(decoder.cursor() - m_batch.data())));
        decoder.Start(m_batch.data());
    };
    decoder.Start(m_batch.data());
    std::size_t skip = 0;
    if (encoding != InputEncoding::Sjis && encoding != InputEncoding::Ascii) {
        std::size_t length = 0;
        // The mark is skipped only when it is the one of the chosen encoding: for UTF-8 that is 3
        // bytes. At most three bytes are looked at, fewer in a shorter input.
        if (ByteOrderMark(data, std::min<std::size_t>(filled, 3), length) == encoding) {
            skip = length;
        }
    }
    decoder.Feed(data + skip, data + filled);
    // A full buffer means there may be more. When the length is an exact multiple of the chunk,
    // the last read returns 0, Feed gets an empty range and the loop ends.
    while (filled == m_buffer.size()) {
        handOver();
        filled = ReadFull(*source, m_buffer.data(), m_buffer.size());
        decoder.Feed(data, data + filled);
    }
    // End may still write characters, so the last batch goes out only after it.
    decoder.End();
    handOver();
    return {FileOutcome::Processed, m_mode == InputEncoding::Sjis ? InputEncoding::Sjis : encoding, std::string()};
}

CharDecoder::CharDecoder(InputEncoding encoding, std::uint32_t isoState)
    : m_decoder(std::make_unique<CharWalker::Decoder>(encoding, isoState))
{
}

// Defined here because destroying the unique_ptr needs the complete Decoder type.
CharDecoder::~CharDecoder() = default;

// `out` needs room for one character per byte plus Decoder::kBatchSlack. Each call may use a
// different buffer, as unfinished characters are kept in the decoder and not in the output.
PackedChar* CharDecoder::Feed(const unsigned char* p, const unsigned char* end, PackedChar* out)
{
    m_decoder->Start(out);
    m_decoder->Feed(p, end);
    return m_decoder->cursor();
}

// Writes what the last Feed left waiting, so `out` needs room even though no bytes are passed.
PackedChar* CharDecoder::End(PackedChar* out)
{
    m_decoder->Start(out);
    m_decoder->End();
    return m_decoder->cursor();
}

}  // namespace kazoemi
