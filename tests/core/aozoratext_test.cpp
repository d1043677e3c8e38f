// SPDX-License-Identifier: MIT
// Counting the text of a file without its markup: Aozora Bunko's format in Shift_JIS and UTF-8,
// its XHTML form, and any HTML page. The same work written in each form must give the same
// characters; the counts of the work are worked out by hand below.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/aozoratext.h"
#include "engine/archivesource.h"
#include "engine/entrychars.h"
#include "engine/filescan.h"
#include "engine/htmltext.h"
#include "engine/jisx0213.h"
#include "engine/surveyrun.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::RecordingView;
using testing::TempDir;

// The work, UTF-8, CR LF. Its body, lines 11 to 14, holds these characters once the markup is out:
//   line 11 "［＃３字下げ］一［＃「一」は中見出し］"           -> 一
//   line 12 "｜青い山《あおいやま》に※［＃…第3水準1-85-54］と※［＃…U+6318、185-2］。"
//                                                              -> 青 い 山 に 枘 と 挘 。
//   line 13 "川《かわ》と※［＃「口＋世」、140-上-10］。"        -> 川 と (外字注記) 。
//   line 14 "第4水準の※［＃「奄／大」、第4水準2-1-1］"         -> 第 4 水 準 の 𠂉
// Ruby left out: 《あおいやま》 (7) with its ｜ (1), 《かわ》 (4): 12 characters. Notes: 2.
// Gaiji resolved: 3; unresolved: 1. Lines 1 to 10 are the title and notation blocks, 16 on the
// source block.
const char* const kWork =
    "山の話\r\n"
    "作者\r\n"
    "\r\n"
    "-------------------------------------------------------\r\n"
    "【テキスト中に現れる記号について】\r\n"
    "《》：ルビ\r\n"
    "（例）山《やま》\r\n"
    "［＃］：入力者注\r\n"
    "-------------------------------------------------------\r\n"
    "\r\n"
    "［＃３字下げ］一［＃「一」は中見出し］\r\n"
    "｜青い山《あおいやま》に※［＃「木＋吶のつくり」、第3水準1-85-54］と※［＃「てへん＋劣」、U+6318、185-2］。\r\n"
    "川《かわ》と※［＃「口＋世」、140-上-10］。\r\n"
    "第4水準の※［＃「奄／大」、第4水準2-1-1］\r\n"
    "\r\n"
    "底本：「山の本」文庫\r\n"
    "入力：誰か\r\n";

// The same work as Aozora Bunko writes it in XHTML.
const char* const kWorkXhtml =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\">\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=Shift_JIS\" />\r\n"
    "<title>作者 山の話</title>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<div class=\"metadata\">\r\n<h1 class=\"title\">山の話</h1>\r\n<h2 class=\"author\">作者</h2>\r\n</div>\r\n"
    "<div class=\"main_text\"><br />\r\n"
    "<h3 class=\"naka-midashi\">一</h3><span class=\"notes\">［＃「一」は中見出し］</span><br />\r\n"
    "<ruby><rb>青い山</rb><rp>（</rp><rt>あおいやま</rt><rp>）</rp></ruby>に"
    "<img src=\"../../../gaiji/1-85/1-85-54.png\" alt=\"※(「木＋吶のつくり」、第3水準1-85-54)\" class=\"gaiji\" />と"
    "<img src=\"../../../gaiji/1-84/1-84-01.png\" alt=\"※(「てへん＋劣」、U+6318、185-2)\" class=\"gaiji\" />。<br />\r\n"
    "<ruby><rb>川</rb><rp>（</rp><rt>かわ</rt><rp>）</rp></ruby>と"
    "<img src=\"../../../gaiji/other/x.png\" alt=\"※(「口＋世」、140-上-10)\" class=\"gaiji\" />。<br />\r\n"
    "第4水準の<img src=\"../../../gaiji/2-01/2-01-01.png\" alt=\"※(「奄／大」、第4水準2-1-1)\" class=\"gaiji\" /><br />\r\n"
    "</div>\r\n"
    "<div class=\"bibliographical_information\">\r\n<hr />\r\n底本：「山の本」文庫<br />\r\n入力：誰か<br />\r\n</div>\r\n"
    "</body>\r\n</html>\r\n";

