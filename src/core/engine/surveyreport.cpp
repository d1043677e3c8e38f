// SPDX-License-Identifier: MIT
#include "engine/surveyreport.h"

#include <array>
#include <iterator>

#include "util/sjistext.h"
#include "util/thousandstext.h"

namespace kazoemi {
namespace {

// Lays out tallies as lines of CP932 text and hands them one at a time to the caller's LineSink.
// The public tally and file functions are thin forms of writeTallies and writeFile, and a null
// pointer passed to these leaves out an optional line. writeFile puts the file's heading above the
// same category block that a tally report consists of. Labels are written in UTF-8 in the source
// and converted before they reach the sink. The markup lines are a separate block with its own
// entry point.
struct TallyLine {
    const char* label;  // UTF-8; empty for an empty line
    // Not used when the label is empty.
    std::int64_t value;
};

}  // namespace

std::string CountedLine(const std::string& label, std::int64_t value)
{
    return PadRight(label, 22) + PadLeft(ThousandsText(value), 13);
}

namespace {

// The category block; with `outsideCp932`, the line of the characters CP932 cannot hold too.
void writeTallies(const HalfWidthTally& h, const FullWidthTally& f, const std::int64_t* outsideCp932,
                  const LineSink& report)
{
    // Tab, line feed and carriage return are listed as parts of the control codes, and voiced
    // pairs as part of the kana, so adding them would count them twice: 10 kana of which 3 are
    // voiced add 10. Broken bytes stay outside both totals and have their own line.
    const std::int64_t halfTotal = h.control + h.symbol + h.space + h.digit + h.upper + h.lower + h.kana;
    const std::int64_t fullTotal = f.space + f.symbol + f.digit + f.upper + f.lower + f.hiragana +
                                   f.katakana + f.greek + f.cyrillic + f.special + f.kanji1 +
                                   f.kanji2 + f.gaiji;
    // Line feed before carriage return, although the record holds them the other way round.
    const TallyLine lines[] = {
        {"", 0},
        {"■半角", halfTotal},
        {"  コントロールコード", h.control},
        {"    タブ", h.tab},
        {"    改行(LF)", h.lf},
        {"    復帰(CR)", h.cr},
        {"  記号", h.symbol},
        {"  スペース", h.space},
        {"  数字", h.digit},
        {"  英字", h.upper + h.lower},
        {"    英字大", h.upper},
        {"    英字小", h.lower},
        {"  カタカナ", h.kana},
        {"    濁音・半濁音", h.voiced},
        {"", 0},
        {"■全角", fullTotal},
        {"  記号", f.symbol},
        {"  スペース", f.space},
        {"  数字", f.digit},
        {"  英字", f.upper + f.lower},
        {"    英字大", f.upper},
        {"    英字小", f.lower},
        {"  ひらがな", f.hiragana},
        {"  カタカナ", f.katakana},
        {"  ギリシャ文字", f.greek},
        {"  ロシア文字", f.cyrillic},
        {"  特殊", f.special},
        {"  第一水準", f.kanji1},
        {"  第二水準", f.kanji2},
        {"  外字", f.gaiji},
        {"", 0},
        {"■不正", h.invalid},
        {"", 0},
        {"", 0},
    };
    // The position of the ■不正 row in `lines`, counted from 0. It must move along with any row
    // added or removed above it, or the CP932 line comes out in the wrong place.
    constexpr std::size_t kInvalidLine = 31;
    static const std::string outsideLabel = Utf8ToSjis("■CP932外");
    // The labels in CP932, converted once for the whole run rather than once a file: a run of
    // many small files spent a fifth of its time converting these texts.
    static const auto labels = [&lines] {
        // Only the labels are taken from `lines`, and they are the same on every call; the values
        // are read afresh below. The lambda runs at once, so its reference to the local array does
        // not outlive it. C++ runs the initialisation of a static local once even if several
        // threads arrive together.
        std::array<std::string, std::size(lines)> converted;
        for (std::size_t k = 0; k < converted.size(); ++k) {
            converted[k] = Utf8ToSjis(lines[k].label);
        }
        return converted;
    }();
    for (std::size_t k = 0; k < std::size(lines); ++k) {
        // An empty label gives a truly empty line, not a padded one with a zero.
        if (*lines[k].label == '\0') {
            report(std::string());
        } else {
            report(CountedLine(labels[k], lines[k].value));
        }
        // The extra line goes between the broken bytes and the two closing empty lines, making 35
        // lines instead of 34.
        if (k == kInvalidLine && outsideCp932 != nullptr) {
            report(CountedLine(outsideLabel, *outsideCp932));
        }
    }
}

// Both public forms pass `encoding` and `outsideCp932` either both null or both set, so a report
// shows the two extra lines together or not at all.
void writeFile(const std::string& path, std::int64_t size, const HalfWidthTally& half,
               const FullWidthTally& full, const InputEncoding* encoding, const std::int64_t* outsideCp932,
               const LineSink& report)
{
    static const std::string nameLabel = Utf8ToSjis("ファイル名  ： ");
    static const std::string sizeLabel = Utf8ToSjis("サイズ      ： ");
    static const std::string linesLabel = Utf8ToSjis("行  数      ： ");
    static const std::string encodingLabel = Utf8ToSjis("文字コード  ： ");
    report(std::string());
    // The parentheses matter: with braces this would be a string of two characters, not sixty.
    report(std::string(60, '='));
    report(nameLabel + PathText(path));
    report(sizeLabel + ThousandsText(size));
    // The line count is the number of line feeds, so a last line without one is not counted: a
    // line feed between "a" and "b" gives 1.
    report(linesLabel + ThousandsText(half.lf));
    if (encoding != nullptr) {
        report(encodingLabel + std::string(EncodingName(*encoding)));
    }
    report(std::string(60, '-'));
    writeTallies(half, full, outsideCp932, report);
}

}  // namespace

void WriteTallyReport(const HalfWidthTally& h, const FullWidthTally& f, const LineSink& report)
{
    writeTallies(h, f, nullptr, report);
}

void WriteTallyReport(const HalfWidthTally& h, const FullWidthTally& f, std::int64_t outsideCp932,
                      const LineSink& report)
{
    // The line is chosen by the pointer and not by the value, so a count of 0 is still printed.
    // The address is that of this function's own parameter, good for the length of the call.
    writeTallies(h, f, &outsideCp932, report);
}

void WriteFileReport(const std::string& path, std::int64_t size, const HalfWidthTally& half,
                     const FullWidthTally& full, const LineSink& report)
{
    writeFile(path, size, half, full, nullptr, nullptr, report);
}

void WriteFileReport(const std::string& path, std::int64_t size, const HalfWidthTally& half,
                     const FullWidthTally& full, InputEncoding encoding, std::int64_t outsideCp932,
                     const LineSink& report)
{
    writeFile(path, size, half, full, &encoding, &outsideCp932, report);
}

void WriteMarkupReport(const MarkupCounts& markup, const LineSink& report)
{
    // Plain text writes nothing at all, not even the format line.
    if (markup.kind == MarkupKind::None) {
        return;
    }
    // None has returned already, so whatever is neither of the two Aozora kinds is named HTML.
    const char* format = markup.kind == MarkupKind::Aozora       ? "青空文庫"
                         : markup.kind == MarkupKind::AozoraHtml ? "青空文庫XHTML"
                                                                 : "HTML";
    report(Utf8ToSjis("テキスト形式  ： ") + Utf8ToSjis(format));
    // For plain HTML the format line is the whole block; the counts below are written for the two
    // Aozora kinds, zeros included.
    if (markup.kind == MarkupKind::Html) {
        return;
    }
    report(CountedLine(Utf8ToSjis("ルビ除去（文字）"), markup.rubyChars));
    report(CountedLine(Utf8ToSjis("注記除去"), markup.notes));
    report(CountedLine(Utf8ToSjis("外字注記（解決）"), markup.gaijiResolved));
    report(CountedLine(Utf8ToSjis("外字注記（未解決）"), markup.gaijiUnresolved));
    report(CountedLine(Utf8ToSjis("表題・底本（文字）"), markup.blockChars));
}

}  // namespace kazoemi
