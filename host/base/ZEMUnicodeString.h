#pragma once
// The host's Unicode text, on QString (UTF-16), or a Latin-1 slice of a text block (one
// byte a character, see SliceLatin1) that reads the same. 8-bit texts given to it are UTF-8.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "host/base/ZEMString.h"

class ZEMUnicodeString {
 public:
  ZEMUnicodeString() : _Text() {}
  ZEMUnicodeString(const char* utf8) : _Text(QString::fromUtf8(utf8 ? utf8 : "")) {}
  ZEMUnicodeString(const ZEMString& utf8) : _Text(QString::fromStdString(utf8.Std())) {}
  ZEMUnicodeString(const QString& text) : _Text(text) {}
  ZEMUnicodeString(QString&& text) noexcept : _Text(std::move(text)) {}
  explicit ZEMUnicodeString(const std::string& utf8) : _Text(QString::fromStdString(utf8)) {}
  // A copy takes the text only: the UTF-8 bytes of ConvertToChar and the QString of Qt()
  // belong to each object.
  ZEMUnicodeString(const ZEMUnicodeString& other) noexcept
      : _LowerAhead(other._LowerAhead), _IsLatin1(other._IsLatin1), _Lowered(other._Lowered) {
    QArrayData* buffer = other.BufferOf();
    std::memcpy(static_cast<void*>(&_Latin1), static_cast<const void*>(&other._Latin1), sizeof(Latin1));
    if (buffer) buffer->ref();
  }
  // Makes copies of the `count` texts from `from` on in the raw room at `to`, as the copy
  // constructor does: in one go when none of them holds a count or a made form (permanent
  // and empty texts, such as attribute names), since a copy of such a text is its bytes.
  static void CopyTo(const ZEMUnicodeString* from, std::size_t count, void* to) noexcept {
    std::uintptr_t held = 0;
    for (std::size_t i = 0; i < count; ++i)
      held |= reinterpret_cast<std::uintptr_t>(from[i].BufferOf()) | reinterpret_cast<std::uintptr_t>(from[i]._pMade.get());
    if (!held) {
      std::memcpy(to, static_cast<const void*>(from), count * sizeof(ZEMUnicodeString));
      return;
    }
    for (std::size_t i = 0; i < count; ++i) new (static_cast<ZEMUnicodeString*>(to) + i) ZEMUnicodeString(from[i]);
  }
  // True when the text holds no count and no made form (a permanent or an empty text): a copy
  // of it is its bytes, and its end has nothing to do.
  bool HoldsNothing() const noexcept { return !BufferOf() && !_pMade; }
  ZEMUnicodeString(ZEMUnicodeString&& other) noexcept
      : _pMade(std::move(other._pMade)), _LowerAhead(std::exchange(other._LowerAhead, 0)) {
    MoveFrom(other);
  }
  ZEMUnicodeString& operator=(const ZEMUnicodeString& other) {
    if (this == &other) return *this;
    Destroy();
    CopyFrom(other);
    ForgetMade();
    _LowerAhead = other._LowerAhead;
    return *this;
  }
  ZEMUnicodeString& operator=(ZEMUnicodeString&& other) noexcept {
    if (this == &other) return *this;
    Destroy();
    MoveFrom(other);
    _pMade = std::move(other._pMade);
    _LowerAhead = std::exchange(other._LowerAhead, 0);
    return *this;
  }
  ~ZEMUnicodeString() { Destroy(); }

