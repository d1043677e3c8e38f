// SPDX-License-Identifier: MIT
#include "engine/htmltext.h"

#include <dlfcn.h>
#include <iconv.h>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <type_traits>
#include <vector>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// The functions of libxml2 the reader calls, from the library loaded on first use: only a run
// that reads an HTML page pays for it (and for the ICU it brings).
struct LibXml {
    decltype(&htmlCreatePushParserCtxt) createPushParser = nullptr;
    decltype(&htmlCtxtUseOptions) useOptions = nullptr;
    decltype(&htmlParseChunk) parseChunk = nullptr;
    decltype(&htmlFreeParserCtxt) freeParser = nullptr;
    decltype(&xmlFindCharEncodingHandler) findEncoding = nullptr;
    decltype(&xmlSwitchToEncoding) switchToEncoding = nullptr;
    std::string failure;  // CP932, when the library or one of its functions is missing

    static const LibXml& Get()
    {
        static const LibXml lib = load();
        return lib;
    }

private:
    static LibXml load()
    {
        LibXml lib;
        // Kept loaded for the life of the process.
        void* handle = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            lib.failure = Utf8ToSjis("libxml2 を読み込めません: ") + (why != nullptr ? why : "");
            return lib;
        }
        bool found = true;
        const auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            found = found && function != nullptr;
        };
        bind(lib.createPushParser, "htmlCreatePushParserCtxt");
        bind(lib.useOptions, "htmlCtxtUseOptions");
        bind(lib.parseChunk, "htmlParseChunk");
        bind(lib.freeParser, "htmlFreeParserCtxt");
        bind(lib.findEncoding, "xmlFindCharEncodingHandler");
        bind(lib.switchToEncoding, "xmlSwitchToEncoding");
        void (*initParser)() = nullptr;
        bind(initParser, "xmlInitParser");
        if (!found) {
            lib.failure = Utf8ToSjis("libxml2 に必要な関数がありません");
            return lib;
        }
        // Once, before parsers on several threads use the library's shared tables.
        initParser();
        return lib;
    }
};

// A byte the page's charset cannot read reaches the parser as one of these private-use code points
// (plane 16, 0x10FF00 + the byte), which the text gives back as the byte itself: the counter then
// sees it as the broken byte it is, where the parser would have stopped at it.
constexpr char32_t kRawByteBase = 0x10FF00;

// Why the text inside an element is not counted.
enum class Skip { None, Hidden, Ruby, Note, Block };

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool hasClass(const xmlChar** attrs, std::string_view wanted)
{
    for (const xmlChar** a = attrs; a != nullptr && a[0] != nullptr; a += 2) {
        if (lower(reinterpret_cast<const char*>(a[0])) != "class" || a[1] == nullptr) {
            continue;
        }
        const std::string_view classes(reinterpret_cast<const char*>(a[1]));
        std::size_t start = 0;
        while (start < classes.size()) {
            const std::size_t end = std::min(classes.find(' ', start), classes.size());
            if (classes.substr(start, end - start) == wanted) {
                return true;
            }
            start = end + 1;
        }
    }
    return false;
}

std::string attribute(const xmlChar** attrs, std::string_view name)
{
    for (const xmlChar** a = attrs; a != nullptr && a[0] != nullptr; a += 2) {
        if (lower(reinterpret_cast<const char*>(a[0])) == name && a[1] != nullptr) {
            return reinterpret_cast<const char*>(a[1]);
        }
    }
    return {};
}

// The code points of UTF-8 text, as libxml2 gives it (always well formed).
template <typename F>
void eachCodePoint(std::string_view utf8, F&& f)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        f(c);
        i += length;
    }
}

}  // namespace

struct HtmlText::State {
    MarkupOut out;
    MarkupCounts counts;
    std::string text;  // made by the callbacks, handed out by Feed
    struct Open {
        std::string name;
        Skip skip;
    };
    std::vector<Open> open;
    htmlParserCtxtPtr parser = nullptr;
    // The page's bytes to UTF-8 for the parser, which is told UTF-8 and never converts itself.
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    std::string pending;  // the start of a character cut at the end of the last bytes
    std::string converted;  // what convert() made
    std::string mark;       // the byte-order mark of the page's charset (none for most)
    bool begun = false;

