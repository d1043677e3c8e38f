// SPDX-License-Identifier: MIT
#pragma once
// The body text of a work in Aozora Bunko's format, from its bytes as they are read.
//
// Left out: ruby readings 《…》 and the ｜ that marks where a ruby's base starts; editorial notes
// ［＃…］; the title block before the first line of hyphens, and the block that line opens (the
// notes on the symbols the text uses) up to its closing line of hyphens; the 底本 block from a
// line starting "底本：" to the end. A gaiji note ※［＃…］ becomes the character it names (see
// GaijiNamed), or, naming none, one kGaijiNoteCodePoint.
//
// The format keeps every ruby and note on one line, so the text is taken a line at a time and
// nothing is held across a line feed but the head of the file, until its title block is known, and
// the notation block, until its closing line comes (each at most kHeadLines lines: a block that
// does not close within them, or by the end of the file, was no block and is body text). A ruby or note still open at the end of its line is text, as it was
// written. Line ends are kept everywhere, also in the blocks left out, so line numbers and the
// file's line count stay the file's own. A line longer than kLongLine bytes is taken in pieces of
// about that size, so memory stays bounded whatever the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/markupout.h"
#include "engine/textmode.h"

namespace kazoemi {

inline constexpr std::size_t kHeadLines = 200;
inline constexpr std::size_t kLongLine = std::size_t{1} << 20;

class AozoraText {
public:
    // `bytes`: the file's bytes, Shift_JIS or UTF-8, which the text keeps.
    explicit AozoraText(TextBytes bytes);

    // Takes the file's next bytes and appends what of them is text to `out`.
    void Feed(std::string_view bytes, std::string& out);
    // The file ended: appends the rest.
    void Finish(std::string& out);

    const MarkupCounts& counts() const { return m_counts; }
    // The gaiji CP932 cannot hold, when the text is Shift_JIS.
    const std::unordered_map<char32_t, std::int64_t>& outside() const { return m_out.outside(); }

    // Whether the start of a file (its first 64 KiB) looks like Aozora Bunko's format: a note
    // "［＃", a ruby after "｜", the notation block's title "【テキスト中に現れる記号について】", or a
    // line starting "底本：".
    static bool Looks(std::string_view head, TextBytes bytes);

private:
    struct Marks;
    enum class Stage { Head, Notation, Body, Tail };

    void line(std::string_view text, std::string& out);
    // The line's text outside the blocks; returns the bytes taken (all but a character cut at the
    // end when `whole` is false).
    std::size_t body(std::string_view text, bool whole, std::string& out);
    void drop(std::string_view text, std::string& out);
    // A gaiji note, its text between ※［＃ and ］.
    void gaiji(std::string_view note, std::string& out);
    void flushHead(std::string& out);
    // A notation block that never closed (a lone line of hyphens): its lines are body text.
    void flushNotation(std::string& out);
    std::size_t charLength(std::string_view text, std::size_t at) const;
    std::int64_t charCount(std::string_view text) const;

    const Marks& m_marks;
    MarkupOut m_out;
    MarkupCounts m_counts;
    Stage m_stage = Stage::Head;
    std::string m_carry;  // the line under way
    std::string m_head;   // the lines held while the title block is not known
    std::size_t m_headLines = 0;
    std::string m_notation;  // the lines held while the notation block is open
    std::size_t m_notationLines = 0;
};

}  // namespace kazoemi
