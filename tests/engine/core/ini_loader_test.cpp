/*
 * Fixes the INI dialect that the game's data relies on, including its odd corners. A table of
 * small texts is parsed from memory and one value is looked up in each; the later tests cover
 * order, bad indexes, long lines, files on disk and large groups. Groups and keys are found
 * without regard to case and keep the place of their first appearance, while a repeated key adds a
 * further value behind the first.
 */
#include "engine/core/ini_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/exceptions.h"

namespace {

// Building a std::string from a null pointer is undefined, so a missing value is given a visible
// text first.
std::string ValueOr(const char* v, const char* missing = "<null>") {
    return v ? v : missing;
}

}  // namespace

// Each case: a file, a group, a key, and the value the dialect gives.
struct ValueCase {
    const char* name;
    const char* file;
    const char* group;
    const char* key;
    const char* expected;  // null: no such value
};

// GoogleTest finds this through the argument's type and shows the case by name in its output.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class IniValues : public testing::TestWithParam<ValueCase> {};

// A null expectation means the lookup must fail, which differs from an empty value: EmptyQuotes
// expects "" and not null.
TEST_P(IniValues, GivesTheDialectsValue) {
    const ValueCase& c = GetParam();
    IniLoader ini = IniLoader::FromText(c.file);
    const char* value = ini.GetValue(c.group, c.key);
    if (!c.expected)
        EXPECT_EQ(value, nullptr) << ValueOr(value);
    else
        EXPECT_EQ(ValueOr(value), c.expected);
}