    void convert(std::string_view bytes, bool final)
    {
        converted.clear();
        std::string in;
        if (!pending.empty()) {
            in = pending + std::string(bytes);
            bytes = in;
            pending.clear();
        }
        if (!begun) {
            // The page's byte-order mark would only be one more character: it goes, once enough
            // bytes have come to tell.
            if (!final && bytes.size() < mark.size() && mark.starts_with(bytes)) {
                pending.assign(bytes);
                return;
            }
            begun = true;
            if (!mark.empty() && bytes.starts_with(mark)) {
                bytes.remove_prefix(mark.size());
            }
        }
        const auto raw = [this](unsigned char b) { converted += CodePointUtf8(kRawByteBase + b); };
        if (toUtf8 == reinterpret_cast<iconv_t>(-1)) {
            converted.assign(bytes);  // UTF-8 already, as far as anyone can tell
            passNul();
            return;
        }
        std::vector<char> buffer(bytes.size() * 4 + 64);
        char* inPointer = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* outPointer = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t done = iconv(toUtf8, &inPointer, &inLeft, &outPointer, &outLeft);
            const int error = errno;
            converted.append(buffer.data(), buffer.size() - outLeft);
            if (done != static_cast<std::size_t>(-1)) {
                break;
            }
            if (error == EILSEQ) {
                raw(static_cast<unsigned char>(*inPointer));
                ++inPointer;
                --inLeft;
            } else if (error == EINVAL) {
                if (!final) {
                    pending.assign(inPointer, inLeft);
                    break;
                }
                for (; inLeft > 0; --inLeft) {
                    raw(static_cast<unsigned char>(*inPointer++));
                }
            } else if (error != E2BIG) {
                break;
            }
        }
        if (final) {
            char* outPointer = buffer.data();
            std::size_t outLeft = buffer.size();
            iconv(toUtf8, nullptr, nullptr, &outPointer, &outLeft);
            converted.append(buffer.data(), buffer.size() - outLeft);
        }
        passNul();
    }

    // A NUL ends the parser's reading of a chunk, wherever the chunk was cut: it goes on as the
    // byte it is, as one the charset cannot read does.
    void passNul()
    {
        std::size_t at = converted.find('\0');
        if (at == std::string::npos) {
            return;
        }
        const std::string marker = CodePointUtf8(kRawByteBase);
        std::string passed;
        std::size_t from = 0;
        for (; at != std::string::npos; at = converted.find('\0', from)) {
            passed.append(converted, from, at - from);
            passed += marker;
            from = at + 1;
        }
        passed.append(converted, from);
        converted.swap(passed);
    }

    State(TextBytes bytes, MarkupKind kind) : out(bytes) { counts.kind = kind; }

    Skip skipping() const { return open.empty() ? Skip::None : open.back().skip; }

    void start(std::string name, const xmlChar** attrs)
    {
        Skip skip = skipping();
        const bool aozora = counts.kind == MarkupKind::AozoraHtml;
        if (skip == Skip::None) {
            if (name == "head" || name == "script" || name == "style" || name == "template") {
                skip = Skip::Hidden;
            } else if (aozora && (name == "rt" || name == "rp")) {
                skip = Skip::Ruby;
            } else if (aozora && name == "span" && hasClass(attrs, "notes")) {
                skip = Skip::Note;
                ++counts.notes;
            } else if (aozora && name == "div" &&
                       (hasClass(attrs, "metadata") || hasClass(attrs, "bibliographical_information") ||
                        hasClass(attrs, "notation_notes") || hasClass(attrs, "after_text"))) {
                skip = Skip::Block;
            } else if (aozora && name == "img" && hasClass(attrs, "gaiji")) {
                gaiji(attribute(attrs, "alt"));
            }
        }
        open.push_back({std::move(name), skip});
    }

    void end(std::string_view name)
    {
        // The parser closes what a page leaves open; an end tag of nothing open is ignored.
        for (std::size_t k = open.size(); k-- > 0;) {
            if (open[k].name == name) {
                open.resize(k);
                return;
            }
        }
    }

    void characters(std::string_view utf8)
    {
        switch (skipping()) {
        case Skip::None:
            eachCodePoint(utf8, [this](char32_t c) {
                if (c >= kRawByteBase && c <= kRawByteBase + 0xFF) {
                    text.push_back(static_cast<char>(c - kRawByteBase));
                } else {
                    out.Char(c == 0xA0 ? U' ' : c, text);
                }
            });
            return;
        case Skip::Ruby:
            eachCodePoint(utf8, [this](char32_t) { ++counts.rubyChars; });
            return;
        case Skip::Block:
            eachCodePoint(utf8, [this](char32_t c) { counts.blockChars += c == '\n' || c == '\r' ? 0 : 1; });
            return;
        case Skip::Hidden:
        case Skip::Note:
            return;
        }
    }

    void gaiji(const std::string& alt)
    {
        std::string ascii;
        eachCodePoint(alt, [&ascii](char32_t c) {
            if (c < 0x80) {
                ascii.push_back(static_cast<char>(c));
            } else if (c >= U'０' && c <= U'９') {
                ascii.push_back(static_cast<char>('0' + (c - U'０')));
            } else if (c == U'－' || c == U'−') {
                ascii.push_back('-');
            } else {
                ascii.push_back('\x01');
            }
        });
        const std::u32string chars = GaijiNamed(ascii);
        if (chars.empty()) {
            ++counts.gaijiUnresolved;
            out.Char(kGaijiNoteCodePoint, text);
            return;
        }
        ++counts.gaijiResolved;
        for (const char32_t c : chars) {
            out.Char(c, text);
        }
    }
};

