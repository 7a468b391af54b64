/*
 * Checks the parser that splits a text into key and value pairs and hands out the values by key,
 * by index or through a cursor. A table of texts and separators covers the splitting, with each
 * pair checked by index and by key. The remaining tests cover refused input, failed lookups, the
 * cursor's end and rewind, and how long returned pointers hold. Each parser is owned by a
 * ParserPtr, so its values may be used only while that pointer lives.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qzutils.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Closing also ends the life of the value strings, so no returned pointer may be used after the
// owner is gone.
struct ParserCloser {
  void operator()(void* h) const { qz_parser_close(h); }
};
using ParserPtr = std::unique_ptr<void, ParserCloser>;

// Keys are not exported one by one, so each pair's key is recovered by
// looking up the value of its first occurrence; the table below checks
// values by index and keys through qz_parser_getkey.
struct SplitCase {
  const char* name;
  const char* text;
  // Both separator strings are sets of single characters: with ",;" a pair ends at either one. An
  // empty set means no split of that kind.
  const char* pairSeps;
  const char* kvSeps;
  // Expected pairs in input order, including the empty ones: "a;;b" gives three pairs and "x=1;"
  // gives two.
  Pairs pairs;
};

class ParserSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ParserSplit, GivesPairsInInputOrder) {
  const SplitCase& c = GetParam();
  ParserPtr p(qz_parser_open(c.text, c.pairSeps, c.kvSeps));
  ASSERT_TRUE(p);
  // The count must match first, since the loop below indexes by the expected pairs.
  ASSERT_EQ(qz_parser_getparamscount(p.get()), static_cast<int>(c.pairs.size()));
  for (size_t i = 0; i < c.pairs.size(); ++i) {
    const char* value = qz_parser_getkeyindex(p.get(), static_cast<int>(i));
    // Needed before the comparison, because comparing a std::string with a null pointer is
    // undefined.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value, c.pairs[i].second) << "pair " << i;
    // The first pair with this key answers a lookup by key.
    size_t first = 0;
    while (c.pairs[first].first != c.pairs[i].first) ++first;
    // The search above always ends, at the latest at pair i itself. For "a=1;a=2" it stops at pair
    // 0 for both, so the lookup must give "1" even when i is 1.
    const char* byKey = qz_parser_getkey(p.get(), c.pairs[i].first.c_str());
    ASSERT_NE(byKey, nullptr) << "key '" << c.pairs[i].first << "'";
    EXPECT_EQ(byKey, c.pairs[first].second);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserSplit,
    ::testing::Values(SplitCase{"Simple", "a=1;b=2;c=3", ";", "=", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
                      SplitCase{"FurtherKvSepsStayInValue", "a=b=c", ";", "=", {{"a", "b=c"}}},
                      SplitCase{"EmptyTokens", "a;;b", ";", "=", {{"a", ""}, {"", ""}, {"b", ""}}},
                      SplitCase{"TrailingSeparator", "x=1;", ";", "=", {{"x", "1"}, {"", ""}}},
                      SplitCase{"LeadingSeparator", ";x=1", ";", "=", {{"", ""}, {"x", "1"}}},
                      SplitCase{"BlanksKept", "a = 1", ";", "=", {{"a ", " 1"}}},
                      SplitCase{"DuplicateKeys", "a=1;a=2", ";", "=", {{"a", "1"}, {"a", "2"}}},
                      SplitCase{"NoSeparators", "plain text", ";", "=", {{"plain text", ""}}},
                      SplitCase{"EmptyPairSeps", "a=1;b=2", "", "=", {{"a", "1;b=2"}}},
                      SplitCase{"EmptyKvSeps", "a=1;b=2", ";", "", {{"a=1", ""}, {"b=2", ""}}},
                      SplitCase{"SeparatorSets", "a:1,b=2;c", ",;", "=:", {{"a", "1"}, {"b", "2"}, {"c", ""}}},
                      SplitCase{"OnlySeparators", ";;", ";", "=", {{"", ""}, {"", ""}, {"", ""}}},
                      SplitCase{"EmptyKey", "=v", ";", "=", {{"", "v"}}},
                      SplitCase{"CaseSensitiveKeys", "A=1;a=2", ";", "=", {{"A", "1"}, {"a", "2"}}},
                      SplitCase{"EightBitBytes", "\xCA\xEE\xE4=\xE7\xED", ";", "=", {{"\xCA\xEE\xE4", "\xE7\xED"}}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Only missing or empty text is refused; a text of separators alone, such as ";;", opens and gives
// empty pairs.
TEST(Parser, NullOrEmptyTextIsRefused) {
  EXPECT_EQ(qz_parser_open(nullptr, ";", "="), nullptr);
  EXPECT_EQ(qz_parser_open("", ";", "="), nullptr);
}

TEST(Parser, LookupsThatFindNothing) {
  ParserPtr p(qz_parser_open("a=1;bb=2", ";", "="));
  ASSERT_TRUE(p);
  // A key must match whole and in case: "b" is only the start of "bb", "bbb" runs past it, and "1"
  // is a value, not a key.
  for (const char* key : {"b", "bbb", "A", "", "1"}) EXPECT_EQ(qz_parser_getkey(p.get(), key), nullptr) << key;
  EXPECT_EQ(qz_parser_getkey(p.get(), nullptr), nullptr);
  // With two pairs, index 2 is the first one past the end; negative indexes do not count from the
  // back.
  for (int index : {2, 3, -1, -2, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(qz_parser_getkeyindex(p.get(), index), nullptr) << index;
}

TEST(Parser, CursorWalksInOrderAndRewinds) {
  ParserPtr p(qz_parser_open("a=1;b=2;c=3", ";", "="));
  ASSERT_TRUE(p);
  for (int round = 0; round < 2; ++round) {
    for (const char* want : {"1", "2", "3"}) {
      const char* got = qz_parser_getnextkey(p.get());
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, want);
    }
    EXPECT_EQ(qz_parser_getnextkey(p.get()), nullptr);
    // The second call shows that the cursor stays at the end instead of starting over; only the
    // rewind brings it back.
    EXPECT_EQ(qz_parser_getnextkey(p.get()), nullptr);
    qz_parser_rewind(p.get());
  }
  // Lookups by key and index leave the cursor where it is.
  EXPECT_STREQ(qz_parser_getnextkey(p.get()), "1");
  EXPECT_STREQ(qz_parser_getkey(p.get(), "c"), "3");
  EXPECT_STREQ(qz_parser_getkeyindex(p.get(), 0), "1");
  EXPECT_STREQ(qz_parser_getnextkey(p.get()), "2");
}

TEST(Parser, ValuesStayValidUntilClose) {
  ParserPtr p(qz_parser_open("k1=first;k2=second", ";", "="));
  ASSERT_TRUE(p);
  const char* first = qz_parser_getkey(p.get(), "k1");
  // The cursor runs past its end here, so the pointer taken above must also outlast calls that
  // find nothing.
  for (int i = 0; i < 10; ++i) qz_parser_getkeyindex(p.get(), 1), qz_parser_getnextkey(p.get());
  EXPECT_STREQ(first, "first");
  // Compares addresses, not text: lookup by key and by index must return the same stored string.
  EXPECT_EQ(first, qz_parser_getkeyindex(p.get(), 0));
}

// A null handle acts like a parser without pairs: the count is zero and each lookup gives null.
TEST(Parser, NullHandle) {
  qz_parser_close(nullptr);
  qz_parser_rewind(nullptr);
  EXPECT_EQ(qz_parser_getparamscount(nullptr), 0);
  EXPECT_EQ(qz_parser_getkey(nullptr, "a"), nullptr);
  EXPECT_EQ(qz_parser_getnextkey(nullptr), nullptr);
  EXPECT_EQ(qz_parser_getkeyindex(nullptr, 0), nullptr);
}

}  // namespace