  // The characters [offset, offset + length) of `block`, shared with it, not copied: the text
  // holds a count on the block's buffer, so it stays valid whatever becomes of `block`
  // (changed, cleared, destroyed). The unit at offset + length must be a '\0' of the block, as
  // QString ends its texts with one; a range that does not end before the block's end gives
  // an empty text. When `lowerAhead` is not 0, the lower-case form of the text
  // (ToLower's result, of the same length) lies `lowerAhead` units further in the block, also
  // followed by a '\0': ToLower then shares it instead of making it. See ZEMTextBlock.
  static ZEMUnicodeString Slice(const QString& block, qsizetype offset, qsizetype length, std::uint32_t lowerAhead = 0) {
    // Inline for what a text block hands out for every value a walk reads: an owned buffer,
    // the text and its lower-case form each ended by a '\0'. The rest takes the general path.
    if (offset >= 0 && length > 0 && offset + length + lowerAhead < block.size()) {
      const QChar* units = block.constData();
      auto& from = const_cast<QString&>(block).data_ptr();
      if (from.d_ptr() && units[offset + length] == u'\0' &&
          (!lowerAhead || units[offset + lowerAhead + length] == u'\0')) {
        from.ref();
        return ZEMUnicodeString(QString(QString::DataPointer(from.d_ptr(), from.data() + offset, length)), lowerAhead);
      }
    }
    return SliceAny(block, offset, length, lowerAhead);
  }
  // The same for Latin-1 text stored one byte a character in the block's buffer: the bytes
  // [offset, offset + length) of it (offsets in bytes, each byte a character U+0000-U+00FF),
  // held by a count on the buffer as Slice does. Its lower-case form, when `lowerAhead` is
  // not 0, lies `lowerAhead` bytes further, as Latin-1 of the same length; without it,
  // ToLower makes the slice a lowered view of the same bytes, read through Latin-1's
  // lower-case table (every Latin-1 letter lowers to one Latin-1 letter). The text reads,
  // compares, matches and lowers as the same text in UTF-16 does, without making a QString;
  // Qt() and ConvertToChar make theirs on first use. Nothing after the text is read: the
  // byte after it is a '\0' in what ZEMTextBlock stores, and ConvertToChar then hands out
  // the block's bytes of an ASCII text. A range that does not end before the buffer's end,
  // or a block that does not own its buffer, gives a copy (empty for a bad range).
  static ZEMUnicodeString SliceLatin1(const QString& block, qsizetype offset, qsizetype length, std::uint32_t lowerAhead = 0) {
    auto& from = const_cast<QString&>(block).data_ptr();
    if (offset >= 0 && length > 0 && offset + length + lowerAhead < 2 * block.size() && from.d_ptr()) {
      from.ref();
      return ZEMUnicodeString(from.d_ptr(), reinterpret_cast<const char*>(from.data()) + offset, length, lowerAhead);
    }
    return SliceLatin1Any(block, offset, length, lowerAhead);
  }

  // Built from UTF-8, or from 8-bit text that is not UTF-8 (read as Latin-1).
  static ZEMUnicodeString BuildFromChar(const char* text);
  // The same text as `utf8`, its characters kept for the rest of the process: copies then
  // share them without counting (no atomic operation per copy). For the few names that are
  // copied for each node of a walk, such as attribute identifiers; equal texts share one copy.
  static ZEMUnicodeString Permanent(const ZEMString& utf8);

  int GetLengthInChar() const { return static_cast<int>(_IsLatin1 ? _Latin1.Size : _Text.size()); }
  bool IsEmpty() const { return _IsLatin1 ? _Latin1.Size == 0 : _Text.isEmpty(); }
  // The UTF-8 bytes; the pointer stays valid until the text changes or is destroyed.
  const char* ConvertToChar() const;
  std::string ToUtf8() const;
  // For a Latin-1 slice, made on first use and kept until the text changes.
  const QString& Qt() const { return _IsLatin1 ? Widened() : _Text; }
  // True for a Latin-1 slice (SliceLatin1) that has not changed since, ToLower aside.
  bool IsLatin1Slice() const { return _IsLatin1; }

  // Full Unicode lower-casing of the text in place, with the mappings of QString::toLower:
  // one character may become several ('\u0130' gives "i\u0307"); no context rules, so a
  // capital sigma always becomes '\u03c3', never the final form '\u03c2'.
  ZEMUnicodeString& ToLower();
  // Whole-text match of this text against `pattern`. Non-zero when it matches.
  //  - '*' matches any run of characters, the empty run included; "**" is the same as "*".
  //  - '\' makes the next character stand for itself ("\*" is a literal '*', "\\" a
  //    literal '\'); a '\' that ends the pattern stands for itself.
  //  - every other character stands only for itself; case counts (lower-case both sides
  //    first for a match that ignores case).
  //  - characters are compared as UTF-16 units, which for well-formed texts is the same as
  //    comparing code points.
  // Time is at most proportional to text length times pattern length: no backtracking
  // blow-up, whatever the number of '*'.
  int WildMatch(const ZEMUnicodeString& pattern) const;
  // Position (0-based, in UTF-16 units) of the first `what` at or after `from`, or -1.
  // Mode 1 compares exactly; mode 0 ignores case (simple case folding). A negative `from`
  // counts as 0. An empty `what` is found at `from` when `from` lies within the text.
  int SearchSubString(const ZEMUnicodeString& what, int from = 0, int mode = 1) const;
  // A total order that follows the collation of the current locale (or a neutral
  // dictionary order when the locale is "C"); texts the collation finds equal are
  // ordered by their UTF-16 units, so the result is 0 only for equal texts. Answers -1, 0
  // or 1.
  int SortCompare(const ZEMUnicodeString& other) const;