// What the work's body counts, by character (UTF-8).
const std::map<std::string, std::int64_t> kWorkChars{
    {"一", 1}, {"青", 1}, {"い", 1}, {"山", 1}, {"に", 1}, {"枘", 1}, {"と", 2}, {"挘", 1}, {"。", 2},
    {"川", 1}, {"\xEF\xBF\xBC", 1}, {"第", 1}, {"4", 1}, {"水", 1}, {"準", 1}, {"の", 1}, {"𠂉", 1},
};

// What one scan leaves behind, gathered so that a test can compare it in one go. Characters with a
// count of zero are left out of the map, so comparing it whole catches a character counted by
// mistake as well as one that was missed.
struct Counted {
    ScanResult result;
    HalfWidthTally half;
    FullWidthTally full;
    std::map<std::string, std::int64_t> chars;  // every catalogue and outside entry counted, UTF-8
    // The lines the scanner hands to its callback, in the order they come and in CP932: a broken
    // sequence shows here with the number of its line.
    std::vector<std::string> log;
};

// Scans one file and copies the counts out before the catalogue goes. The tests here leave chunk
// and jobs at their defaults; files read in small chunks by several jobs are tried through Survey
// at the end.
Counted scan(const std::string& path, TextMode mode, InputEncoding encoding, std::size_t chunk = kDefaultChunkSize,
             int jobs = 1)
{
    Counted c;
    // A new catalogue for each call: the counts live in its entries, so a shared one would add one
    // form's characters to the next form's.
    auto catalogue = std::make_unique<CharCatalogue>();
    FileScanner scanner(*catalogue, chunk, DefaultFileOpener(), encoding);
    scanner.SetTextMode(mode);
    scanner.SetJobs(jobs, 1);
    c.result = scanner.ScanFile(path, c.half, c.full, [&c](const std::string& line) { c.log.push_back(line); });
    for (const CharEntry& e : catalogue->entries()) {
        if (e.count != 0) {
            c.chars[EntryUtf8(e)] = e.count;
        }
    }
    // Characters the catalogue has no entry of its own for, such as 枘 from a gaiji note, are kept
    // apart from entries(); without this second pass they would be missing from the map.
    for (const CharEntry* e : catalogue->OutsideEntries()) {
        if (e->count != 0) {
            c.chars[EntryUtf8(*e)] = e->count;
        }
    }
    return c;
}

