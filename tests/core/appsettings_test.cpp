// SPDX-License-Identifier: MIT
// The settings file: value forms, defaults, every key there and back, what a save keeps and
// deletes, and how a save that cannot be done fails.
#include "shell/appsettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include "scantestutil.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::TempDir;

// Makes every write beyond `bytes` bytes of a file fail with EFBIG, as a full disk would, even
// for root. The signal that would end the process is ignored meanwhile.
class FileSizeLimit {
public:
    // Both settings belong to the whole process, not to one file, so while the object lives the
    // limit also holds for other files written in the same scope. Keep that scope tight, and read
    // results back after it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit drops; with its default action in place, a write
        // over the limit would kill the test process instead of returning an error to the code
        // under test.
        m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Starting from the saved values leaves the hard limit alone. Only the soft one is
        // lowered, and a process without privileges may raise that again up to the hard limit,
        // which the destructor relies on.
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the old limit comes back first, so the old handler is never in force
    // while the small limit still holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another object's scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_savedHandler{};
};

// Takes the path in UTF-8, as the file system has it, and converts the whole message at once,
// because the error's text is compared as Shift_JIS bytes, path included.
std::string WriteErrorText(const std::string& utf8Path)
{
    return Utf8ToSjis(utf8Path + " に書き込めません");
}

const std::string& TextFilter()
{
    // Converted once, on the first call, so the conversion does not depend on the order in which
    // globals of different source files are set up.
    static const std::string text = Utf8ToSjis("テキスト (*.txt)|*.txt");
    return text;
}

// Every member and its key, for checks that must reach all of them.
constexpr bool AppSettings::* kBooleans[] = {
    &AppSettings::OutLog,  &AppSettings::Ascii,   &AppSettings::Tab,    &AppSettings::Space,
    &AppSettings::Kana,    &AppSettings::Zenkaku, &AppSettings::Dai1,   &AppSettings::Dai2,
    &AppSettings::ZSpace,  &AppSettings::Sonota,  &AppSettings::Koumoku, &AppSettings::Bangou,
    &AppSettings::Jyuni,   &AppSettings::Moji,    &AppSettings::Kaisuu, &AppSettings::Hindo,
    &AppSettings::SJCode,  &AppSettings::JCode,   &AppSettings::SubDir, &AppSettings::SetSize,
    &AppSettings::Ruiseki, &AppSettings::Bunsyo,  &AppSettings::Unicode, &AppSettings::Kuten,
    &AppSettings::Kubun,   &AppSettings::Sinbun,  &AppSettings::Kyouiku, &AppSettings::Jouyou,
    &AppSettings::Jinmei,  &AppSettings::Hyougai,
    &AppSettings::ShowRuiseki, &AppSettings::ShowBunsyo, &AppSettings::ShowUnicode, &AppSettings::ShowKuten,
    &AppSettings::ShowKubun, &AppSettings::ShowSinbun};
// Distinct gives these thirteen consecutive values in a fixed step, so an integer setting added
// here is covered by the round trip without further changes.
constexpr std::int32_t AppSettings::* kIntegers[] = {
    &AppSettings::Top,      &AppSettings::Left,    &AppSettings::FileFontSize,
    &AppSettings::MojiFontSize, &AppSettings::Doujyun, &AppSettings::SortKey,
    &AppSettings::SortJyun, &AppSettings::Houhou,  &AppSettings::Keisiki, &AppSettings::Hani,
    &AppSettings::InputCode, &AppSettings::ExportCode, &AppSettings::NGram};

struct IntegerForm {
    const char* name;
    const char* value;  // as it stands after "Top=" in the file
    std::int32_t expected;
};

// Must equal the default of Top, and must differ from each value that a valid form below yields.
// Being other than 0, it also tells a refused value from one read as 0: "0x" has to give 10, not
// 0.
constexpr std::int32_t kTopDefault = 10;

