// SPDX-License-Identifier: MIT
#pragma once
// The text of an HTML page, from its bytes as they are read, through libxml2's HTML parser (its
// push parser, so a page of any size is read a chunk at a time): what the page shows, without its
// tags, comments, head, scripts and styles, with its entities and character references decoded.
// A no-break space (&nbsp;) is counted as a space.
//
// Read as Aozora Bunko's XHTML, the page also loses its ruby readings (<rt>, <rp>), its notes
// (<span class="notes">) and its title and source blocks (<div class="metadata">,
// "bibliographical_information", "notation_notes", "after_text"); a gaiji picture
// (<img class="gaiji">) counts as the character its alt text names (see GaijiNamed).
//
// Line ends are the text's own: a page's lines are the line feeds of its text, not those inside
// its tags.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/markupout.h"
#include "engine/textmode.h"

namespace kazoemi {

class HtmlText {
public:
    // `kind`: Html or AozoraHtml. `charset`: the encoding the page is in, as libxml2 names
    // encodings ("CP932", "UTF-8", "EUC-JP"); empty to let the parser find it in the page.
    HtmlText(TextBytes bytes, MarkupKind kind, const std::string& charset);
    ~HtmlText();
    HtmlText(const HtmlText&) = delete;
    HtmlText& operator=(const HtmlText&) = delete;

    void Feed(std::string_view bytes, std::string& out);
    void Finish(std::string& out);

    const MarkupCounts& counts() const;
    const std::unordered_map<char32_t, std::int64_t>& outside() const;

    // Whether the start of a file is an HTML page: after a byte-order mark and white space, "<!DOCTYPE
    // html", "<html" or an XML declaration followed by "<html" (any case).
    static bool Looks(std::string_view head);
    // Whether an HTML page is Aozora Bunko's XHTML: it holds class="main_text" or a gaiji picture.
    static bool LooksAozora(std::string_view head);
    // The charset an HTML page declares near its start (<meta charset=...>, or the content type's
    // "charset=..."), as written; empty when it declares none.
    static std::string DeclaredCharset(std::string_view head);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}  // namespace kazoemi