// Reads one work in six combinations of form, bytes and encoding setting, and expects the same
// body characters from each. Only the markup tallies may differ, since text and XHTML write their
// readings, notes and blocks differently.
TEST(AozoraWork, BodyCountsInEveryFormAndEncoding)
{
    TempDir dir;
    const std::string sjis = Utf8ToSjis(kWork);
    // A character CP932 lacks would be lost on the way to Shift_JIS, and the forms would then no
    // longer hold the same work. The round trip holds because kWork only describes 枘, 挘 and 𠂉 in
    // notes and does not contain them.
    ASSERT_EQ(SjisToUtf8(sjis), kWork) << "the work must be CP932 text";
    struct Form {
        const char* name;
        std::string bytes;
        InputEncoding encoding;
        MarkupKind kind;
    };
    // The last member is the kind the scan must report. The scan asks for TextMode::Aozora every
    // time, so the XHTML rows also show that this mode tells the page form from the text form by
    // its content.
    const std::vector<Form> forms{
        {"text, Shift_JIS mode", sjis, InputEncoding::Sjis, MarkupKind::Aozora},
        {"text, UTF-8 mode", kWork, InputEncoding::Utf8, MarkupKind::Aozora},
        {"text in UTF-8, auto", kWork, InputEncoding::Auto, MarkupKind::Aozora},
        {"text in Shift_JIS, auto", sjis, InputEncoding::Auto, MarkupKind::Aozora},
        {"XHTML, Shift_JIS mode", Utf8ToSjis(kWorkXhtml), InputEncoding::Sjis, MarkupKind::AozoraHtml},
        {"XHTML, auto", Utf8ToSjis(kWorkXhtml), InputEncoding::Auto, MarkupKind::AozoraHtml},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // The name is the same for every form and has no extension, so nothing but the bytes can
        // tell the forms apart.
        const std::string path = dir.write("work", form.bytes);
        const Counted c = scan(path, TextMode::Aozora, form.encoding);
        ASSERT_EQ(c.result.outcome, FileOutcome::Processed);
        // The size must stay that of the bytes on disk, although the counter is given a shorter
        // text once the markup is out.
        EXPECT_EQ(c.result.size, static_cast<std::int64_t>(form.bytes.size())) << "the file's size, not the text's";
        EXPECT_EQ(c.chars, kWorkChars);
        EXPECT_EQ(c.result.markup.kind, form.kind);
        // The XHTML's readings are in <rt>, with （） in <rp>: （あおいやま） and （かわ）.
        EXPECT_EQ(c.result.markup.rubyChars, form.kind == MarkupKind::Aozora ? 12 : 11);
        // The text has two notes, the indent ［＃３字下げ］ and the heading note. The XHTML has no note
        // for the indent, so only the one in its "notes" span is left. Gaiji notes are tallied
        // apart from these.
        EXPECT_EQ(c.result.markup.notes, form.kind == MarkupKind::Aozora ? 2 : 1);
        EXPECT_EQ(c.result.markup.gaijiResolved, 3);
        EXPECT_EQ(c.result.markup.gaijiUnresolved, 1);
        // 枘, 挘, 𠂉 and the 外字注記 entry, whether the markup or the decoder finds them outside CP932.
        EXPECT_EQ(c.result.outsideCp932, 4);
        // The seven are 一, 青, 山, 川, 第, 水 and 準. 枘, 挘 and 𠂉 are not among them, being counted as
        // outside CP932.
        EXPECT_EQ(c.full.kanji1, 7);
        // い, に and の once each and と twice; the readings あおいやま and かわ would add seven more if ruby
        // were let through.
        EXPECT_EQ(c.full.hiragana, 5);
        if (form.kind == MarkupKind::Aozora) {
            // Lines dropped as title, notation or source block still pass on their line ends,
            // which is why all 17 are counted although only four lines hold body text.
            EXPECT_EQ(c.half.lf, 17) << "the file's own lines";
            // Lines 1 to 10: 3 + 2 + 55 + 17 + 5 + 8 + 8 + 55; lines 16 and 17: 10 + 5.
            EXPECT_EQ(c.result.markup.blockChars, 168);
        } else {
            // 3 + 2 for the title and author, 10 + 5 for the two source lines. The XHTML has no
            // notation block; the 148 characters of that block and its two hyphen lines make up
            // the difference from 168.
            EXPECT_EQ(c.result.markup.blockChars, 20) << "山の話, 作者 and the source block";
        }
    }
}

