#include "host/base/ZEMList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/support/ZEMTestFixture.h"

namespace {

using Lists = ZEMLeakCheckedTest;

int CompareInt64(std::int64_t* a, std::int64_t* b) { return (*a > *b) - (*a < *b); }
int CompareNames(ZEMUnicodeString* a, ZEMUnicodeString* b) { return a->SortCompare(*b); }

TEST_F(Lists, PositionsStartAtOne) {
  ZEMRawCollint64 dates{10, 20, 30};
  EXPECT_EQ(dates.Size(), 3);
  EXPECT_EQ(dates[1], 10);
  EXPECT_EQ(dates[3], 30);
  EXPECT_THROW(dates[0], std::out_of_range);
  EXPECT_THROW(dates[4], std::out_of_range);
  dates[2] = 25;
  EXPECT_EQ(dates, (ZEMRawCollint64{10, 25, 30}));
}

TEST_F(Lists, LocateFromAStartPosition) {
  ZEMListValZEMUnicodeString names{"a", "b", "a", "c"};
  EXPECT_EQ(names.Locate("a"), 1);
  EXPECT_EQ(names.Locate("a", 1), 1);
  EXPECT_EQ(names.Locate("a", 2), 3);
  EXPECT_EQ(names.Locate("a", 4), 0);
  EXPECT_EQ(names.Locate("c", 4), 4);
  EXPECT_EQ(names.Locate("x"), 0);
  // A start beyond the end finds nothing; one before the start counts from 1.
  EXPECT_EQ(names.Locate("c", 5), 0);
  EXPECT_EQ(names.Locate("c", 1000), 0);
  EXPECT_EQ(names.Locate("a", 0), 1);
  EXPECT_EQ(names.Locate("a", -3), 1);
  EXPECT_EQ(ZEMRawCollint().Locate(0), 0);
}

TEST_F(Lists, InsertBeforeRemoveAndClear) {
  ZEMRawCollint list;
  list.InsertBefore(1, 2);  // into the empty list: Size() + 1 appends
  list.InsertBefore(1, 1);
  list.InsertBefore(3, 4);
  list.InsertBefore(3, 3);
  EXPECT_EQ(list, (ZEMRawCollint{1, 2, 3, 4}));
  EXPECT_THROW(list.InsertBefore(0, 9), std::out_of_range);
  EXPECT_THROW(list.InsertBefore(6, 9), std::out_of_range);
  EXPECT_EQ(list.Size(), 4);

  list.RemovePosition(1);
  list.RemovePosition(3);
  EXPECT_EQ(list, (ZEMRawCollint{2, 3}));
  EXPECT_THROW(list.RemovePosition(3), std::out_of_range);
  EXPECT_EQ(list.RemoveValue(3), 2);
  EXPECT_EQ(list.RemoveValue(3), 0);
  list.Append(ZEMRawCollint{5, 6});
  EXPECT_EQ(list.Size(), 3);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Locate(5), 0);
}

// The first values live inside the list: growing past them moves every value, also one that
// the same call is reading from the list itself; copies stay independent on both sides.
TEST_F(Lists, ValuesReadFromTheListItselfSurviveItsGrowth) {
  ZEMListValZEMUnicodeString names;
  for (int i = 1; i <= 8; ++i) names.Append(ZEMUnicodeString(std::to_string(i)));
  names.InsertBefore(1, names[8]);  // the ninth value: the list moves out of its own room
  names.Append(names);
  ASSERT_EQ(names.Size(), 18);
  EXPECT_EQ(names[1].ToUtf8(), "8");
  EXPECT_EQ(names[2].ToUtf8(), "1");
  EXPECT_EQ(names[10].ToUtf8(), "8");
  EXPECT_EQ(names[18].ToUtf8(), "8");

  ZEMListValZEMUnicodeString copy = names, moved = std::move(copy);
  moved[1] = ZEMUnicodeString("changed");
  moved.RemovePosition(2);
  EXPECT_EQ(names[1].ToUtf8(), "8");
  EXPECT_EQ(names.Size(), 18);
  EXPECT_EQ(moved.Size(), 17);
  EXPECT_EQ(moved.Std().front().ToUtf8(), "changed");
}

