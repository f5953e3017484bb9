// Texts handed out as slices of one block: what they read, that they outlive the block and
// its changes, and that the lower-case form stored beside a text is what ToLower makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/base/ZEMTextBlock.h"
#include "tests/support/ZEMTestFixture.h"

namespace {

using TextBlock = ZEMLeakCheckedTest;

// Texts of every kind the block stores differently: ASCII with and without capitals, beyond
// ASCII with a lower-case form of the same length, with one of another length, and empty.
const char* const kTexts[] = {
    "Product 12",
    "already lower 7",
    "",
    "MIXED Case-Text_9",
    "Sch\xC3\x84"
    "DEL \xE6\x9D\xB1\xE4\xBA\xAC",  // SchÄDEL 東京
    "\xC4\xB0stanbul",               // İ lowers to two characters
    "\xF0\x9F\x9B\xA0 TOOL",         // outside the BMP
    "1700000000",
};

// The lower-case form of a text made on its own, as a reference.
std::string LowerOf(const char* utf8) {
  ZEMUnicodeString text(utf8);
  text.ToLower();
  return text.ToUtf8();
}

// Adds the texts in turn and gives their entries.
std::vector<ZEMTextBlock::Entry> AddAll(ZEMTextBlock& block,
                                        const std::vector<std::string>& texts) {
  std::vector<ZEMTextBlock::Entry> entries;
  for (const std::string& text : texts) {
    ZEMTextBlock::Entry entry;
    EXPECT_TRUE(block.Add(text, entry)) << text.size() << " bytes";
    entries.push_back(entry);
  }
  return entries;
}

struct Stored {
  std::unique_ptr<ZEMTextBlock> Block = std::make_unique<ZEMTextBlock>();
  std::vector<ZEMTextBlock::Entry> Entries;
  Stored() {
    for (const char* text : kTexts) {
      ZEMTextBlock::Entry entry;
      EXPECT_TRUE(Block->Add(text, entry)) << text;
      Entries.push_back(entry);
    }
  }
};

TEST_F(TextBlock, SlicesReadTheirTextsAndLowerCaseAsAloneTextsDo) {
  Stored stored;
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    ZEMUnicodeString slice = stored.Block->Get(stored.Entries[i]);
    EXPECT_EQ(slice.ToUtf8(), kTexts[i]);
    EXPECT_EQ(slice, ZEMUnicodeString(kTexts[i]));
    EXPECT_EQ(slice.ConvertToChar(), std::string(kTexts[i]));
    // QString's own view of the end of the text (utf16 hands out a '\0'-ended buffer).
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(slice.Qt().utf16())).toStdString(),
        kTexts[i]);
    ZEMUnicodeString lowered = slice;
    lowered.ToLower();
    EXPECT_EQ(lowered.ToUtf8(), LowerOf(kTexts[i])) << kTexts[i];
    EXPECT_EQ(slice.ToUtf8(), kTexts[i]) << "lowering a copy changed the slice";
    lowered.ToLower();  // lowering twice changes nothing more
    EXPECT_EQ(lowered.ToUtf8(), LowerOf(kTexts[i]));
  }
}

TEST_F(TextBlock, SlicesShareTheBlockInsteadOfCopyingIt) {
  Stored stored;
  ZEMUnicodeString first = stored.Block->Get(stored.Entries[0]);
  ZEMUnicodeString again = stored.Block->Get(stored.Entries[0]);
  EXPECT_EQ(first.Qt().constData(), again.Qt().constData());
  // The lower-case form is the block's too: it lies right after the text and its '\0'.
  ZEMUnicodeString lowered = first;
  lowered.ToLower();
  EXPECT_EQ(lowered.Qt().constData(), first.Qt().constData() + first.GetLengthInChar() + 1);
}