  // Reads the whole text as a decimal number: optional blanks, an optional '+' or '-',
  // ASCII digits, optional blanks. `format` is "%d" (int range) or "%I64d" (64-bit; "%lld"
  // is the same); the 64-bit form also reads "%d" with the int range. Non-zero on success;
  // on failure (no number, trailing text, out of range, unknown format, null output) the
  // output is left unchanged and the result is 0.
  int ConvertToNum(int* value, const char* format = "%d") const;
  int ConvertToNum(std::int64_t* value, const char* format = "%I64d") const;
  // Replaces the text with the number in decimal. `format` is "%d", "%I64d" or "%lld"; the
  // value is written in full in each case. With any other format the text is left as it
  // was.
  ZEMUnicodeString& BuildFromNum(int value, const char* format = "%d");
  ZEMUnicodeString& BuildFromNum(std::int64_t value, const char* format = "%I64d");

  // Inserts at a 0-based position (clamped to the text).
  ZEMUnicodeString& Insert(int position, const ZEMUnicodeString& text);
  ZEMUnicodeString& Append(const ZEMUnicodeString& text) {
    MakeWide();
    _Text += text.Qt();
    _LowerAhead = 0;
    _Lowered = false;
    return *this;
  }
  ZEMUnicodeString& operator+=(const ZEMUnicodeString& text) { return Append(text); }
  friend ZEMUnicodeString operator+(ZEMUnicodeString a, const ZEMUnicodeString& b) {
    return a.Append(b);
  }
  ZEMUnicodeString SubString(int position, int length) const { return Qt().mid(position, length); }

  // Texts that share their characters (copies, permanent texts) are equal without reading them.
  friend bool operator==(const ZEMUnicodeString& a, const ZEMUnicodeString& b) {
    if (!(a._IsLatin1 | b._IsLatin1))
      return a._Text.size() == b._Text.size() && (a._Text.constData() == b._Text.constData() || a._Text == b._Text);
    return EqualAny(a, b);
  }
  friend bool operator!=(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return !(a == b); }
  // Ordering by UTF-16 units: fast and stable, for maps and sets. For what a user sees
  // sorted, use SortCompare.
  friend bool operator<(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return CompareUnits(a, b) < 0; }
  friend bool operator>(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return CompareUnits(b, a) < 0; }
  friend bool operator<=(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return CompareUnits(b, a) >= 0; }
  friend bool operator>=(const ZEMUnicodeString& a, const ZEMUnicodeString& b) { return CompareUnits(a, b) >= 0; }

 private:
  // A Latin-1 slice: a count on a text block's buffer and the bytes of the text in it.
  struct Latin1 {
    QArrayData* Block;
    const char* Chars;
    qsizetype Size;
  };
  // What Qt() and ConvertToChar make; made on first use, so that the text stays small to
  // copy and to keep in lists.
  struct Made {
    QString Wide;  // Qt() of a Latin-1 slice
    QByteArray Utf8;
  };
  // Out of line, so that the end of a text, met for every value a walk reads, stays short.
  struct DropMade {
    void operator()(Made* made) const noexcept;
  };
  // Calls read(units, size) with the text's units as the cheapest reader of its form: UTF-16
  // units, Latin-1 bytes, or Latin-1 bytes through the lower-case table.
  template <typename Read>
  auto ReadUnits(Read&& read) const;