TEST_F(Lists, ValuesMadeInPlaceFollowTheOnesThereAcrossTheInlineRoom) {
  // Counted texts: one the list forgot to end, or ended twice, shows under the sanitizers.
  const QString block = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  ZEMListValZEMUnicodeString texts;
  for (int i = 0; i < 6; ++i) texts.Append(block.mid(i, 1));
  const ZEMUnicodeString more[] = {ZEMUnicodeString("x"), ZEMUnicodeString("y")};
  texts.Append(more, 2);
  texts.Append(more, 0);
  int made = 0;
  texts.AppendMade(5, [&](int k) {
    EXPECT_EQ(k, made++);
    return ZEMUnicodeString(block.mid(10 + k, 2));
  });
  texts.AppendMade(0, [](int) { return ZEMUnicodeString("never"); });
  std::string all;
  for (const ZEMUnicodeString& text : texts) all += text.ToUtf8() + ",";
  EXPECT_EQ(all, "a,b,c,d,e,f,x,y,kl,lm,mn,no,op,");
  EXPECT_EQ(texts.Size(), 13);
  EXPECT_EQ(texts.Locate(ZEMUnicodeString("op")), 13);
  ZEMListValZEMUnicodeString copy = texts;
  texts.RemoveAll();
  EXPECT_EQ(copy[9].ToUtf8(), "kl");
}

// Texts are appended in one go when none holds a count or a made form: each kind of text
// mixed among permanent ones must still be copied as a copy does (a shared made form or a
// missed count shows under the sanitizers, or as a text that changes with its source).
TEST_F(Lists, TextsAppendedInOneGoAreCopiesOfEveryKind) {
  const ZEMUnicodeString name = ZEMUnicodeString::Permanent("V_Name");
  QString block = QStringLiteral("Latin");
  ZEMUnicodeString made(QStringLiteral("made"));
  made.ConvertToChar();  // holds its UTF-8 form
  struct Case {
    const char* What;
    ZEMUnicodeString Other;
  };
  const Case cases[] = {
      {"permanent", ZEMUnicodeString::Permanent("V_Other")},
      {"empty", ZEMUnicodeString()},
      {"counted", ZEMUnicodeString(block)},
      {"made", made},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ZEMUnicodeString source[] = {name, c.Other, name};
    source[1].ConvertToChar();
    ZEMListValZEMUnicodeString texts{ZEMUnicodeString("first")};
    texts.Append(source, 3);
    ZEMListValZEMUnicodeString twice;
    twice.Append(texts).Append(texts);
    source[1] = ZEMUnicodeString("changed");
    ASSERT_EQ(twice.Size(), 8);
    EXPECT_EQ(twice[2], name);
    EXPECT_EQ(twice[3].ToUtf8(), c.Other.ToUtf8());
    EXPECT_EQ(twice[7].ToUtf8(), c.Other.ToUtf8());
    EXPECT_EQ(texts.Locate(name, 3), 4);
  }
  block[0] = u'l';
  EXPECT_EQ(cases[2].Other.ToUtf8(), "Latin");
}

