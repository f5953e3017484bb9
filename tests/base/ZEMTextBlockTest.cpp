// Texts handed out as slices of one block: what they read, that they outlive the block and
// its changes, and that the lower-case form stored beside a text is what ToLower makes.
#include <gtest/gtest.h>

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

}  // namespace
