// SPDX-License-Identifier: MIT
#pragma once
// A file's text without its markup, as a source the scanner reads like any other: the bytes of
// another source (a file, an archive's member) through AozoraText or HtmlText, as the text mode
// and the start of the file say.
//
// The readers keep their state from one read to the next, so a ruby, a note or a tag may straddle
// any chunk edge. What they give cannot be cut into parts at a line feed of the file (a part would
// not know whether it starts in a title block, an open tag or a script), so the source tells no
// size and gives no readers of its own: a file read through it is counted in one pass, while other
// files are read at the same time as ever.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/aozoratext.h"
#include "engine/fileopener.h"
#include "engine/htmltext.h"
#include "engine/inputencoding.h"
#include "engine/textmode.h"

namespace kazoemi {

class MarkupSource : public ByteSource {
public:
    // `mode` is not Plain. `encoding`: the run's, how the counter reads the bytes (Sjis: Shift_JIS
    // bytes come out; otherwise the file's own bytes for a text, UTF-8 for an HTML page, see
    // readAs()). `inner` must outlive the source.
    MarkupSource(ByteSource& inner, TextMode mode, InputEncoding encoding);
    ~MarkupSource() override;

    std::size_t read(char* dst, std::size_t capacity) override;
    bool changed(std::int64_t bytesRead) const override;

    // The bytes read from the file so far (all of them once read() has returned 0).
    std::int64_t fileBytes() const { return m_fileBytes; }
    // What leaving the markup out changed; kind None when the file was read as it is (its text
    // shows no markup of the mode, or the format is not read in the file's encoding).
    MarkupCounts counts() const;
    // The characters CP932 cannot hold that the markup named, when Shift_JIS bytes come out.
    std::unordered_map<char32_t, std::int64_t> outside() const;
    // The encoding the counter is to read what comes out in: the run's, or UTF-8 for an HTML page
    // outside Shift_JIS mode. Known after the first read().
    InputEncoding readAs() const { return m_readAs; }

private:
    void begin();
    std::size_t fill();

    ByteSource& m_inner;
    TextMode m_mode;
    InputEncoding m_encoding;
    InputEncoding m_readAs;
    bool m_begun = false;
    bool m_ended = false;
    std::int64_t m_fileBytes = 0;
    std::vector<char> m_in;
    std::string m_out;  // bytes made and not yet read
    std::size_t m_outAt = 0;
    std::unique_ptr<AozoraText> m_aozora;
    std::unique_ptr<HtmlText> m_html;
};

}  // namespace kazoemi