// The counterpart of the test above: in plain mode the marks themselves are counted, and no note
// is turned into the character it describes.
TEST(AozoraWork, PlainModeCountsEveryByteAsBefore)
{
    TempDir dir;
    const std::string path = dir.write("work", Utf8ToSjis(kWork));
    const Counted plain = scan(path, TextMode::Plain, InputEncoding::Sjis);
    EXPECT_EQ(plain.result.markup.kind, MarkupKind::None);
    // One each in the notation block's 《》：ルビ and its example 山《やま》, and one in each of the body's
    // two rubies.
    EXPECT_EQ(plain.chars.at("《"), 4);
    EXPECT_EQ(plain.chars.at("※"), 4);
    EXPECT_EQ(plain.chars.count("枘"), 0u);
    // A text with no markup reads the same in every mode.
    const std::string bare = dir.write("bare", Utf8ToSjis("山と川\r\n"));
    // Asking for HTML does not make a file HTML: with no markup in it the kind stays None and the
    // text is counted as it stands.
    for (const TextMode mode : {TextMode::Auto, TextMode::Html}) {
        const Counted c = scan(bare, mode, InputEncoding::Sjis);
        EXPECT_EQ(c.result.markup.kind, MarkupKind::None);
        EXPECT_EQ(c.chars, (std::map<std::string, std::int64_t>{{"山", 1}, {"と", 1}, {"川", 1}}));
    }
}

// Taking the markup out must not shift the line numbers in the log, or a reader could not find the
// broken bytes in the file. The plain scan, which drops nothing, serves as the reference.
TEST(AozoraWork, BrokenSequencesKeepTheFilesLineNumbers)
{
    TempDir dir;
    // Line 5, after the title and notation blocks and a ruby: 81 20 is no character.
    const std::string text = Utf8ToSjis("題\r\n----------\r\n記号\r\n----------\r\n山《やま》") + "\x81\x20" +
                             Utf8ToSjis("川\r\n底本：某\r\n");
    const std::string path = dir.write("broken", text);
    const Counted plain = scan(path, TextMode::Plain, InputEncoding::Sjis);
    const Counted aozora = scan(path, TextMode::Aozora, InputEncoding::Sjis);
    ASSERT_EQ(plain.log.size(), 1u);
    EXPECT_TRUE(plain.log[0].ends_with("Line 5"));
    // The whole line is compared, not just its number: the four block lines and the ruby before
    // the broken pair may not change anything the log says about it.
    EXPECT_EQ(aozora.log, plain.log);
    EXPECT_EQ(aozora.half.invalid, plain.half.invalid);
    EXPECT_EQ(aozora.half.lf, 6) << "the file's lines";
}

// The text made from `text` (UTF-8) fed in pieces of `piece` bytes, as Shift_JIS, back in UTF-8.
std::string aozoraOf(const std::string& text, std::size_t piece, MarkupCounts* counts = nullptr)
{
    const std::string sjis = Utf8ToSjis(text);
    AozoraText reader(TextBytes::Sjis);
    std::string out;
    // The piece must be at least 1, or the loop would not advance. A piece of 1 cuts every
    // two-byte character in half, and the last piece is shorter when the size does not divide the
    // text, as substr stops at the end.
    for (std::size_t at = 0; at < sjis.size(); at += piece) {
        reader.Feed(std::string_view(sjis).substr(at, piece), out);
    }
    // Some text can be settled only when no more is coming: after an opening hyphen line the
    // reader cannot know whether a closing one will follow. The output is complete, and the counts
    // final, only after this call.
    reader.Finish(out);
    if (counts != nullptr) {
        *counts = reader.counts();
    }
    return SjisToUtf8(out);
}