namespace {

HtmlText::State& stateOf(void* context)
{
    return *static_cast<HtmlText::State*>(context);
}

void onStart(void* context, const xmlChar* name, const xmlChar** attrs)
{
    stateOf(context).start(lower(reinterpret_cast<const char*>(name)), attrs);
}

void onEnd(void* context, const xmlChar* name)
{
    stateOf(context).end(lower(reinterpret_cast<const char*>(name)));
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    stateOf(context).characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

// The parser's complaints about a page are no part of its text.
void quiet(void*, const char*, ...) {}

}  // namespace

HtmlText::HtmlText(TextBytes bytes, MarkupKind kind, const std::string& charset)
    : m_state(std::make_unique<State>(bytes, kind))
{
    const LibXml& lib = LibXml::Get();
    if (!lib.failure.empty()) {
        // The page cannot be read: an error file with the reason, as a failed read is.
        throw SystemError(lib.failure);
    }
    static htmlSAXHandler handler = [] {
        htmlSAXHandler h{};
        h.startElement = onStart;
        h.endElement = onEnd;
        h.characters = onCharacters;
        h.cdataBlock = onCharacters;  // script and style text, skipped with their element
        h.warning = quiet;
        h.error = quiet;
        return h;
    }();
    m_state->parser = lib.createPushParser(&handler, m_state.get(), nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    if (m_state->parser == nullptr) {
        throw std::bad_alloc();
    }
    // Its complaints go to the handler's quiet functions: the options that silence them would send
    // them to standard error instead.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;
    if (xmlCharEncodingHandlerPtr encoding = lib.findEncoding("UTF-8")) {
        lib.switchToEncoding(m_state->parser, encoding);
    }
    lib.useOptions(m_state->parser, options);
    // glibc's converter reads the page (an unknown charset as CP932, what Japanese pages that
    // name none are mostly in): bytes it cannot read go on to the counter as they are.
    const std::string from = charset.empty() ? std::string("UTF-8") : charset;
    const std::string name = lower(from);
    m_state->mark = name == "utf-8" || name == "utf8"        ? "\xEF\xBB\xBF"
                    : name == "utf-16le" || name == "utf16le" ? "\xFF\xFE"
                    : name == "utf-16be" || name == "utf16be" ? "\xFE\xFF"
                                                              : "";
    m_state->toUtf8 = iconv_open("UTF-8", from.c_str());
    if (m_state->toUtf8 == reinterpret_cast<iconv_t>(-1)) {
        m_state->toUtf8 = iconv_open("UTF-8", "CP932");
    }
}

HtmlText::~HtmlText()
{
    LibXml::Get().freeParser(m_state->parser);
    if (m_state->toUtf8 != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(m_state->toUtf8);
    }
}

void HtmlText::Feed(std::string_view bytes, std::string& out)
{
    constexpr std::size_t kPiece = std::size_t{64} << 20;  // the parser counts in int
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kPiece);
        m_state->convert(bytes.substr(0, n), false);
        LibXml::Get().parseChunk(m_state->parser, m_state->converted.data(), static_cast<int>(m_state->converted.size()), 0);
        bytes.remove_prefix(n);
    }
    out.append(m_state->text);
    m_state->text.clear();
}

void HtmlText::Finish(std::string& out)
{
    m_state->convert({}, true);
    LibXml::Get().parseChunk(m_state->parser, m_state->converted.data(), static_cast<int>(m_state->converted.size()), 1);
    out.append(m_state->text);
    m_state->text.clear();
}

const MarkupCounts& HtmlText::counts() const
{
    return m_state->counts;
}

const std::unordered_map<char32_t, std::int64_t>& HtmlText::outside() const
{
    return m_state->out.outside();
}

bool HtmlText::Looks(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    std::string start = lower(head.substr(first, 1024));
    if (start.starts_with("<?xml")) {
        const std::size_t close = start.find("?>");
        if (close == std::string::npos) {
            return false;
        }
        start.erase(0, close + 2);
        start.erase(0, start.find_first_not_of(" \t\r\n") == std::string::npos ? start.size() : start.find_first_not_of(" \t\r\n"));
    }
    return start.starts_with("<!doctype html") || start.starts_with("<html");
}

bool HtmlText::LooksAozora(std::string_view head)
{
    const std::string text = lower(head.substr(0, 64 << 10));
    return text.find("class=\"main_text\"") != std::string::npos || text.find("class=\"gaiji\"") != std::string::npos;
}

std::string HtmlText::DeclaredCharset(std::string_view head)
{
    const std::string text = lower(head.substr(0, 4096));
    for (std::size_t at = text.find("charset"); at != std::string::npos; at = text.find("charset", at + 7)) {
        std::size_t k = at + 7;
        while (k < text.size() && (text[k] == ' ' || text[k] == '=' || text[k] == '"' || text[k] == '\'')) {
            ++k;
        }
        if (k == at + 7) {
            continue;
        }
        std::size_t end = k;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' || text[end] == '_')) {
            ++end;
        }
        if (end > k) {
            return std::string(head.substr(k, end - k));
        }
    }
    return {};
}

}  // namespace kazoemi