// Hex forms are read as 32 bits in two's complement, so eight F digits give -1, and 1A gives 1*16
// + 10 = 26. Leading zeros do not count towards the eight digits, but a ninth significant digit
// refuses the value: $10000001A gives the default, not the 26 that dropping the top digit would
// leave. A sign is accepted before decimal digits only. The quoted rows carry blanks into the
// value: leading ones are skipped, a trailing one refuses it.
const IntegerForm kIntegerForms[] = {
    {"prefix 0x", "0x1A", 26},
    {"prefix $", "$1A", 26},
    {"prefix x", "x1A", 26},
    {"prefix X", "X1A", 26},
    {"prefix 0X", "0X1A", 26},
    {"lower-case hex digits", "$1a", 26},
    {"hex FFFFFFFF is -1", "$FFFFFFFF", -1},
    {"hex 80000000 is the least", "0x80000000", std::numeric_limits<std::int32_t>::min()},
    {"leading zeros are not significant", "$000000001A", 26},
    {"nine significant hex digits", "$10000001A", kTopDefault},
    {"minus before a hex prefix", "-0x1A", kTopDefault},
    {"plus before a hex prefix", "+0x1A", kTopDefault},
    {"minus before $", "-$1A", kTopDefault},
    {"prefix without digits", "0x", kTopDefault},
    {"$ without digits", "$", kTopDefault},
    {"sign after a hex prefix", "0x-1", kTopDefault},
    {"decimal", "42", 42},
    {"plus sign", "+42", 42},
    {"minus sign", "-42", -42},
    {"decimal with leading zeros", "007", 7},
    {"largest decimal", "2147483647", std::numeric_limits<std::int32_t>::max()},
    {"least decimal", "-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"decimal just too large", "2147483648", kTopDefault},
    {"decimal just too small", "-2147483649", kTopDefault},
    {"decimal far too large", "99999999999999999999999", kTopDefault},
    {"letter after the digits", "12a", kTopDefault},
    {"decimal point", "1.5", kTopDefault},
    {"sign without digits", "-", kTopDefault},
    {"two signs", "--5", kTopDefault},
    {"blank after the sign", "- 5", kTopDefault},
    {"a word", "yes", kTopDefault},
    {"empty", "", kTopDefault},
    {"blanks only", "\"   \"", kTopDefault},
    {"leading blanks", "\"  \t42\"", 42},
    {"trailing blank", "\"42 \"", kTopDefault},
    {"blank between digits", "4 2", kTopDefault},
};

TEST(ReadSettings, IntegerForms)
{
    for (const IntegerForm& form : kIntegerForms) {
        SCOPED_TRACE(form.name);
        // Each form gets a file of its own with a single key, so no earlier row can influence the
        // result.
        EXPECT_EQ(ParseSettings(std::string("[Opt]\r\nTop=") + form.value + "\r\n").Top, form.expected);
    }
}

struct BooleanForm {
    const char* name;
    const char* value;
    bool expected;
};

// A boolean is read as an integer and any value but zero is true. OutLog is true by default, so
// the last three rows would turn false if unreadable text counted as 0, or if "0 x" were read only
// up to its blank.
const BooleanForm kBooleanForms[] = {
    {"one", "1", true},
    {"zero", "0", false},
    {"two", "2", true},
    {"hex one", "0x1", true},
    {"hex zero", "0x0", false},
    {"hex zero with leading zeros", "$00000000", false},
    {"minus one", "-1", true},
    {"a word gives the default", "yes", true},
    {"empty gives the default", "", true},
    {"garbage gives the default", "0 x", true},
};

TEST(ReadSettings, BooleanForms)
{
    for (const BooleanForm& form : kBooleanForms) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(ParseSettings(std::string("[Opt]\r\nOutLog=") + form.value + "\r\n").OutLog,
                  form.expected);
    }
}