  // ZEMTextBlock hands out the Latin-1 texts it stored through SliceOwnedLatin1.
  friend class ZEMTextBlock;
  // SliceLatin1 of a range the caller checked (length > 0, ending before the buffer's end) in a
  // block that owns its buffer, without a lower-case form beside it.
  static ZEMUnicodeString SliceOwnedLatin1(const QString& block, qsizetype offset, qsizetype length) noexcept {
    auto& from = const_cast<QString&>(block).data_ptr();
    // The block holds a count on its buffer all along, so the one taken here needs no order
    // with other memory (as for any count taken from one already held): the compiler may keep
    // what the caller reads in registers across it.
    from.d_ptr()->ref_.fetchAndAddRelaxed(1);
    return ZEMUnicodeString(from.d_ptr(), reinterpret_cast<const char*>(from.data()) + offset, length, 0);
  }
  ZEMUnicodeString(QString&& text, std::uint32_t lowerAhead) noexcept : _Text(std::move(text)), _LowerAhead(lowerAhead) {}
  ZEMUnicodeString(QArrayData* block, const char* chars, qsizetype size, std::uint32_t lowerAhead) noexcept
      : _Latin1{block, chars, size}, _LowerAhead(lowerAhead), _IsLatin1(true) {}
  // Slice and SliceLatin1 for any block and range.
  static ZEMUnicodeString SliceAny(const QString& block, qsizetype offset, qsizetype length, std::uint32_t lowerAhead);
  static ZEMUnicodeString SliceLatin1Any(const QString& block, qsizetype offset, qsizetype length, std::uint32_t lowerAhead);
  // A text that shares the characters [offset, offset + length) of text's buffer.
  static QString Share(const QString& text, qsizetype offset, qsizetype length);
  static bool EqualAny(const ZEMUnicodeString& a, const ZEMUnicodeString& b);
  static int CompareUnits(const ZEMUnicodeString& a, const ZEMUnicodeString& b);

  // The storage: the QString, or the Latin-1 slice. Both are three words, the first the
  // counted buffer (null for a null QString), and QString is relocatable (Qt's containers
  // move it by copying its bytes): so a copy copies the words and takes a count, a move
  // copies them and leaves the source a null QString, and the end gives the count back,
  // whichever the form.
  static_assert(sizeof(Latin1) == sizeof(QString));
  // The counted buffer, the first word of either form.
  QArrayData* BufferOf() const noexcept {
    QArrayData* buffer;
    std::memcpy(static_cast<void*>(&buffer), static_cast<const void*>(&_Latin1), sizeof(buffer));
    return buffer;
  }
  void CopyFrom(const ZEMUnicodeString& other) noexcept {
    std::memcpy(static_cast<void*>(&_Latin1), static_cast<const void*>(&other._Latin1), sizeof(Latin1));
    _IsLatin1 = other._IsLatin1;
    _Lowered = other._Lowered;
    if (QArrayData* buffer = BufferOf()) buffer->ref();
  }
  void MoveFrom(ZEMUnicodeString& other) noexcept {
    std::memcpy(static_cast<void*>(&_Latin1), static_cast<const void*>(&other._Latin1), sizeof(Latin1));
    _IsLatin1 = std::exchange(other._IsLatin1, false);
    _Lowered = std::exchange(other._Lowered, false);
    new (&other._Text) QString();
  }
  void Destroy() noexcept {
    QArrayData* buffer = BufferOf();
    if (buffer && !buffer->deref()) QTypedArrayData<char16_t>::deallocate(buffer);
  }
  // A Latin-1 slice becomes a QString of the same text, before it changes.
  void MakeWide();
  const QString& Widened() const;
  QString WideOfLatin1() const;
  void ForgetMade() noexcept {
    if (_pMade) ForgetWide();
  }
  void ForgetWide() noexcept;  // out of line: copies and assignments are inlined everywhere

  union {
    QString _Text;
    Latin1 _Latin1;
  };
  mutable std::unique_ptr<Made, DropMade> _pMade;
  // Not 0 only for a slice made with a lower-case form (see Slice), until the text changes:
  // every change of the text sets it back to 0.
  std::uint32_t _LowerAhead = 0;
  bool _IsLatin1 = false;
  // A Latin-1 slice lowered without a stored form: its bytes read through the lower-case
  // table. For a UTF-16 text, a number BuildFromNum wrote and not changed since: digits
  // alone (nothing to lower), its value kept in the four units before them. False for
  // every other text.
  bool _Lowered = false;
};
