// SPDX-License-Identifier: MIT
// The automatic choice of encoding takes any bytes a dropped file may hold, in pieces of any size.
// The input is as in decodefuzz.h. Beyond not crashing:
// - fed in pieces or whole, the file gives the same survey and the same encoding;
// - the survey is that of the file read in the encoding chosen: as a named UTF-8, UTF-16, EUC-JP
//   or ISO-2022-JP file (whose decoders the other targets hold against their references), or, for
//   Shift_JIS and ASCII, as the Shift-JIS scan counts the bytes.
#include "decodefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kazoemi;
    std::size_t piece = 1;
    if (size >= 1) {
        piece = 1 + static_cast<std::size_t>(data[0]);
        ++data;
        --size;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fuzz::Survey whole = fuzz::surveyDecoded(InputEncoding::Auto, bytes, bytes.size() + 1);
    FUZZ_CHECK(fuzz::surveyDecoded(InputEncoding::Auto, bytes, piece) == whole);
    if (whole.notText) {
        return 0;
    }
    if (whole.readAs == InputEncoding::Sjis || whole.readAs == InputEncoding::Ascii) {
        static const auto catalogue = std::make_unique<CharCatalogue>();
        fuzz::Survey scan;
        catalogue->ResetCatalogue();
        CountBuffer(bytes, *catalogue, scan.half, scan.full,
                    [&scan](const std::string& line) { scan.log.push_back(line); });
        for (const CharEntry& e : catalogue->entries()) {
            scan.counts.push_back(e.count);
        }
        scan.readAs = whole.readAs;
        FUZZ_CHECK(scan == whole);
        if (whole.readAs == InputEncoding::Ascii) {
            for (const char c : bytes) {
                FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
            }
        }
        return 0;
    }
    FUZZ_CHECK(whole.readAs != InputEncoding::Auto);
    FUZZ_CHECK(fuzz::surveyDecoded(whole.readAs, bytes, bytes.size() + 1) == whole);
    return 0;
}
