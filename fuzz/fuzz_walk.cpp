// SPDX-License-Identifier: MIT
// The character walk of where and check takes any bytes a file may hold, in any of the survey's
// modes, read in pieces of any size. The input is
//
//   byte 0     the mode: a choice of the survey's input encodings (Shift_JIS, automatic, named)
//   byte 1     the size of the pieces the file is read in (300 + 7 * the byte)
//   the rest   the file
//
// Beyond not crashing: read in pieces or whole, the walk yields the same characters; a file the
// survey turns away yields none; otherwise its characters are the survey's counts one by one (the
// catalogue's, those outside CP932 and the invalid bytes) and its broken sequences are the
// survey's error lines, with their line numbers.
#include <vector>

#include "decodefuzz.h"
#include "engine/charwalker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kazoemi;
    if (size < 2) {
        return 0;
    }
    const InputEncoding mode = kInputEncodingChoices[data[0] % kInputEncodingChoices.size()];
    const std::size_t piece = 300 + 7 * static_cast<std::size_t>(data[1]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const auto walk = [&](std::size_t chunk, std::vector<PackedChar>& out) {
        CharWalker walker(mode, DefaultFileOpener(), chunk);
        return walker.WalkBytes(bytes, [&](std::span<const PackedChar> batch) { out.insert(out.end(), batch.begin(), batch.end()); })
            .outcome;
    };
    std::vector<PackedChar> whole;
    std::vector<PackedChar> pieces;
    const FileOutcome outcome = walk(bytes.size() + 300, whole);
    FUZZ_CHECK(walk(piece, pieces) == outcome);
    FUZZ_CHECK(pieces == whole);

    // The survey of the same bytes.
    static const auto catalogue = std::make_unique<CharCatalogue>();
    fuzz::Survey survey;
    bool text = !bytes.empty();
    if (mode == InputEncoding::Sjis) {
        text = text && LooksLikeText(bytes.substr(0, kTextCheckBytes));
        if (text) {
            catalogue->ResetCatalogue();
            CountBuffer(bytes, *catalogue, survey.half, survey.full,
                        [&survey](const std::string& line) { survey.log.push_back(line); });
            for (const CharEntry& e : catalogue->entries()) {
                survey.counts.push_back(e.count);
            }
        }
    } else if (text) {
        survey = fuzz::surveyDecoded(mode, bytes, bytes.size() + 1);
        text = !survey.notText;
    }
    FUZZ_CHECK((outcome == FileOutcome::Processed) == text);
    if (!text) {
        FUZZ_CHECK(whole.empty());
        return 0;
    }
    std::vector<std::int64_t> counts(kCatalogueSize, 0);
    std::map<char32_t, std::int64_t> outside;
    std::int64_t invalid = 0;
    std::vector<std::string> log;
    static const std::string prefix = Utf8ToSjis("エラー  ==> 不正な文字コード   Line ");
    PlaceCounter place;
    for (const PackedChar c : whole) {
        const WalkedChar w = Unpack(c, place.line, place.column);
        place.Advance(c);
        if (w.kind == WalkedChar::Code) {
            if (const int index = CharCatalogue::IndexOf(w.value); index >= 0) {
                ++counts[static_cast<std::size_t>(index)];
            }
        } else if (w.kind == WalkedChar::Outside) {
            ++outside[w.value];
        } else {
            invalid += w.value;
            log.push_back(prefix + std::to_string(w.line));
        }
    }
    FUZZ_CHECK(counts == survey.counts);
    FUZZ_CHECK(outside == survey.outside);
    FUZZ_CHECK(invalid == survey.half.invalid);
    FUZZ_CHECK(log == survey.log);
    FUZZ_CHECK(place.line == survey.half.lf + 1);
    return 0;
}