// Run under ASan: a slice that pointed into the block without holding it would read freed memory.
TEST_F(TextBlock, SlicesOutliveTheBlockAndItsChanges) {
  std::vector<ZEMUnicodeString> slices, lowered;
  {
    Stored stored;
    for (const ZEMTextBlock::Entry& entry : stored.Entries)
      slices.push_back(stored.Block->Get(entry));
    // Slices taken before the block changes keep what they read.
    ZEMTextBlock::Entry more;
    for (int i = 0; i < 1000; ++i)
      ASSERT_TRUE(stored.Block->Add("Grown " + std::to_string(i), more));
    stored.Block->Truncate(0);
    for (std::size_t i = 0; i < stored.Entries.size(); ++i) {
      ZEMTextBlock::Entry again;
      ASSERT_TRUE(stored.Block->Add("Overwritten!", again));
    }
    for (const ZEMUnicodeString& slice : slices) lowered.push_back(slice);
    stored.Block->Clear();
  }
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    EXPECT_EQ(slices[i].ToUtf8(), kTexts[i]);
    lowered[i].ToLower();
    EXPECT_EQ(lowered[i].ToUtf8(), LowerOf(kTexts[i]));
  }
}

// A slice changed in any way is a text of its own: its lower-case form is made from what it
// holds now, not taken from the block.
TEST_F(TextBlock, AChangedSliceLowersWhatItHoldsNow) {
  Stored stored;
  const ZEMTextBlock::Entry& product = stored.Entries[0];  // "Product 12"
  struct Case {
    const char* what;
    void (*change)(ZEMUnicodeString&);
    const char* expected;
  } cases[] = {
      {"Append", [](ZEMUnicodeString& t) { t.Append("XY"); }, "product 12xy"},
      {"Insert", [](ZEMUnicodeString& t) { t.Insert(0, "AB"); }, "abproduct 12"},
      {"BuildFromNum", [](ZEMUnicodeString& t) { t.BuildFromNum(42); }, "42"},
      {"copy assignment", [](ZEMUnicodeString& t) { t = ZEMUnicodeString("Other TEXT"); },
       "other text"},
      {"move assignment", [](ZEMUnicodeString& t) { t = ZEMUnicodeString(QString("Moved IN")); },
       "moved in"},
      {"ToLower", [](ZEMUnicodeString& t) { t.ToLower(); }, "product 12"},
  };
  for (const Case& c : cases) {
    ZEMUnicodeString slice = stored.Block->Get(product);
    c.change(slice);
    slice.ToLower();
    EXPECT_EQ(slice.ToUtf8(), c.expected) << c.what;
  }
  // A text moved out of a slice takes its lower-case form along; the slice left behind is empty.
  ZEMUnicodeString from = stored.Block->Get(product);
  ZEMUnicodeString to(std::move(from));
  to.ToLower();
  EXPECT_EQ(to.ToUtf8(), "product 12");
  from.ToLower();
  EXPECT_TRUE(from.IsEmpty());
  // Assigned from a slice, a text lowers as the slice does.
  ZEMUnicodeString assigned("Something ELSE");
  assigned = stored.Block->Get(stored.Entries[3]);
  assigned.ToLower();
  EXPECT_EQ(assigned.ToUtf8(), LowerOf(kTexts[3]));
}

TEST_F(TextBlock, SliceRefusesARangeOutsideTheBlock) {
  const QString block = QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("de");
  EXPECT_EQ(ZEMUnicodeString::Slice(block, 0, 3).ToUtf8(), "abc");
  EXPECT_TRUE(ZEMUnicodeString::Slice(block, 4, 2).IsEmpty());  // would end at the block's end
  EXPECT_TRUE(ZEMUnicodeString::Slice(block, -1, 2).IsEmpty());
  EXPECT_TRUE(ZEMUnicodeString::Slice(block, 2, 40).IsEmpty());
  // Not followed by a '\0': the text is copied, so it still ends as QString's texts do.
  ZEMUnicodeString copied = ZEMUnicodeString::Slice(block, 0, 2);
  EXPECT_EQ(copied.ToUtf8(), "ab");
  EXPECT_NE(copied.Qt().constData(), block.constData());
  // A lower-case form that would lie beyond the block is not used.
  ZEMUnicodeString upper = ZEMUnicodeString::Slice(QStringLiteral("AB") + QChar(u'\0'), 0, 2, 3);
  upper.ToLower();
  EXPECT_EQ(upper.ToUtf8(), "ab");
}