// A list filled with texts that hold nothing ends without a look at them; every other way a
// text comes into it, or is handed out of it (a const one may make its made form), must
// make it end its texts again: a count left on the block shows as a block still shared, a
// made form left behind under the sanitizers.
TEST_F(Lists, ListsOfTextsHoldingNothingEndWhatEveryOtherWayBringsIn) {
  const ZEMUnicodeString names[] = {ZEMUnicodeString::Permanent("V_Name"), ZEMUnicodeString(),
                                    ZEMUnicodeString::Permanent("V_Other")};
  struct Case {
    const char* What;
    void (*Bring)(ZEMListValZEMUnicodeString& list, const ZEMUnicodeString& counted);
  };
  const Case cases[] = {
      {"appended", [](auto& list, const auto& counted) { list.Append(counted); }},
      {"appended moved", [](auto& list, const auto& counted) { list.Append(ZEMUnicodeString(counted)); }},
      {"appended from a list", [](auto& list, const auto& counted) { list.Append(ZEMListValZEMUnicodeString{counted}); }},
      {"appended in one go", [](auto& list, const auto& counted) { list.Append(&counted, 1); }},
      {"made in place", [](auto& list, const auto& counted) { list.AppendMade(1, [&](int) { return counted; }); }},
      {"inserted", [](auto& list, const auto& counted) { list.InsertBefore(1, counted); }},
      {"put at a position", [](auto& list, const auto& counted) { list[2] = counted; }},
      {"put through begin", [](auto& list, const auto& counted) { *list.begin() = counted; }},
      {"put in a copy", [](auto& list, const auto& counted) {
         ZEMListValZEMUnicodeString copy = list;
         copy[1] = counted;
         list = std::move(copy);
       }},
      {"made form of a const one", [](auto& list, const auto&) { std::as_const(list)[3].ConvertToChar(); }},
      {"made form through const begin", [](auto& list, const auto&) { std::as_const(list).begin()->ConvertToChar(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const QString block = QString::fromUtf8("Counted text");  // a buffer of its own
    ASSERT_TRUE(block.isDetached());
    {
      const ZEMUnicodeString counted(block);
      ZEMListValZEMUnicodeString list;
      list.AppendHoldingNothing(names, 3);
      c.Bring(list, counted);
      list.AppendHoldingNothing(names, 1);
    }
    EXPECT_TRUE(block.isDetached()) << "a count on the block outlived the list";
  }
}

TEST_F(Lists, QuickSortOrdersByTheComparison) {
  ZEMRawCollint64 dates{30, -5, 20, 30, 0, -5, 9223372036854775807LL, 1};
  ZEMRawCollint64 expected = dates;
  std::sort(expected.begin(), expected.end());
  dates.QuickSort(CompareInt64);
  EXPECT_EQ(dates, expected);

  ZEMListValZEMUnicodeString names{"b", "C", "a"};
  names.QuickSort(CompareNames);
  ASSERT_EQ(names.Size(), 3);
  for (int i = 1; i < names.Size(); ++i) EXPECT_LE(names[i].SortCompare(names[i + 1]), 0);

  ZEMRawCollint none;
  none.QuickSort([](const int* a, const int* b) { return *a - *b; });
  EXPECT_TRUE(none.IsEmpty());
}

// Values that compare equal end up together and in order, whatever their relative order.
TEST_F(Lists, QuickSortKeepsEveryValueWithoutAssumingStability) {
  std::mt19937 random(7);
  ZEMListVal<std::pair<int, int>> items;  // (key, serial)
  for (int i = 0; i < 500; ++i) items.Append({static_cast<int>(random() % 20), i});
  auto before = items.Std();
  items.QuickSort([](const std::pair<int, int>* a, const std::pair<int, int>* b) {
    return a->first - b->first;
  });
  for (int i = 1; i < items.Size(); ++i) EXPECT_LE(items[i].first, items[i + 1].first);
  auto after = items.Std();
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

// A comparison that contradicts itself must not lose, repeat or read outside the values.
TEST_F(Lists, QuickSortSurvivesAnInconsistentComparison) {
  std::mt19937 random(11);
  ZEMRawCollint list;
  for (int i = 0; i < 300; ++i) list.Append(i);
  list.QuickSort([&](int*, int*) { return static_cast<int>(random() % 3) - 1; });
  auto values = list.Std();
  std::sort(values.begin(), values.end());
  for (int i = 0; i < 300; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
  list.QuickSort([](int*, int*) { return -1; });
  EXPECT_EQ(list.Size(), 300);
}

}  // namespace