// Each row gives a short text, what must be left of it and its tallies. A mark counts as markup
// only when it is complete within its line; otherwise its characters stay as text. Lines of a
// dropped block become empty lines, so the number of line ends does not change.
TEST(AozoraText, MarksInOneLine)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
        // The ruby tally takes in the marks as well as the reading: 《かんじ》 is 3 + 2 = 5, and ｜ with
        // 《えーびー》 is 1 + 4 + 2 = 7.
        std::int64_t ruby, notes;
    };
    const Case cases[] = {
        {"ruby after kanji", "漢字《かんじ》だ\n", "漢字だ\n", 5, 0},
        {"ruby after ｜", "｜ab《えーびー》\n", "ab\n", 7, 0},
        {"｜ with no ruby is text", "a｜b\n", "a｜b\n", 0, 0},
        {"ruby open to the end of the line is text", "山《や\nま》\n", "山《や\nま》\n", 0, 0},
        {"a note", "一［＃ここから２字下げ］二\n", "一二\n", 0, 1},
        {"a note holding brackets", "一［＃「［注］」に傍点］二\n", "一二\n", 0, 1},
        {"［ without ＃ is text", "［注］\n", "［注］\n", 0, 0},
        {"a note open to the end of the line is text", "一［＃注\n］\n", "一［＃注\n］\n", 0, 0},
        // ＝ is 81 81 and t is 74: a byte search would find 》 (81 74) across them.
        {"marks only at character starts", "山《や＝t\n", "山《や＝t\n", 0, 0},
        {"source block to the end", "本文\n\n底本：某\n入力：誰\n", "本文\n\n\n\n", 0, 0},
        {"no hyphen line: no title block", "題\n本文\n", "題\n本文\n", 0, 0},
        {"title and notation blocks", "題\n----------\n記号\n----------\n本文\n", "\n\n\n\n本文\n", 0, 0},
        {"a hyphen line in the body is text", "題\n----------\n記\n----------\n本\n----------\n",
         "\n\n\n\n本\n----------\n", 0, 0},
        // A lone line of hyphens opens no block that swallows the rest of the work.
        {"a notation block that never closes is body", "題\n----------\n本《ほん》文\n続き\n",
         "\n\n本文\n続き\n", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sizes 1 and 3 cut two-byte characters, 2 falls out of step after a single-byte one such
        // as a line feed, and 1000 gives each case in one piece.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
            MarkupCounts counts;
            EXPECT_EQ(aozoraOf(c.in, piece, &counts), c.out) << "in pieces of " << piece;
            EXPECT_EQ(counts.rubyChars, c.ruby);
            EXPECT_EQ(counts.notes, c.notes);
        }
    }
}

TEST(AozoraText, WholeWorkInPiecesOfAnySize)
{
    // This piece is larger than the work, so the reference comes from a single Feed.
    const std::string whole = aozoraOf(kWork, 1 << 20);
    // The longest hyphen line is 55 bytes and its CR LF, so these sizes run from far less than
    // such a line to more than the whole of it.
    for (std::size_t piece = 1; piece < 64; ++piece) {
        ASSERT_EQ(aozoraOf(kWork, piece), whole) << "in pieces of " << piece;
    }
}