TEST(ReadSettings, DefaultsWithoutAFile)
{
    TempDir dir;
    // A regular file where the second path needs a folder, so that opening anything below it
    // fails.
    testing::writeFile(dir.path("file"), "x");
    std::filesystem::create_directory(dir.path("folder.ini"));
    // Four ways of having no settings: no such file, a parent that is no folder, a folder in the
    // file's place, and a device that never reaches its end. A reader that tried to read /dev/zero
    // to the end would never return.
    for (const std::string& path : {dir.path("missing.ini"), dir.path("file/kazoemi.ini"),
                                    dir.path("folder.ini"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const AppSettings s = ReadSettings(path);
        EXPECT_EQ(s.Top, 10);
        EXPECT_EQ(s.Left, 10);
        EXPECT_EQ(s.FileFontSize, 9);
        EXPECT_EQ(s.MojiFontSize, 9);
        for (const auto member : {&AppSettings::Doujyun, &AppSettings::SortKey, &AppSettings::SortJyun,
                                  &AppSettings::Houhou, &AppSettings::Keisiki, &AppSettings::Hani,
                                  &AppSettings::InputCode, &AppSettings::ExportCode, &AppSettings::NGram}) {
            // InputCode 0: a settings file from before the input encodings reads as Shift_JIS;
            // NGram 0: no n-grams, so a survey is what it always was.
            EXPECT_EQ(s.*member, 0);
        }
        for (const auto member : kBooleans) {
            // Every box starts ticked but the folder search, which changes what a dropped folder
            // means, and the added columns, so that the table and its exports stay as they were.
            const bool cleared =
                member == &AppSettings::SubDir || member == &AppSettings::Ruiseki || member == &AppSettings::Bunsyo ||
                member == &AppSettings::Unicode || member == &AppSettings::Kuten || member == &AppSettings::Kubun ||
                member == &AppSettings::Sinbun || member == &AppSettings::ShowRuiseki ||
                member == &AppSettings::ShowBunsyo || member == &AppSettings::ShowUnicode ||
                member == &AppSettings::ShowKuten || member == &AppSettings::ShowKubun ||
                member == &AppSettings::ShowSinbun;
            EXPECT_EQ(s.*member, !cleared);
        }
        EXPECT_EQ(s.Item, (std::array<std::int32_t, 7>{60, 60, 60, 60, 60, 60, 60}));
        EXPECT_TRUE(s.Filters.empty());
        // The whole-object comparison also covers members that the checks above do not name.
        EXPECT_EQ(s, AppSettings{});
    }
}

TEST(ReadSettings, MatchesSectionsAndKeysInAnyCase)
{
    // Each value differs from its default (5 against 10, 0 against true, 7 against 60), so a
    // section or key that failed to match would show.
    const AppSettings s = ParseSettings("[oPT]\r\ntOP=5\r\nouTLOG=0\r\n[GRID]\r\nitem6=7\r\n"
                                        "[filters]\r\n0=a\r\n");
    EXPECT_EQ(s.Top, 5);
    EXPECT_FALSE(s.OutLog);
    EXPECT_EQ(s.Item[6], 7);
    EXPECT_EQ(s.Filters, std::vector<std::string>{"a"});
}

TEST(ReadSettings, FiltersSkipEmptyAndMissingKeysAndStopAtFour)
{
    // Entries come out in the order of their keys, not of their lines: 0 before 1. Key 2 is empty
    // and 3 is missing, yet neither ends the list, so 4 is still read. Key 5 is past the last one
    // looked at, and "03" is not taken for key 3.
    const AppSettings s =
        ParseSettings("[Filters]\r\n1=b\r\n0=a\r\n2=\r\n4=e\r\n5=f\r\n03=x\r\n");
    EXPECT_EQ(s.Filters, (std::vector<std::string>{"a", "b", "e"}));
}

// Values that tell each key from the others; bit `bit` of a boolean's index gives its state, so
// that over five patterns any two booleans differ at least once.
AppSettings Distinct(int bit)
{
    AppSettings s;
    // Twenty values follow in steps of 37, the thirteen integers and then the seven widths: for
    // bit 0 they run from -1000 to -297. All are negative, so none equals a default, and as `bit`
    // shifts them by at most 4, no value recurs in another pattern.
    std::int32_t value = -1000 + bit;
    for (const auto member : kIntegers) {
        s.*member = value;
        value += 37;
    }
    for (std::int32_t& width : s.Item) {
        width = value;
        value += 37;
    }
    for (std::size_t i = 0; i < std::size(kBooleans); ++i) {
        s.*kBooleans[i] = ((i >> bit) & 1) != 0;
    }
    // The first entry has double-byte Shift_JIS characters, which must pass through the file
    // unchanged.
    s.Filters = {TextFilter(), "b|*.b", "c|*.c"};
    return s;
}

TEST(WriteSettings, EveryKeyComesBackAsWritten)
{
    for (int bit = 0; bit < 5; ++bit) {
        SCOPED_TRACE(bit);
        const AppSettings s = Distinct(bit);
        // An empty old text makes SettingsFileText build a complete file. Staying in memory here
        // means a failure points to the format and not to file access, which the second half of
        // the test covers.
        EXPECT_EQ(ParseSettings(SettingsFileText("", s)), s);
    }

    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    const AppSettings s = Distinct(0);
    WriteSettings(path, s);
    EXPECT_EQ(ReadSettings(path), s);
    // The folder listing shows that a save leaves no helper file beside the settings.
    EXPECT_EQ(dir.names(), std::set<std::string>{"kazoemi.ini"});
}

TEST(WriteSettings, NewFileHoldsEveryKeyInTableOrder)
{
    // Members not set here keep their defaults, which is where Width=662 and Height=471 in the
    // expected text come from. Hani and Item3 take the two ends of the 32-bit range to show that
    // nothing is clipped on the way out.
    AppSettings s;
    s.Top = -3;
    s.Left = 1024;
    s.FileFontSize = 4;
    s.MojiFontSize = 30;
    s.Doujyun = -1;
    s.Tab = s.Kana = s.Dai1 = s.ZSpace = false;
    s.SortKey = 1;
    s.SortJyun = 1;
    s.Houhou = 2;
    s.Keisiki = 3;
    s.Hani = std::numeric_limits<std::int32_t>::min();
    s.Koumoku = s.Jyuni = s.Kaisuu = s.SJCode = false;
    s.SubDir = true;
    s.InputCode = 5;
    s.ExportCode = 2;
    s.TextMode = 3;
    s.Unicode = true;
    s.ShowKuten = true;
    s.SetSize = false;
    s.Item = {0, 0, 70, 2147483647, 44, 45, 46};
    s.Filters = {TextFilter(), "all (*.*)|*.*"};
    // Compared as one string, so key order, CRLF line ends and the blank line before a section are
    // all fixed. A new key in the program's table must be added here at its place.
    EXPECT_EQ(SettingsFileText("", s),
              "[Opt]\r\nTop=-3\r\nLeft=1024\r\nWidth=662\r\nHeight=471\r\nFileFontSize=4\r\nMojiFontSize=30\r\nDoujyun=-1\r\n"
              "OutLog=1\r\nAscii=1\r\nTab=0\r\nSpace=1\r\nKana=0\r\nZenkaku=1\r\nDai1=0\r\nDai2=1\r\n"
              "ZSpace=0\r\nSonota=1\r\nSortKey=1\r\nSortJyun=1\r\nHouhou=2\r\nKeisiki=3\r\n"
              "Hani=-2147483648\r\nKoumoku=0\r\nBangou=1\r\nJyuni=0\r\nMoji=1\r\nKaisuu=0\r\n"
              "Hindo=1\r\nSJCode=0\r\nJCode=1\r\nSubDir=1\r\nInputCode=5\r\nTextMode=3\r\nExportCode=2\r\nNGram=0\r\n"
              "Ruiseki=0\r\nBunsyo=0\r\nUnicode=1\r\nKuten=0\r\nKubun=0\r\nSinbun=0\r\n"
              "Kyouiku=1\r\nJouyou=1\r\nJinmei=1\r\nHyougai=1\r\n"
              "\r\n[Grid]\r\nSetSize=0\r\nItem0=0\r\nItem1=0\r\nItem2=70\r\nItem3=2147483647\r\n"
              "Item4=44\r\nItem5=45\r\nItem6=46\r\n"
              "ShowRuiseki=0\r\nShowBunsyo=0\r\nShowUnicode=0\r\nShowKuten=1\r\nShowKubun=0\r\nShowSinbun=0\r\n"
              "\r\n[Filters]\r\n0=" + TextFilter() + "\r\n1=all (*.*)|*.*\r\n");
}

TEST(WriteSettings, KeepsWhatTheProgramDoesNotUseByteForByte)
{
    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    // The text mixes LF and CRLF, spells a section and a key in lower case, has blanks around an
    // equals sign, repeats Top in a foreign section, and ends without a line end.
    testing::writeFile(path,
               "; written by hand\n"
               "[opt]\r\n"
               "top = 5\r\n"
               "Unknown=keep me\r\n"
               "; a comment inside\r\n"
               "\r\n"
               "[Other]\n"
               "Top=99\n"
               "\n"
               "[Grid]\r\n"
               "Item3=70");
    AppSettings s;
    s.Filters = {TextFilter()};
    WriteSettings(path, s);
    // A key already present is rewritten on its own line in the program's spelling: "top = 5"
    // becomes "Top=10". Missing keys go in after the section's last key line, ahead of the
    // trailing comment and blank line. Top in [Other] stays 99. The unfinished last line gets its
    // CRLF before more keys follow, and Item3, already there, is not added again. A section that
    // is missing altogether goes at the end.
    EXPECT_EQ(testing::readFile(path),
              "; written by hand\n"
              "[opt]\r\n"
              "Top=10\r\n"
              "Unknown=keep me\r\n"
              "Left=10\r\nWidth=662\r\nHeight=471\r\nFileFontSize=9\r\nMojiFontSize=9\r\nDoujyun=0\r\n"
              "OutLog=1\r\nAscii=1\r\nTab=1\r\nSpace=1\r\nKana=1\r\nZenkaku=1\r\nDai1=1\r\nDai2=1\r\n"
              "ZSpace=1\r\nSonota=1\r\nSortKey=0\r\nSortJyun=0\r\nHouhou=0\r\nKeisiki=0\r\nHani=0\r\n"
              "Koumoku=1\r\nBangou=1\r\nJyuni=1\r\nMoji=1\r\nKaisuu=1\r\nHindo=1\r\nSJCode=1\r\n"
              "JCode=1\r\nSubDir=0\r\nInputCode=0\r\nTextMode=0\r\nExportCode=0\r\nNGram=0\r\n"
              "Ruiseki=0\r\nBunsyo=0\r\nUnicode=0\r\nKuten=0\r\nKubun=0\r\nSinbun=0\r\n"
              "Kyouiku=1\r\nJouyou=1\r\nJinmei=1\r\nHyougai=1\r\n"
              "; a comment inside\r\n"
              "\r\n"
              "[Other]\n"
              "Top=99\n"
              "\n"
              "[Grid]\r\n"
              "Item3=60\r\n"
              "SetSize=1\r\nItem0=60\r\nItem1=60\r\nItem2=60\r\nItem4=60\r\nItem5=60\r\nItem6=60\r\n"
              "ShowRuiseki=0\r\nShowBunsyo=0\r\nShowUnicode=0\r\nShowKuten=0\r\nShowKubun=0\r\nShowSinbun=0\r\n"
              "\r\n[Filters]\r\n0=" + TextFilter() + "\r\n");
}

// The lines of section "Filters" in `text`, up to the blank line before the next section.
std::string FiltersSection(const std::string& text)
{
    // The section must be present: otherwise `begin` is npos and substr throws.
    const std::size_t begin = text.find("[Filters]");
    const std::size_t end = text.find("\r\n\r\n", begin);
    // The 2 keeps the CRLF of the last line and leaves out the blank line. For
    // "[Filters]\r\n0=a\r\n\r\n", `end` is 14 and 16 characters are returned. Without a blank line
    // the section runs to the end of the text.
    return text.substr(begin, end == std::string::npos ? std::string::npos : end + 2 - begin);
}

// A shorter list used to leave the keys of the longer one behind, so an entry came back twice.
TEST(WriteSettings, StaleFilterKeysAreDeleted)
{
    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    // The gap at key 1 matters: reading closes it, so the second entry moves from key 2 to key 1
    // when saved.
    testing::writeFile(path, "[Filters]\r\n0=a|*.a\r\n2=c|*.c\r\nNote=mine\r\n");
    const AppSettings first = ReadSettings(path);
    ASSERT_EQ(first.Filters, (std::vector<std::string>{"a|*.a", "c|*.c"}));
    WriteSettings(path, first);
    EXPECT_EQ(ReadSettings(path).Filters, first.Filters);
    // Key 2 has to go, or the next read would give c|*.c twice. Key 1 is new and so lands after
    // Note, the last key line, while Note itself is kept.
    EXPECT_EQ(FiltersSection(testing::readFile(path)), "[Filters]\r\n0=a|*.a\r\nNote=mine\r\n1=c|*.c\r\n");

    AppSettings one;
    one.Filters = {"x|*.x"};
    // Only keys 0 to 4 belong to the program. One entry is saved, so 1 to 4 are deleted, and 5,
    // which is never read as a filter, stays as a foreign key.
    testing::writeFile(path, "[Filters]\r\n0=a\r\n1=b\r\n2=c\r\n3=d\r\n4=e\r\n5=f\r\n");
    WriteSettings(path, one);
    EXPECT_EQ(FiltersSection(testing::readFile(path)), "[Filters]\r\n0=x|*.x\r\n5=f\r\n");
    EXPECT_EQ(ReadSettings(path).Filters, one.Filters);
}

TEST(WriteSettings, LongFilterComesBackCut)
{
    // Running numbers instead of one repeated character, so that a piece taken from the wrong
    // offset would not compare equal.
    std::string longEntry;
    for (int i = 0; longEntry.size() < 3000; ++i) {
        longEntry += std::to_string(i) + "|";
    }
    // The longest entry that survives reading whole. Saving it beside the longer one checks both
    // sides of the limit: 2047 bytes come back intact, and anything beyond them is dropped.
    const std::string exact = longEntry.substr(0, 2047);
    AppSettings s;
    s.Filters = {longEntry, exact};
    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    WriteSettings(path, s);
    // The file itself holds the full entry, so the cut happens on reading, not on saving.
    EXPECT_NE(testing::readFile(path).find("0=" + longEntry + "\r\n"), std::string::npos);
    EXPECT_EQ(ReadSettings(path).Filters, (std::vector<std::string>{exact, exact}));
}

TEST(WriteSettings, FailureBelowARegularFileNamesThePath)
{
    TempDir dir;
    // A name outside ASCII makes the check cover the path's conversion in the message as well.
    const std::string file = dir.path("設定.txt");
    testing::writeFile(file, "x");
    const std::string path = file + "/kazoemi.ini";
    try {
        WriteSettings(path, AppSettings{});
        // FAIL leaves the test at once; it does not throw, so the handler below cannot take it for
        // the expected error.
        FAIL() << "no error";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), WriteErrorText(path));
    }
    EXPECT_EQ(testing::readFile(file), "x");
}

