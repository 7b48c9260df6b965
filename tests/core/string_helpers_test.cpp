// String helpers: cutting, searching, replacing, trimming, codes and fields.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/string_helpers.h"

// Count arguments at or below zero give an empty string, and Left clamps a long count while Right
// gives empty when n exceeds the length. Mid counts positions from 1, so Mid("abcdef", 2, 3)
// starts at 'b' and gives "bcd". A pos of 0 or below starts at the first character without
// shortening n, so Mid("abcdef", -3, 4) gives "abcd".
TEST(StringHelpers, LeftRightAndMidCutAtTheEnds) {
  struct Case {
    const char* what;
    std::string got, want;
  };
  const Case cases[] = {
      {"Left within", Left("abc", 2), "ab"},
      {"Left longer than s", Left("abc", 5), "abc"},
      {"Left 0", Left("abc", 0), ""},
      {"Left negative", Left("abc", -1), ""},
      {"Left of empty", Left("", 3), ""},
      {"Right within", Right("abc", 2), "bc"},
      {"Right whole", Right("abc", 3), "abc"},
      {"Right longer than s is empty", Right("abc", 5), ""},
      {"Right 0", Right("abc", 0), ""},
      {"Right negative", Right("abc", -2), ""},
      {"Mid within", Mid("abcdef", 2, 3), "bcd"},
      {"Mid n 0 to the end", Mid("abcdef", 4, 0), "def"},
      {"Mid n past the end", Mid("abcdef", 5, 10), "ef"},
      {"Mid n negative to the end", Mid("abcdef", 3, -1), "cdef"},
      {"Mid pos 0 counts from the start", Mid("abcdef", 0, 2), "ab"},
      {"Mid pos negative, n 0", Mid("abcdef", -3, 0), "abcdef"},
      {"Mid pos negative, n not reduced", Mid("abcdef", -3, 4), "abcd"},
      {"Mid pos at length + 1", Mid("abcdef", 7, 1), ""},
      {"Mid pos far past the end", Mid("abcdef", 50, 2), ""},
      {"Mid of empty", Mid("", 1, 1), ""},
  };
  // Each result is computed when the table is built; the loop only compares, labelling a failure
  // with its case.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The start is a zero-based index and the answer is a one-based position, 0 when nothing is found.
// In "a.b.c" a start of 2 begins at 'b', so the next '.' at index 3 answers 4. An empty find
// matches at the start while start is at most the length ("abc" from 3 gives 4, from 4 gives 0). A
// negative start counts from the beginning.
TEST(StringHelpers, InstrAnswersPositionsFromOneForStartsFromZero) {
  struct Case {
    std::string s, find;
    int start, want;
  };
  const Case cases[] = {
      {"a.b.c", ".", 0, 2},  {"a.b.c", ".", 1, 2},  {"a.b.c", ".", 2, 4}, {"a.b.c", ".", 4, 0},
      {"abc", "x", 0, 0},    {"abc", "bc", 0, 2},   {"abc", "abcd", 0, 0}, {"abc", "", 0, 1},
      {"abc", "", 3, 4},     {"abc", "", 4, 0},     {"abc", "a", -5, 1},  {"", "", 0, 1},
      {"", "a", 0, 0},       {"abc", "c", 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Instr(c.s, c.find, c.start), c.want) << "'" << c.s << "' '" << c.find << "' " << c.start;
}

// The cases pin two behaviours: text formed by a replacement can match again ("aab" becomes "ab",
// then "b"), yet a repl containing find is not replaced again, so "a.b" becomes "a..b" rather than
// growing.
TEST(StringHelpers, ReplaceRescansAndChangesItsArgument) {
  struct Case {
    std::string s, find, repl, want;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"aab", "ab", "b", "b"},              // text made by a replacement matches again
      {"xaaaby", "ab", "b", "xby"},
      {"aaa", "aa", "a", "a"},
      {"abc", "x", "y", "abc"},
      {"a--b", "-", "", "ab"},
      {"", "a", "b", ""},
      {"abc", "", "zz", "abc"},             // an empty find changes nothing
      {"a.b", ".", "..", "a..b"},           // repl containing find: one pass
      {"aa", "a", "ba", "baba"},
  };
  for (const Case& c : cases) {
    // A copy is passed because the argument is rewritten in place, and the second check proves it.
    std::string s = c.s;
    EXPECT_EQ(Replace(s, c.find, c.repl), c.want) << "'" << c.s << "' '" << c.find << "' '" << c.repl << "'";
    EXPECT_EQ(s, c.want) << "argument of '" << c.s << "'";
  }
}

// Only spaces and tabs are cut from either end; a carriage return or newline stops the trim, so "
// \r" keeps "\r".
TEST(StringHelpers, TrimDropsSpacesAndTabsOnly) {
  struct Case {
    std::string s, want;
  };
  const Case cases[] = {
      {" \tab c ", "ab c"}, {" \r", "\r"}, {"\nx\t", "\nx"}, {" \t \t", ""}, {"", ""}, {"abc", "abc"},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    EXPECT_EQ(Trim(s), c.want);
    EXPECT_EQ(s, c.want);
  }
}

TEST(StringHelpers, CodesAndLength) {
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Chr(65 + 256), "A");  // low 8 bits
  EXPECT_EQ(Chr(0), std::string(1, '\0'));
  EXPECT_EQ(Asc("A"), 65);
  // The first character is read as a signed char, so the byte 200 comes back as 200 - 256.
  EXPECT_EQ(Asc("\xC8"), -56);  // byte 200
  EXPECT_EQ(Asc(""), 0);
  EXPECT_EQ(Len(""), 0);
  // The explicit length keeps the embedded NUL, which a plain literal would end at; Len counts all
  // 3 bytes.
  EXPECT_EQ(Len(std::string("a\0b", 3)), 3);
}

// Besides answering field n (from 1), Split wraps s in the delimiter at each end it lacks: "a,b,c"
// becomes ",a,b,c,", while ",a,b," already has both and stays. An n past the last field or an
// empty field answers "", and an n below 1 leaves s alone.
TEST(StringHelpers, SplitPicksFieldsFromOne) {
  struct Case {
    std::string s, delim;
    int n;
    std::string want, s_after;
  };
  const Case cases[] = {
      {"a,b,c", ",", 1, "a", ",a,b,c,"},
      {"a,b,c", ",", 2, "b", ",a,b,c,"},
      {"a,b,c", ",", 3, "c", ",a,b,c,"},
      {"a,b,c", ",", 4, "", ",a,b,c,"},
      {"a,,c", ",", 2, "", ",a,,c,"},
      {",a,b,", ",", 2, "b", ",a,b,"},
      {"a,b,c", ",", 0, "", "a,b,c"},     // n < 1: s untouched
      {"one::two", "::", 2, "two", "::one::two::"},
      {"", ",", 1, "", ","},
      {"abc", ";", 1, "abc", ";abc;"},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    EXPECT_EQ(Split(s, c.delim, c.n), c.want) << "'" << c.s << "' field " << c.n;
    EXPECT_EQ(s, c.s_after) << "'" << c.s << "' field " << c.n;
  }
  // Repeated calls on the wrapped string find the same fields.
  std::string s = "x|y";
  EXPECT_EQ(Split(s, "|", 2), "y");
  EXPECT_EQ(Split(s, "|", 1), "x");
  EXPECT_EQ(s, "|x|y|");
}