// Where a slice shares the block and takes the lower-case form beside it, and where it must
// not: a block that does not own its characters, a form beside it that is not ended by a '\0'.
TEST_F(TextBlock, SliceSharesOnlyWhatItMay) {
  static const char16_t kRaw[] = u"Ab\0ab\0";
  struct Case {
    const char* What;
    QString Block;
    bool SharesText;   // the slice reads the block's own characters
    bool SharesLower;  // ToLower reads the form beside it
  };
  const Case cases[] = {
      {"owned, lower form ended",
       QStringLiteral("Ab") + QChar(u'\0') + QStringLiteral("ab") + QChar(u'\0'), true, true},
      {"owned, what lies beside is not ended",
       QStringLiteral("Ab") + QChar(u'\0') + QStringLiteral("zzX"), true, false},
      {"not owned", QString::fromRawData(reinterpret_cast<const QChar*>(kRaw), 6), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ZEMUnicodeString slice = ZEMUnicodeString::Slice(c.Block, 0, 2, 3);
    EXPECT_EQ(slice.ToUtf8(), "Ab");
    EXPECT_EQ(slice.Qt().constData() == c.Block.constData(), c.SharesText);
    slice.ToLower();
    EXPECT_EQ(slice.ToUtf8(), "ab");
    EXPECT_EQ(slice.Qt().constData() == c.Block.constData() + 3, c.SharesLower);
  }
}

// Texts around the ends of the block's chunks: one that fills a chunk to its last unit, one
// that does not fit in what is left and starts the next chunk, one longer than a chunk, and
// short ones after it. Each reads back and lowers from its own chunk, also after the block
// was cut back to the mark before it and grown again.
TEST_F(TextBlock, TextsAroundTheChunksEndsReadBackWhole) {
  constexpr auto C = static_cast<std::size_t>(ZEMTextBlock::ChunkUnits);
  const std::vector<std::string> texts = {
      std::string(C / 2 - 1, 'a'),    // half a chunk with its '\0'
      std::string(C / 4 - 1, 'B'),    // with its lower-case form: the other half
      "Next chunk",                   // the first chunk is full: starts the second
      std::string(C - 20, 'c'),       // does not fit behind it: starts the third
      std::string(C + 5, 'D') + "x",  // longer than a chunk, with its lower-case form
      "After the long one",
      "",
  };
  ZEMTextBlock block;
  std::vector<qsizetype> marks;
  std::vector<ZEMTextBlock::Entry> entries;
  std::vector<ZEMUnicodeString> slices;
  for (const std::string& text : texts) {
    marks.push_back(block.Size());
    ZEMTextBlock::Entry entry;
    ASSERT_TRUE(block.Add(text, entry));
    entries.push_back(entry);
    slices.push_back(block.Get(entry));
  }
  // Each text lies where Next says it follows the one before.
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_EQ(ZEMTextBlock::Next(entries[i - 1], entries[i].Length, entries[i].HasLower).Offset,
              entries[i].Offset)
        << "text " << i;
  EXPECT_EQ(entries[2].Offset, C) << "a full chunk is followed by the next";
  EXPECT_EQ(entries[3].Offset, 2 * C) << "a text that does not fit starts a chunk";
  auto check = [&](std::size_t i, const ZEMUnicodeString& slice, const char* when) {
    SCOPED_TRACE(std::string(when) + ", text " + std::to_string(i));
    EXPECT_EQ(slice.ToUtf8(), texts[i]);
    ZEMUnicodeString lowered = slice;
    lowered.ToLower();
    EXPECT_EQ(lowered.ToUtf8(), LowerOf(texts[i].c_str()));
    if (entries[i].HasLower) {
      EXPECT_EQ(lowered.Qt().constData(), slice.Qt().constData() + slice.GetLengthInChar() + 1);
    }
  };
  for (std::size_t i = 0; i < texts.size(); ++i) check(i, block.Get(entries[i]), "read");
  // Cut back to each mark in turn, from the last: the texts before it stay, the slices of
  // those after it keep what they read, and the texts added again read back.
  for (std::size_t cut = texts.size(); cut-- > 0;) {
    block.Truncate(marks[cut]);
    ASSERT_EQ(block.Size(), marks[cut]);
    for (std::size_t i = 0; i < cut; ++i) check(i, block.Get(entries[i]), "kept");
    for (std::size_t i = cut; i < texts.size(); ++i) check(i, slices[i], "handed out before");
    for (std::size_t i = cut; i < texts.size(); ++i) {
      ASSERT_TRUE(block.Add(texts[i], entries[i]));
      check(i, block.Get(entries[i]), "added again");
    }
  }
  // Memory: what the texts fill, the room left in the last chunk and the unused ends of
  // chunks, no more.
  std::size_t units = 0;
  for (const ZEMTextBlock::Entry& e : entries) units += (e.Length + 1) * (e.HasLower ? 2 : 1);
  EXPECT_LE(block.GetMemoryBytes(), (units + 2 * C) * sizeof(QChar) + 16 * sizeof(QString));
}

// ---- Latin-1 texts kept one byte a character ----------------------------------------------

// Texts a block made with Latin1::Narrow keeps as Latin-1 (one byte a character) and those it
// keeps as UTF-16; Latin-1 beyond ASCII with and without a lower-case form, and texts that
// ConvertToNum, WildMatch and SearchSubString read.
struct FormCase {
  const char* Text;
  bool Latin1;
};
// Every Latin-1 character but '\0', as UTF-8: each must lower as QString lowers it.
const std::string kEveryLatin1 = [] {
  std::string utf8;
  for (char16_t c = 1; c < 0x100; ++c) utf8 += QString(QChar(c)).toStdString();
  return utf8;
}();
const FormCase kForms[] = {
    {"Product 12", true},
    {"already lower 7", true},
    {"", false},
    {"\xC3\x89", true},                                      // É, lowers to é
    {"\xC3\x89t\xC3\xA9 \xC3\x80 PARIS", true},              // Été À PARIS
    {"stra\xC3\x9F" "e \xC2\xB5 \xC3\xBF \xC3\x97", true},   // straße µ ÿ ×: nothing to lower
    {"1234567890", true},
    {" -42 ", true},
    {"+2147483648", true},
    {"-9223372036854775808", true},
    {"p*99", true},
    {"a\\*b", true},
    {"Sch\xC3\x84" "DEL \xE6\x9D\xB1\xE4\xBA\xAC", false},  // SchÄDEL 東京
    {"\xC4\xB0stanbul", false},                              // İ lowers to two characters
    {"\xC5\xB8", false},                                     // Ÿ: its lower-case ÿ is Latin-1, it is not
    {kEveryLatin1.c_str(), true},
    {"MiXeD \xC3\x9E\xC3\xBE \xC3\x96l", true},                // MiXeD Þþ Öl
};
// Patterns and needles, given in both forms too.
const char* const kProbes[] = {
    "*", "product*", "*12", "*\xC3\x89*", "\xC3\xA9t\xC3\xA9*", "*e*\xC3\xBF*", "p\\*99", "a\\\\*b",
    "12", "T", "\xC3\xA9", "\xC3\x9F", "PARIS", "paris", "\xE6\x9D\xB1", "-4",
};

int Sign(int value) { return (value > 0) - (value < 0); }

// Every answer of `text` against `other`, in both orders, as one line to compare.
std::string AnswersWith(const ZEMUnicodeString& text, const ZEMUnicodeString& other) {
  std::string answers;
  auto put = [&](long long value) { answers += std::to_string(value) + " "; };
  put(text == other);
  put(text != other);
  put(text < other);
  put(other < text);
  put(text <= other);
  put(Sign(text.SortCompare(other)));
  put(Sign(other.SortCompare(text)));
  put(text.WildMatch(other) != 0);
  put(other.WildMatch(text) != 0);
  answers += (text + other).ToUtf8() + "|" + (other + text).ToUtf8() + "|";
  ZEMUnicodeString inserted = text;
  inserted.Insert(2, other);
  answers += inserted.ToUtf8() + "|";
  for (int mode : {0, 1})
    for (int from : {-1, 0, 2, 30}) {
      put(text.SearchSubString(other, from, mode));
      put(other.SearchSubString(text, from, mode));
    }
  return answers;
}

// What `text` answers on its own.
std::string AnswersAlone(const ZEMUnicodeString& text) {
  std::string answers = text.ToUtf8() + "|" + text.ConvertToChar() + "|" + text.Qt().toStdString() + "|";
  answers += text.SubString(1, 3).ToUtf8() + "|";
  ZEMUnicodeString copy = text, source = text, moved(std::move(source)), assigned;
  assigned = copy;
  answers += copy.ToUtf8() + "|" + moved.Qt().toStdString() + "|" + assigned.ConvertToChar() + "|";
  answers += std::to_string(text.GetLengthInChar()) + " " + std::to_string(text.IsEmpty()) + " ";
  int number = -7;
  std::int64_t wide = -7;
  answers += std::to_string(text.ConvertToNum(&number)) + " " + std::to_string(number) + " ";
  answers += std::to_string(text.ConvertToNum(&wide)) + " " + std::to_string(wide);
  return answers;
}

// The same texts in a block of each form.
struct BothForms {
  std::unique_ptr<ZEMTextBlock> Wide = std::make_unique<ZEMTextBlock>();
  std::unique_ptr<ZEMTextBlock> Narrow = std::make_unique<ZEMTextBlock>(ZEMTextBlock::Latin1::Narrow);
  std::vector<ZEMUnicodeString> WideTexts, NarrowTexts;  // kForms, then kProbes
  BothForms() {
    std::vector<const char*> all;
    for (const FormCase& c : kForms) all.push_back(c.Text);
    all.insert(all.end(), std::begin(kProbes), std::end(kProbes));
    for (const char* text : all) {
      ZEMTextBlock::Entry wide, narrow;
      EXPECT_TRUE(Wide->Add(text, wide) && Narrow->Add(text, narrow)) << text;
      WideTexts.push_back(Wide->Get(wide));
      NarrowTexts.push_back(Narrow->Get(narrow));
    }
  }
};

// A Latin-1 slice answers what the same text in UTF-16 answers, against texts and patterns of
// either form, as they are and lowered, before and after lowering; lowered, it stays a Latin-1
// slice and answers what the QString's lower-case form answers.
TEST_F(TextBlock, Latin1SlicesAnswerAsUtf16SlicesDo) {
  BothForms both;
  std::vector<ZEMUnicodeString> others;
  for (std::size_t j = 0; j < both.WideTexts.size(); ++j)
    for (const ZEMUnicodeString& other : {both.WideTexts[j], both.NarrowTexts[j]}) {
      others.push_back(other);
      others.push_back(other);
      others.back().ToLower();
    }
  auto compare = [&](const ZEMUnicodeString& narrow, const ZEMUnicodeString& wide, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(AnswersAlone(narrow), AnswersAlone(wide));
    for (const ZEMUnicodeString& other : others)
      EXPECT_EQ(AnswersWith(narrow, other), AnswersWith(wide, other)) << "with " << other.ToUtf8();
  };
  for (std::size_t i = 0; i < std::size(kForms); ++i) {
    const ZEMUnicodeString& narrow = both.NarrowTexts[i];
    const ZEMUnicodeString& wide = both.WideTexts[i];
    EXPECT_EQ(narrow.IsLatin1Slice(), kForms[i].Latin1) << kForms[i].Text;
    EXPECT_FALSE(wide.IsLatin1Slice());
    compare(narrow, wide, kForms[i].Text);
    ZEMUnicodeString lowerNarrow = narrow, lowerWide = wide;
    lowerNarrow.ToLower();
    lowerWide.ToLower();
    EXPECT_EQ(lowerNarrow.ToUtf8(), LowerOf(kForms[i].Text));
    EXPECT_EQ(lowerNarrow.IsLatin1Slice(), kForms[i].Latin1) << "lowering made a text: " << kForms[i].Text;
    compare(lowerNarrow, lowerWide, std::string("lowered ") + kForms[i].Text);
    compare(lowerNarrow, ZEMUnicodeString(QString::fromUtf8(kForms[i].Text).toLower()),
            std::string("lowered as a QString ") + kForms[i].Text);
    ZEMUnicodeString twice = lowerNarrow;
    twice.ToLower();
    compare(twice, lowerWide, std::string("lowered twice ") + kForms[i].Text);
    EXPECT_EQ(narrow.ToUtf8(), kForms[i].Text) << "lowering a copy changed the slice";
  }
  // Lowering reads the block's bytes: a text already lower case is still its own UTF-8 there.
  ZEMUnicodeString already = both.NarrowTexts[1], lowered = already;
  lowered.ToLower();
  EXPECT_EQ(lowered.ConvertToChar(), already.ConvertToChar());
}

// Copies, moves and changes of a Latin-1 slice, and the block it keeps after the block is gone
// (run under ASan: a slice that did not hold the block would read freed memory).
TEST_F(TextBlock, Latin1SlicesCopyMoveChangeAndOutliveTheBlock) {
  std::vector<ZEMUnicodeString> slices, copies;
  {
    BothForms both;
    slices = both.NarrowTexts;
    for (const ZEMUnicodeString& slice : slices) copies.push_back(slice);
    both.Narrow->Truncate(0);
    ZEMTextBlock::Entry again;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(both.Narrow->Add("Overwritten " + std::to_string(i), again));
  }
  for (std::size_t i = 0; i < std::size(kForms); ++i) {
    SCOPED_TRACE(kForms[i].Text);
    EXPECT_EQ(slices[i].ToUtf8(), kForms[i].Text);
    EXPECT_EQ(copies[i], slices[i]);
    EXPECT_EQ(copies[i].IsLatin1Slice(), kForms[i].Latin1);
    ZEMUnicodeString moved(std::move(copies[i]));
    EXPECT_TRUE(copies[i].IsEmpty());
    EXPECT_FALSE(copies[i].IsLatin1Slice());
    ZEMUnicodeString assigned = slices[(i + 1) % std::size(kForms)];
    (void)assigned.Qt();
    assigned = moved;
    EXPECT_EQ(assigned.Qt().toStdString(), kForms[i].Text);  // not the QString made before
    assigned = ZEMUnicodeString("Other TEXT");
    EXPECT_EQ(assigned.ToUtf8(), "Other TEXT");
    moved.ToLower();
    EXPECT_EQ(moved.ToUtf8(), LowerOf(kForms[i].Text));
  }
  // A changed slice lowers what it holds now, not the block's lower-case form.
  struct Change {
    const char* What;
    void (*Apply)(ZEMUnicodeString&);
    const char* Expected;
  } changes[] = {
      {"Append", [](ZEMUnicodeString& t) { t.Append("XY"); }, "product 12xy"},
      {"Insert", [](ZEMUnicodeString& t) { t.Insert(0, "\xC3\x89"); }, "\xC3\xA9product 12"},
      {"BuildFromNum", [](ZEMUnicodeString& t) { t.BuildFromNum(42); }, "42"},
      {"Qt() then Append", [](ZEMUnicodeString& t) { (void)t.Qt(); t += "Z"; }, "product 12z"},
  };
  for (const Change& c : changes) {
    ZEMUnicodeString slice = slices[0];
    c.Apply(slice);
    EXPECT_FALSE(slice.IsLatin1Slice()) << c.What;
    slice.ToLower();
    EXPECT_EQ(slice.ToUtf8(), c.Expected) << c.What;
  }
  static_assert(sizeof(ZEMUnicodeString) <= 40, "a text is copied and kept for every value a walk reads");
}

// A chain started at any text's place walks the texts after it where they were added: a text
// that starts a chunk, or one longer than a chunk, does not move again.
TEST_F(TextBlock, AChainFromAnyTextFindsTheOnesAfterIt) {
  constexpr auto C = static_cast<std::size_t>(ZEMTextBlock::ChunkUnits);
  const std::vector<std::string> texts = {
      std::string(100, 'a'),
      std::string(2 * C - 20, 'b'),              // does not fit behind it: starts the second chunk
      std::string(2 * C + 5, 'D') + "\xC3\x89",  // longer than a chunk, with its lower-case form
      "Shared AFTER",
      "\xE6\x9D\xB1",
      std::string(C - 3, 'e'),
  };
  ZEMTextBlock block(ZEMTextBlock::Latin1::Narrow);
  const std::vector<ZEMTextBlock::Entry> entries = AddAll(block, texts);
  for (std::size_t from = 0; from < entries.size(); ++from) {
    ZEMTextBlock::Chain chain(entries[from].Offset);
    for (std::size_t i = from; i < entries.size(); ++i) {
      const ZEMTextBlock::Entry& e = entries[i];
      EXPECT_EQ(chain.Next(e.Length, e.HasLower, e.Narrow).Offset, e.Offset) << "from " << from << ", text " << i;
      EXPECT_EQ(block.Get(e).ToUtf8(), texts[i]);
    }
  }
}

// A run started at any text's place hands out the texts after it as Get does, also where a
// Latin-1 text fills its chunk to the end, starts the next one or is longer than a chunk
// (after which the next text starts a new chunk), and where a UTF-16 text comes between.
TEST_F(TextBlock, ARunFromAnyTextReadsTheOnesAfterIt) {
  constexpr auto C = static_cast<std::size_t>(ZEMTextBlock::ChunkUnits);
  const std::vector<std::string> texts = {
      std::string(2 * C - 1, 'a'),   // a whole chunk with its '\0'
      std::string(2 * C + 7, 'L'),   // Latin-1, longer than a chunk: a buffer of its own
      "After the long one",          // starts the chunk after it
      "\xE6\x9D\xB1 wide",          // UTF-16 among Latin-1
      "Odd",
      std::string(2 * C - 20, 'b'),  // does not fit behind them: starts a chunk
      std::string(15, 'c'),          // leaves one unit of it
      "ef",                          // two units: starts the next chunk
      std::string(2 * C - 8, 'g'),   // leaves one unit of it
      "h",                           // one unit: fills it
      "i",                           // starts the next chunk
      "Next chunk",
  };
  ZEMTextBlock block(ZEMTextBlock::Latin1::Narrow);
  const std::vector<ZEMTextBlock::Entry> entries = AddAll(block, texts);
  for (std::size_t from = 0; from < entries.size(); ++from) {
    ZEMTextBlock::Run run(block, entries[from].Offset);
    for (std::size_t i = from; i < entries.size(); ++i) {
      const ZEMTextBlock::Entry& e = entries[i];
      const ZEMUnicodeString text = run.Next(e.Length, e.HasLower, e.Narrow);
      EXPECT_EQ(text.ToUtf8(), texts[i]) << "from " << from << ", text " << i;
      EXPECT_EQ(text.IsLatin1Slice(), e.Narrow) << "from " << from << ", text " << i;
    }
  }
}

// Latin-1 texts around the ends of the chunks, among UTF-16 ones: each lies where Next says,
// reads back and lowers from the block, also after a cut; and they take half the room.
TEST_F(TextBlock, Latin1TextsFollowEachOtherAcrossTheChunks) {
  constexpr auto C = static_cast<std::size_t>(ZEMTextBlock::ChunkUnits);
  const std::vector<std::string> texts = {
      std::string(2 * C - 1, 'a'),  // a whole chunk with its '\0'
      "Next chunk",                 // starts the second
      "\xE6\x9D\xB1 wide",          // UTF-16 after Latin-1
      "Odd",                        // ends in the middle of a unit
      std::string(2 * C - 20, 'b'),  // does not fit behind them: starts the third
      std::string(2 * C + 5, 'D') + "\xC3\x89",  // longer than a chunk, with its lower-case form
      "After the long one",
  };
  ZEMTextBlock block(ZEMTextBlock::Latin1::Narrow);
  std::vector<qsizetype> marks;
  std::vector<ZEMTextBlock::Entry> entries;
  for (const std::string& text : texts) {
    marks.push_back(block.Size());
    ZEMTextBlock::Entry entry;
    ASSERT_TRUE(block.Add(text, entry));
    entries.push_back(entry);
  }
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_EQ(ZEMTextBlock::Next(entries[i - 1], entries[i].Length, entries[i].HasLower, entries[i].Narrow).Offset,
              entries[i].Offset)
        << "text " << i;
  EXPECT_EQ(entries[1].Offset, C) << "a full chunk is followed by the next";
  EXPECT_EQ(entries[4].Offset, 2 * C) << "a text that does not fit starts a chunk";
  auto check = [&](std::size_t from, const char* when) {
    for (std::size_t i = from; i < texts.size(); ++i) {
      SCOPED_TRACE(std::string(when) + ", text " + std::to_string(i));
      ZEMUnicodeString slice = block.Get(entries[i]);
      EXPECT_EQ(slice.IsLatin1Slice(), i != 2);
      EXPECT_EQ(slice.ToUtf8(), texts[i]);
      slice.ToLower();
      EXPECT_EQ(slice.ToUtf8(), LowerOf(texts[i].c_str()));
    }
  };
  check(0, "read");
  block.Truncate(marks[3]);
  for (std::size_t i = 3; i < texts.size(); ++i) ASSERT_TRUE(block.Add(texts[i], entries[i]));
  check(0, "cut and added again");

  ZEMTextBlock wide, narrow(ZEMTextBlock::Latin1::Narrow);
  ZEMTextBlock::Entry entry;
  for (int i = 0; i < 10000; ++i) {
    const std::string text = "Instance." + std::to_string(100000 + i);
    ASSERT_TRUE(wide.Add(text, entry) && narrow.Add(text, entry));
  }
  // A Latin-1 text keeps no lower-case form: a quarter of the UTF-16 room with its form.
  EXPECT_LE(narrow.GetMemoryBytes() * 10, wide.GetMemoryBytes() * 3);
}

}  // namespace