TEST(WriteSettings, UnreadableFileIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    // A folder under the settings file's name exists but cannot be read as a file. The save must
    // then throw and not treat it as an empty file to be filled.
    std::filesystem::create_directory(path);
    testing::writeFile(path + "/inside", "y");
    EXPECT_THROW(WriteSettings(path, AppSettings{}), SystemError);
    EXPECT_EQ(testing::readFile(path + "/inside"), "y");
    EXPECT_EQ(dir.names(), std::set<std::string>{"kazoemi.ini"});
}

TEST(WriteSettings, FirstWriteFailingLeavesTheFileUnchanged)
{
    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    // Saving the defaults would change Top and Left and delete both filters, so even a partly
    // applied save would differ from this text.
    const std::string before = "; mine\r\n[Opt]\r\nTop=1\r\nLeft=2\r\n[Filters]\r\n0=a\r\n1=b\r\n";
    testing::writeFile(path, before);
    {
        // Any copy of the file is larger than this, so the very first write cannot be made.
        FileSizeLimit limit(before.size() / 2);
        try {
            WriteSettings(path, AppSettings{});
            // Unlike FAIL, this lets the test go on, so the state of the file is checked below
            // even when no error came.
            ADD_FAILURE() << "no error";
        } catch (const SystemError& e) {
            EXPECT_EQ(std::string(e.what()), WriteErrorText(path));
        }
    }
    EXPECT_EQ(testing::readFile(path), before);
    EXPECT_EQ(dir.names(), std::set<std::string>{"kazoemi.ini"});
}