TEST(AozoraText, GaijiNotes)
{
    struct Case {
        const char* name;
        const char* note;
        // What the note must become; empty when it names no usable character. A string, because
        // one position can stand for two code points, as か゚ does with U+304B and U+309A.
        std::u32string chars;
    };
    const Case cases[] = {
        {"third level", "「木＋吶のつくり」、第3水準1-85-54", U"\u6798"},
        {"fourth level, plane 2", "「奄／大」、第4水準2-1-1", U"\U00020089"},
        {"code point wins over page and line", "「てへん＋劣」、U+6318、185-2", U"\u6318"},
        {"full-width digits", "「木＋吶のつくり」、第３水準１－８５－５４", U"\u6798"},
        {"kana with a combining mark", "「か゚」、1-4-87", U"\u304B\u309A"},
        {"page and line only", "「口＋世」、140-上-10", U""},
        {"no code at all", "「口＋世」", U""},
        {"a position with no character", "「？」、1-94-94-94", U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = std::string("※［＃") + c.note + "］\n";
        // Fed as UTF-8, so the output can be compared with the expected characters without a
        // conversion in between.
        AozoraText reader(TextBytes::Utf8);
        std::string out;
        reader.Feed(in, out);
        reader.Finish(out);
        std::string expected;
        for (const char32_t ch : c.chars) {
            expected += CodePointUtf8(ch);
        }
        EXPECT_EQ(out, (c.chars.empty() ? CodePointUtf8(kGaijiNoteCodePoint) : expected) + "\n");
        // A note goes into exactly one of the two tallies, and one that yields two code points is
        // still one resolved note.
        EXPECT_EQ(reader.counts().gaijiResolved, c.chars.empty() ? 0 : 1);
        EXPECT_EQ(reader.counts().gaijiUnresolved, c.chars.empty() ? 1 : 0);
    }
}

// Only what a page shows as body text counts: the title, style, comment and script go, references
// such as &amp; and &#x5C71; are decoded, and tags inside a sentence leave nothing behind. The
// tags in the script's string must not be taken for the page's own.
TEST(HtmlText, PageText)
{
    TempDir dir;
    const std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>題</title>"
        "<style>p { content: \"字\"; }</style></head>\n"
        "<body><p>A&amp;B&lt;&#x5C71;&nbsp;川</p><!-- 海 -->"
        "<script>var s = '<p>空</p>';</script><p>の<b>下</b></p></body></html>\n";
    const std::map<std::string, std::int64_t> text{{"A", 1}, {"&", 1}, {"B", 1}, {"<", 1}, {"山", 1},
                                                   {" ", 1}, {"川", 1}, {"の", 1}, {"下", 1}};
    // The page declares UTF-8, and that must win over the run's setting: the Shift_JIS run has to
    // give the same characters as the others.
    for (const InputEncoding encoding : {InputEncoding::Sjis, InputEncoding::Auto, InputEncoding::Utf8}) {
        for (const TextMode mode : {TextMode::Html, TextMode::Auto}) {
            SCOPED_TRACE(std::string(EncodingName(encoding)) + " " + std::string(TextModeName(mode)));
            const Counted c = scan(dir.write("page.html", page), mode, encoding);
            EXPECT_EQ(c.result.markup.kind, MarkupKind::Html);
            EXPECT_EQ(c.chars, text);
        }
    }
    // A Shift_JIS page that says so, and one that does not, read in a Shift_JIS run.
    for (const char* head : {"<meta charset=\"Shift_JIS\">", ""}) {
        // Without a declared charset the run's encoding decides. 表 is 95 5C in Shift_JIS, its
        // second byte being that of an ASCII backslash, so it comes out right only if the two
        // bytes are read as one character.
        const std::string sjisPage = Utf8ToSjis(std::string("<html><head>") + head + "</head><body>表示</body></html>");
        const Counted c = scan(dir.write("sjis.html", sjisPage), TextMode::Html, InputEncoding::Sjis);
        EXPECT_EQ(c.chars, (std::map<std::string, std::int64_t>{{"表", 1}, {"示", 1}})) << head;
    }
}

TEST(HtmlText, BytesTheCharsetCannotReadAreBrokenBytesAndTheRestIsRead)
{
    TempDir dir;
    // 81 20 is no Shift_JIS character: the parser would stop there, the counter logs it.
    const std::string page = "<html><head><meta charset=\"Shift_JIS\"></head><body>" + Utf8ToSjis("山") +
                             "\n\x81\x20\n" + Utf8ToSjis("川") + "</body></html>\n";
    for (const InputEncoding encoding : {InputEncoding::Sjis, InputEncoding::Auto}) {
        const Counted c = scan(dir.write("broken.html", page), TextMode::Html, encoding);
        // What follows the broken byte is the decoder's to say (Shift_JIS takes the space with it).
        EXPECT_EQ(c.chars.at("山"), 1);
        EXPECT_EQ(c.chars.at("川"), 1);
        EXPECT_GT(c.half.invalid, 0);
        ASSERT_EQ(c.log.size(), 1u);
        EXPECT_TRUE(c.log[0].ends_with("Line 2")) << SjisToUtf8(c.log[0]);
    }
}

// The pieces cut the page inside tags, attributes and two-byte characters; neither the text nor
// the tallies may depend on where a cut falls.
TEST(HtmlText, PageInPiecesOfAnySize)
{
    const std::string page = Utf8ToSjis(kWorkXhtml);
    const auto text = [&page](std::size_t piece) {
        HtmlText reader(TextBytes::Utf8, MarkupKind::AozoraHtml, "CP932");
        std::string out;
        for (std::size_t at = 0; at < page.size(); at += piece) {
            reader.Feed(std::string_view(page).substr(at, piece), out);
        }
        reader.Finish(out);
        // The counts travel with the text, so the comparisons below cover both.
        return std::make_pair(out, reader.counts());
    };
    const auto whole = text(page.size());
    // Checked against a known number first: otherwise a reader that gave nothing at all would
    // agree with itself at every piece size.
    EXPECT_EQ(whole.second.gaijiResolved, 3);
    for (std::size_t piece = 1; piece < 40; ++piece) {
        ASSERT_EQ(text(piece), whole) << "in pieces of " << piece;
    }
}

TEST(MarkupSource, AutoModeTellsFormsApart)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        MarkupKind kind;
    };
    // The near misses matter as much as the hits: an empty 《》 with no ｜ before it is not ruby
    // enough, and 底本： opens a source block only at the start of a line.
    const std::vector<Case> cases{
        {"plain text", Utf8ToSjis("山《》と川\r\n"), MarkupKind::None},
        {"a note", Utf8ToSjis("山［＃注］\r\n"), MarkupKind::Aozora},
        {"ruby after ｜", Utf8ToSjis("｜山《やま》\r\n"), MarkupKind::Aozora},
        {"notation block", Utf8ToSjis("題\r\n----------\r\n【テキスト中に現れる記号について】\r\n"), MarkupKind::Aozora},
        {"source block", Utf8ToSjis("本文\r\n\r\n底本：某\r\n"), MarkupKind::Aozora},
        {"底本 inside a line is text", Utf8ToSjis("本文の底本：某\r\n"), MarkupKind::None},
        {"HTML", "<html><body>x</body></html>", MarkupKind::Html},
        {"XHTML after a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE html><html>x</html>", MarkupKind::Html},
        {"Aozora XHTML", Utf8ToSjis(kWorkXhtml), MarkupKind::AozoraHtml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan(dir.write("f", c.bytes), TextMode::Auto, InputEncoding::Sjis).result.markup.kind, c.kind);
    }
}

