// SPDX-License-Identifier: MIT
#include "engine/unicodecp932.h"

#include <iconv.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/iconvopen.h"

namespace kazoemi {
namespace {

// One iconv conversion to UTF-32 (or from it), closed on every path.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(OpenIconv(to, from))
    {
        // A throw here means the destructor does not run, so iconv_close is not given the invalid
        // descriptor.
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~Iconv() { iconv_close(m_cd); }
    // The object owns its descriptor; a copy would close it a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The output of converting all of `in`, or nothing when iconv refuses it.
    std::optional<std::string> convert(const char* in, std::size_t size)
    {
        // Puts the converter back to its initial state, so a refused or cut-off sequence leaves
        // nothing behind for the next call.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = size;
        char out[16];
        char* dst = out;
        std::size_t dstLeft = sizeof out;
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0) {
            return std::nullopt;
        }
        // Without input, iconv writes out whatever the converter still held back.
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        return std::string(out, static_cast<std::size_t>(dst - out));
    }

private:
    iconv_t m_cd;
};

// The one code point that `bytes` decode to, or nothing.
std::optional<char32_t> decodeOne(Iconv& decoder, const char* bytes, std::size_t size)
{
    const std::optional<std::string> out = decoder.convert(bytes, size);
    // Four bytes are exactly one UTF-32 unit, so bytes that decode to two characters are refused.
    if (!out || out->size() != 4) {
        return std::nullopt;
    }
    std::uint32_t cp;
    std::memcpy(&cp, out->data(), sizeof cp);
    return cp;
}

// The CP932 code the encoder writes for `cp`, or nothing.
std::optional<std::uint16_t> encodeOne(Iconv& encoder, char32_t cp)
{
    const auto u = static_cast<std::uint32_t>(cp);
    char in[4];
    std::memcpy(in, &u, sizeof in);
    const std::optional<std::string> out = encoder.convert(in, sizeof in);
    if (!out || out->empty() || out->size() > 2) {
        return std::nullopt;
    }
    const auto first = static_cast<unsigned char>((*out)[0]);
    if (out->size() == 1) {
        return first;
    }
    return static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>((*out)[1]));
}

// The second Unicode forms of CP932 characters that the CP932 decoder never gives but its
// encoder takes (see the header).
constexpr char32_t kSecondForms[] = {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C};

// The order matters: CP932 is decoded first, then doubled characters and second forms are settled
// in fromBmp, and only then are the EUC-JP tables derived from it.
std::unique_ptr<Cp932Tables> buildTables()
{
    auto t = std::make_unique<Cp932Tables>();
    // Naming the byte order keeps iconv from writing a byte-order mark, which would break the
    // four-byte check in decodeOne.
    Iconv fromCp932("UTF-32LE", "CP932");
    Iconv toCp932("CP932", "UTF-32LE");
    Iconv fromEucJp("UTF-32LE", "EUC-JP-MS");

    // What every CP932 code decodes to (0 when nothing), by code.
    std::vector<char32_t> decoded(0x10000, 0);
    t->fromBmp.fill(kNoCp932);
    // Set by hand, so that 0x5C and 0x7E stay U+005C and U+007E whatever the converter makes of
    // them.
    for (unsigned b = 0; b < 0x80; ++b) {
        t->fromBmp[b] = static_cast<std::uint16_t>(b);
        t->assigned.set(b);
        decoded[b] = b;
    }
    std::vector<char32_t> repeated;  // code points that two codes decode to
    // The first code to reach a code point holds it for now; later ones only note it in
    // `repeated`. Refused bytes and code points beyond the BMP leave no entry.
    auto take = [&](unsigned code, const char* bytes, std::size_t size) {
        const std::optional<char32_t> cp = decodeOne(fromCp932, bytes, size);
        if (!cp || *cp >= 0x10000) {
            return;
        }
        decoded[code] = *cp;
        t->assigned.set(code);
        if (t->fromBmp[*cp] == kNoCp932) {
            t->fromBmp[*cp] = static_cast<std::uint16_t>(code);
        } else {
            repeated.push_back(*cp);
        }
    };
    for (unsigned b = 0xA1; b <= 0xDF; ++b) {
        const char byte = static_cast<char>(b);
        take(b, &byte, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        // 0xA0 to 0xDF never lead a pair here; the half-width kana among them were taken above as
        // single bytes.
        if (lead >= 0xA0 && lead < 0xE0) {
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            take(lead << 8 | trail, bytes, 2);
        }
    }
    // A character CP932 holds twice goes where the encoder puts it; so do the second forms.
    for (const char32_t cp : repeated) {
        // The code must decode back to cp, otherwise the first code found stays. U+7E8A, met first
        // at 0xED40, moves to 0xFA5C this way.
        if (const std::optional<std::uint16_t> code = encodeOne(toCp932, cp); code && decoded[*code] == cp) {
            t->fromBmp[cp] = *code;
        }
    }
    for (const char32_t cp : kSecondForms) {
        // A round trip cannot be asked for here: U+301C encodes to 0x8160, which decodes to
        // U+FF5E. It is enough that the code is assigned.
        if (const std::optional<std::uint16_t> code = encodeOne(toCp932, cp); code && decoded[*code] != 0) {
            t->fromBmp[cp] = *code;
        }
    }

    for (unsigned row = 1; row <= 94; ++row) {
        for (unsigned cell = 1; cell <= 94; ++cell) {
            const std::size_t at = (row - 1) * 94 + cell - 1;
            if (row <= 84 || (row >= 89 && row <= 92)) {
                const char32_t cp = decoded[SjisOfJisPosition(row, cell)];
                // Going back through fromBmp joins doubled characters: row 13, cell 80 is 0x8790,
                // decodes to U+2252 and ends at 0x81E0.
                t->jis0208[at] = cp != 0 ? t->fromBmp[cp] : kNoChar;
            } else {
                const char pair[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
                const std::optional<char32_t> userDefined = decodeOne(fromEucJp, pair, 2);
                t->jis0208[at] = userDefined ? TargetOfCodePoint(*t, *userDefined) : kNoChar;
            }

            const char bytes[3] = {static_cast<char>(0x8F), static_cast<char>(0xA0 + row),
                                   static_cast<char>(0xA0 + cell)};
            const std::optional<char32_t> supplementary = decodeOne(fromEucJp, bytes, 3);
            // Unlike a position without a character, one whose character CP932 lacks keeps its
            // code point, marked with kOutsideBit.
            t->jis0212[at] = supplementary ? TargetOfCodePoint(*t, *supplementary) : kNoChar;
        }
    }
    for (unsigned key = 0; key < 0x80; ++key) {
        t->eucJpKeys.set(key);
    }
    for (unsigned kana = 0xA1; kana <= 0xDF; ++kana) {
        // 0x8E is the EUC-JP prefix of a half-width kana, so kana 0xB1 has the key 0x8EB1.
        t->eucJpKeys.set(0x8E00 | kana);
    }
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            // The bytes 0xA1 0xC1 give index 0 * 94 + 32, which is row 1, cell 33.
            t->eucJpKeys.set(lead << 8 | trail, t->jis0208[(lead - 0xA1) * 94 + trail - 0xA1] != kNoChar);
        }
    }
    return t;
}

}  // namespace

const Cp932Tables& Cp932Tables::Get()
{
    // Initialised once even when threads race; if building throws, the next call tries again.
    static const std::unique_ptr<Cp932Tables> tables = buildTables();
    return *tables;
}

}  // namespace kazoemi
