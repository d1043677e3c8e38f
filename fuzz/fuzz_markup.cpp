// SPDX-License-Identifier: MIT
// The markup readers take any bytes a file may hold, read in pieces of any size. The input is
//
//   byte 0     the reader: Aozora Bunko's format in Shift_JIS or UTF-8, an HTML page, Aozora
//              Bunko's XHTML (the page as CP932)
//   byte 1     the size of the pieces the file is fed in (1 + the byte)
//   the rest   the file
//
// Beyond not crashing: fed in pieces or whole, the Aozora reader makes the same text and the same
// counts, and keeps every line feed of the file, so line numbers stay the file's. libxml2's push
// parser may read malformed markup ("</ >" cut after "<") differently depending on where its
// chunks end, so the HTML reader is only run both ways here; MarkupSource feeds it chunks at fixed
// offsets of the file, so that a page gives the same counts however it is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/aozoratext.h"
#include "engine/htmltext.h"
#include "fuzzcheck.h"

namespace {

template <typename Reader>
std::pair<std::string, kazoemi::MarkupCounts> feed(Reader& reader, std::string_view bytes, std::size_t piece)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.Feed(bytes.substr(at, std::min(piece, bytes.size() - at)), out);
    }
    reader.Finish(out);
    return {out, reader.counts()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kazoemi;
    if (size < 2) {
        return 0;
    }
    const unsigned which = data[0] % 4;
    const std::size_t piece = 1 + static_cast<std::size_t>(data[1]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    if (which < 2) {
        const TextBytes form = which == 0 ? TextBytes::Sjis : TextBytes::Utf8;
        AozoraText whole(form);
        AozoraText pieces(form);
        const auto a = feed(whole, bytes, bytes.size() + 1);
        FUZZ_CHECK(feed(pieces, bytes, piece) == a);
        FUZZ_CHECK(std::count(a.first.begin(), a.first.end(), '\n') == std::count(bytes.begin(), bytes.end(), '\n'));
    } else {
        const MarkupKind kind = which == 2 ? MarkupKind::Html : MarkupKind::AozoraHtml;
        HtmlText whole(TextBytes::Sjis, kind, "CP932");
        HtmlText pieces(TextBytes::Sjis, kind, "CP932");
        const auto a = feed(whole, bytes, bytes.size() + 1);
        const auto b = feed(pieces, bytes, piece);
        FUZZ_CHECK(a.second.kind == kind && b.second.kind == kind);
    }
    return 0;
}