// Comments are cut before quotes are matched: in A="x;y" the semicolon removes the closing quote,
// so the value runs on to the quote that opens C's value. On the opening line a quote followed by
// more text does not close the value, but on a continuation line the first quote does and the rest
// is dropped. A backslash needs two hex digits: \41 gives A and \62 gives b, while \4g stays as
// written. A doubled backslash yields one that is not read again as an escape, so a\\41 becomes
// a\41.
INSTANTIATE_TEST_SUITE_P(
    Dialect, IniValues,
    testing::Values(
        ValueCase{"CommentAfterValue", "[g]\nA = 1   ; a note\n", "g", "A", "1"},
        ValueCase{"CommentLineStoresNothing", "[g]\n;A=1\n", "g", "A", nullptr},
        ValueCase{"SemicolonInsideQuotesSwallowsLines", "[g]\nA=\"x;y\"\nB=2\nC=\"3\"\n", "g", "A",
                  "x\nB=2\nC="},
        ValueCase{"TextAfterClosingQuoteRunsOn", "[g]\nA=\"ab\" cd\nnext\"\n", "g", "A",
                  "ab\" cd\nnext"},
        ValueCase{"BlanksInsideQuotesStay", "[g]\nA =   \"  x y  \"   \n", "g", "A", "  x y  "},
        ValueCase{"MultiLineValue", "[g]\nA=\"first\nsecond\" rest\nB=1\n", "g", "A",
                  "first\nsecond"},
        ValueCase{"EmptyQuotes", "[g]\nA=\"\"\n", "g", "A", ""},
        ValueCase{"UnclosedQuoteIsDropped", "[g]\nB=1\nA=\"open\nmore\n", "g", "A", nullptr},
        ValueCase{"UnclosedQuoteKeepsEarlierKeys", "[g]\nB=1\nA=\"open\nmore\n", "g", "B", "1"},
        ValueCase{"HeaderBlanksArePartOfTheName", "[ g ]\nA=1\n", "g", "A", nullptr},
        ValueCase{"HeaderBlanksFoundWithBlanks", "[ g ]\nA=1\n", " g ", "A", "1"},
        ValueCase{"GroupsMergeWithoutCase", "[G]\nA=1\n[g]\nB=2\n", "g", "B", "2"},
        ValueCase{"RepeatedKeyKeepsFirstValue", "[g]\nA=1\na=2\n", "g", "A", "1"},
        ValueCase{"KeysBeforeHeaderGoToEmptyGroup", "A=1\n[g]\nB=2\n", "", "A", "1"},
        ValueCase{"DoubleBackslash", "[g]\nA=a\\\\41\n", "g", "A", "a\\41"},
        ValueCase{"HexEscape", "[g]\nA=\\41\\62c\n", "g", "A", "Abc"},
        ValueCase{"BadHexStays", "[g]\nA=\\4g\\zz\n", "g", "A", "\\4g\\zz"},
        ValueCase{"BackslashNearTheEndStays", "[g]\nA=x\\4\n", "g", "A", "x\\4"},
        ValueCase{"ZeroEscapeEndsTheText", "[g]\nA=ab\\00cd\n", "g", "A", "ab"},
        ValueCase{"HeaderNeedsColumnZero", "[g]\n [h]\nA=1\n", "g", "A", "1"},
        ValueCase{"LineStartingWithEquals", "[g]\n=v\n", "g", "", "v"},
        ValueCase{"LastLineWithoutLineFeed", "[g]\nA=last", "g", "A", "last"},
        ValueCase{"CarriageReturnBeforeLineFeed", "[g]\r\nA=1\r\n", "g", "A", "1"},
        ValueCase{"FurtherEqualsBelongToTheValue", "[g]\nA=b=c\n", "g", "A", "b=c"},
        ValueCase{"HeaderWithoutCloseIsIgnored", "[g]\n[h\nA=1\n", "g", "A", "1"},
        ValueCase{"TextAfterHeaderIgnored", "[g] tail=3\nA=1\n", "g", "tail", nullptr},
        ValueCase{"KeysAreCaseInsensitive", "[Group]\nKeyName=5\n", "GROUP", "keyname", "5"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(IniLoader, GroupsAndKeysKeepFileOrder) {
    // A=0 precedes any header, so the empty-named group takes index 0 and "one" index 1. [ONE]
    // reopens that group: w becomes its third key, and X=5 joins x as a second value instead of
    // making a fourth.
    IniLoader ini = IniLoader::FromText("A=0\n[one]\nx=1\ny=2\n[two]\nz=3\n[ONE]\nw=4\nX=5\n");
    ASSERT_EQ(ini.GetGroupCount(), 3);
    EXPECT_STREQ(ini.GetGroupName(0), "");
    EXPECT_STREQ(ini.GetGroupName(1), "one");
    EXPECT_STREQ(ini.GetGroupName(2), "two");
    ASSERT_EQ(ini.GetKeyCount("one"), 3);
    EXPECT_STREQ(ini.GetKeyName(1, 0), "x");
    EXPECT_STREQ(ini.GetKeyName(1, 1), "y");
    EXPECT_STREQ(ini.GetKeyName(1, 2), "w");
    EXPECT_STREQ(ini.GetValue(1, 0), "1");
    ASSERT_NE(ini.GetValues(1, "x"), nullptr);
    EXPECT_EQ(ini.GetValues(1, "x")->Count(), 2);
}

TEST(IniLoader, OutOfRangeLookupsAreEmpty) {
    IniLoader ini = IniLoader::FromText("[g]\nA=1\n");
    EXPECT_EQ(ini.GetGroupName(-1), nullptr);
    EXPECT_EQ(ini.GetGroupName(1), nullptr);
    EXPECT_EQ(ini.GetKeyCount("missing"), 0);
    EXPECT_EQ(ini.GetKeyCount(7), 0);
    EXPECT_EQ(ini.GetKeyName("missing", 0), nullptr);
    EXPECT_EQ(ini.GetKeyName(0, 5), nullptr);  // key indexes are checked too
    EXPECT_EQ(ini.GetKeyName(0, -1), nullptr);
    EXPECT_EQ(ini.GetValue(0, 1), nullptr);
    EXPECT_EQ(ini.GetValue("g", "B"), nullptr);
    EXPECT_EQ(ini.GetValue(3, "A"), nullptr);
    // A null group name counts as not found. The cast makes the argument a text pointer, as for a
    // lookup by name.
    EXPECT_EQ(ini.GetValue(static_cast<const char*>(nullptr), "A"), nullptr);
}

TEST(IniLoader, LongLinesContinueAsTheNextLine) {
    // 1023 characters fill the buffer; the excess is read as its own line.
    std::string line = "A=" + std::string(1021, 'x') + "B=7";
    IniLoader ini = IniLoader::FromText("[g]\n" + line + "\n");
    // "A=" and 1021 x's are exactly 1023 characters, so the first read ends just before "B=7",
    // which then parses as a key of its own.
    EXPECT_EQ(std::string(ini.GetValue("g", "A")), std::string(1021, 'x'));
    EXPECT_STREQ(ini.GetValue("g", "B"), "7");
}

// The constructor reports failure by throwing, and the message keeps the file name as the caller
// spelled it, backslash included.
TEST(IniLoader, MissingFileRaisesTheTextException) {
    try {
        IniLoader ini("Libs\\NoSuchFile.ini");
        FAIL() << "no exception";
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "IniLoader::IniLoader: couldn't open file Libs\\NoSuchFile.ini");
    }
}

TEST(IniLoader, ReadsFilesThroughBackslashPathsWithoutCase) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of one another's folder.
    fs::path dir = fs::temp_directory_path() / ("korvex_ini_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Libs");
    {
        std::FILE* f = std::fopen((dir / "Libs" / "Tanks.ini").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("[t]\nID=3\n", f);
        std::fclose(f);
    }
    fs::path old = fs::current_path();
    fs::current_path(dir);
    // The name is relative, so the scratch folder must be current while the constructor runs. The
    // lookup afterwards works with the old folder restored.
    IniLoader ini("libs\\TANKS.INI");
    fs::current_path(old);
    EXPECT_STREQ(ini.GetValue("t", "ID"), "3");
    fs::remove_all(dir);
}

// 70000 keys exceed what a 16-bit index can hold (65535), so a narrow count or index would wrap
// here. The final KEY5 adds a second value to Key5 and leaves the key count alone.
TEST(IniLoader, ManyKeysKeepFirstValuesAndOrder) {
    std::string text = "[g]\n";
    for (int i = 0; i < 70000; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "KEY5=again\n";
    IniLoader ini = IniLoader::FromText(text);
    ASSERT_EQ(ini.GetKeyCount(0), 70000);
    EXPECT_STREQ(ini.GetKeyName(0, 69999), "Key69999");
    EXPECT_STREQ(ini.GetValue(0, 5), "5");
    EXPECT_EQ(ini.GetValues(0, "key5")->Count(), 2);
}