TEST(WriteSettings, FailureMidwayKeepsTheKeysBeforeItAndAWholeFile)
{
    TempDir dir;
    const std::string path = dir.path("kazoemi.ini");
    // With this pattern the saved lines end at bytes 7, 17, 28, 39, 51, 70, 89 and 103, so under
    // the limit of 100 the longest run of whole lines is 89 bytes, up to and including
    // MojiFontSize.
    AppSettings s = Distinct(1);
    {
        FileSizeLimit limit(100);
        EXPECT_THROW(WriteSettings(path, s), SystemError);
    }
    const std::string text = testing::readFile(path);
    EXPECT_LE(text.size(), 100u);
    // What is there is exactly a save of the first keys: the file text is a prefix of the whole
    // save, ending at a line end.
    const std::string whole = SettingsFileText("", s);
    // Top's line ends at byte 17 and Left's at 28, so more than 20 bytes ending at a line end must
    // include both, as the checks of Top and Left below need. It also keeps the substr for the
    // last two characters in range.
    ASSERT_GT(text.size(), 20u);
    EXPECT_EQ(whole.substr(0, text.size()), text);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const AppSettings partial = ReadSettings(path);
    EXPECT_EQ(partial.Top, s.Top);
    EXPECT_EQ(partial.Left, s.Left);
    // [Grid] comes after the point of failure, so its widths still read as the default.
    EXPECT_EQ(partial.Item[6], 60);
    EXPECT_EQ(dir.names(), std::set<std::string>{"kazoemi.ini"});

    // The next save, with room again, completes it.
    WriteSettings(path, s);
    EXPECT_EQ(ReadSettings(path), s);
}

}  // namespace
}  // namespace kazoemi