TEST(Jisx0213, PositionsAsTheSystemDecodesThem)
{
    EXPECT_EQ(Jisx0213Chars(1, 16, 1), U"\u4E9C") << "a JIS X 0208 position";
    EXPECT_EQ(Jisx0213Chars(1, 85, 54), U"\u6798");
    // One position, two code points: the kana and its combining mark.
    EXPECT_EQ(Jisx0213Chars(1, 4, 87), U"\u304B\u309A");
    EXPECT_EQ(Jisx0213Chars(2, 1, 1), U"\U00020089");
    // JIS X 0213 has two planes of 94 rows, so plane 3 here and row 95 below lie just past its
    // ends.
    EXPECT_EQ(Jisx0213Chars(3, 1, 1), U"");
    EXPECT_EQ(Jisx0213Chars(1, 95, 1), U"");
}

// Aozora Bunko hands its works out as ZIP files of one text: the member is read through its
// markup as the extracted file is.
TEST(AozoraRun, WorkInAZipCountsAsTheExtractedWork)
{
    TempDir dir;
    const std::string work = Utf8ToSjis(kWork);
    const std::string zip = dir.path("yama.zip");
    {
        archive* a = archive_write_new();
        ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
        ASSERT_EQ(archive_write_open_filename(a, zip.c_str()), ARCHIVE_OK);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, "yama.txt");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // Set before the header is written, since the header carries it and libarchive takes no
        // more data for the entry than this.
        archive_entry_set_size(entry, static_cast<la_int64_t>(work.size()));
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(a, work.data(), work.size()), static_cast<la_ssize_t>(work.size()));
        archive_entry_free(entry);
        // Closing writes the ZIP's central directory, so this has to come before the file is
        // opened for reading below.
        ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
        archive_write_free(a);
    }
    // Surveys the paths with a view and catalogue of its own, so that nothing carries over between
    // the two runs compared. The fixed time keeps the clock from making them differ.
    const auto run = [](const std::vector<std::string>& paths, FileOpener& opener) {
        RecordingView view;
        auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, kDefaultChunkSize, opener);
        survey.state().paths = paths;
        survey.state().now = testing::fixedTime;
        survey.setTextMode(TextMode::Auto);
        // Asked for before the run, since the record is taken and dereferenced right after it.
        survey.setKeepRecord(true);
        survey.SurveyFiles();
        SurveyRecord record = *survey.takeRecord();
        // The path is the one thing that must differ between member and extracted file; with it
        // cleared, the records can be compared whole.
        record.files[0].path.clear();
        return record;
    };
    ArchiveOpener opener;
    // The archive becomes one path for each member, the ZIP's own path followed by the member's
    // name; that path is what the survey is given.
    const std::vector<std::string> members = opener.Expand({zip});
    ASSERT_EQ(members, std::vector<std::string>{zip + "/yama.txt"});
    const SurveyRecord inZip = run(members, opener);
    // Without this, two runs that both missed the markup would pass the comparison below.
    EXPECT_EQ(inZip.files[0].result.markup.kind, MarkupKind::Aozora);
    EXPECT_EQ(inZip, run({dir.write("yama.txt", work)}, DefaultFileOpener()));
}

// A run in aozora mode with several jobs and files counted in parts gives the run of one job,
// report line for report line.
TEST(AozoraRun, JobsAndSplitsGiveOneJobsRun)
{
    TempDir dir;
    std::string big = Utf8ToSjis("題\r\n-------------------\r\n記号\r\n-------------------\r\n");
    // Each of these lines is 76 bytes in Shift_JIS, about 228,000 in all. A chunk of 300 holds not
    // quite four of them, so successive cuts fall at shifting places within rubies and notes.
    for (int i = 0; i < 3000; ++i) {
        big += Utf8ToSjis("｜東京《とうきょう》の※［＃「木＋吶のつくり」、第3水準1-85-54］［＃傍点］\r\n");
    }
    big += Utf8ToSjis("底本：某\r\n");
    // The long files stand before shorter ones, so with several jobs a later file may be counted
    // first; the lines must still come in the order of the paths.
    const std::vector<std::string> paths{dir.write("a", big), dir.write("b", Utf8ToSjis(kWork)), dir.write("c", big),
                                         dir.write("d", Utf8ToSjis(kWorkXhtml))};
    const auto run = [&](int jobs, std::size_t chunk) {
        RecordingView view;
        auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view, chunk);
        survey.state().paths = paths;
        survey.state().now = testing::fixedTime;
        survey.setJobs(jobs);
        survey.setTextMode(TextMode::Aozora);
        survey.SurveyFiles();
        return std::make_pair(view.report, view.progress);
    };
    const auto one = run(1, kDefaultChunkSize);
    const std::string ruby = Utf8ToSjis("ルビ除去（文字）");
    // Counting the ruby lines shows that the markup was read in all four files, XHTML included;
    // runs that ignored it alike would also agree with one another.
    int rubyLines = 0;
    for (const std::string& line : one.first) {
        rubyLines += line.starts_with(ruby) ? 1 : 0;
    }
    EXPECT_EQ(rubyLines, 4) << "one per file";
    // Chunk size and jobs change together here, and both the report and the progress lines must
    // match the reference.
    EXPECT_EQ(run(4, 300), one);
    EXPECT_EQ(run(3, 4096), one);
}

}  // namespace
}  // namespace kazoemi
