#pragma once
// Texts stored back to back in UTF-16 buffers, each ended by a '\0' and, when lower-casing
// changes it, followed by its lower-case form: the values of a session's objects. A text is
// handed out as a slice that shares its buffer (ZEMUnicodeString::Slice) instead of a copy,
// so a walk that reads every value of every object makes no text; a slice holds a count on
// the buffer, so it stays valid after the block has changed or gone.
// The buffers are chunks of ChunkUnits (the first grows by doubling up to that), so a large
// block holds at most one chunk it does not use, and adding to a block whose texts are
// handed out copies at most one chunk. A text never straddles two chunks: one that does not
// fit in what is left of a chunk starts the next, and one longer than a chunk has a buffer of
// its own that takes the places of as many chunks.
// A block made with Latin1::Narrow keeps the texts that are all Latin-1 one byte a character
// (two to a unit of its buffers, with their '\0' the same way, the end rounded up to a whole
// unit), without a lower-case form: it hands them out as Latin-1 slices
// (ZEMUnicodeString::SliceLatin1), which lower through Latin-1's lower-case table. Its other
// texts it keeps as UTF-16, as any block does.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/base/ZEMUnicodeString.h"

class ZEMTextBlock {
 public:
  enum class Latin1 { Wide, Narrow };
  explicit ZEMTextBlock(Latin1 latin1 = Latin1::Wide) : _Narrow(latin1 == Latin1::Narrow) {}

  // Where a text lies in the block.
  struct Entry {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    bool HasLower = false;  // its lower-case form follows it (UTF-16 texts only)
    bool Narrow = false;    // Latin-1, one byte a character
  };

  // Where Add puts a text of `length` (with its lower-case form when `hasLower`) that comes
  // right after the text of `previous`: the texts added one after the other need not each
  // keep their place.
  static Entry Next(const Entry& previous, std::uint32_t length, bool hasLower, bool narrow = false) {
    return Chain::After(previous).Next(length, hasLower, narrow);
  }
  // The places of texts added one after the other, as Next gives them, from the place of the
  // first one: the end of the last text is carried along instead of worked out again.
  class Chain {
   public:
    explicit Chain(std::uint64_t firstOffset) noexcept : _End(firstOffset) {}
    static Chain After(const Entry& previous) noexcept {
      return Chain(
          EndOf(previous.Offset, UnitsOf(previous.Length, previous.HasLower, previous.Narrow)));
    }
    // A text stays where it was placed: where it starts, it fits (or it starts a chunk).
    Entry Next(std::uint32_t length, bool hasLower, bool narrow) noexcept {
      const std::uint64_t units = UnitsOf(length, hasLower, narrow);
      const std::uint64_t start = PlaceAfter(_End, units);
      _End = EndOf(start, units);
      return {static_cast<std::uint32_t>(start), length, hasLower, narrow};
    }
    // Where the next text may start: the end of the last one placed.
    std::uint64_t End() const noexcept { return _End; }

   private:
    std::uint64_t _End;
  };

  // Appends the UTF-8 `text` (bytes that are not UTF-8 are decoded as QString::fromUtf8 does).
  // False, with the block unchanged, when the block would outgrow 32-bit offsets.
  bool Add(std::string_view text, Entry& oEntry);
  // The text of `entry`, sharing the block's characters; ToLower on it shares its lower-case
  // form (a UTF-16 text) or reads the same bytes lowered (a Latin-1 one).
  ZEMUnicodeString Get(const Entry& entry) const { return Reader(*this).Get(entry); }

  // Get for a caller that reads many texts in a row (an object's values): the block's chunks
  // are looked up once, not again after each text (the count a text takes is an atomic
  // operation, after which the compiler reads memory again). Valid while the block does not
  // change.
  class Reader {
   public:
    explicit Reader(const ZEMTextBlock& block) noexcept
        : _pChunks(block._Chunks.data()), _pEnd(block._Chunks.data() + block._Chunks.size()) {}
    // The chunk of that number; null past the block.
    const QString* Chunk(std::uint64_t number) const noexcept {
      return number < static_cast<std::uint64_t>(_pEnd - _pChunks) ? _pChunks + number : nullptr;
    }
    // Always inline: a walk reads every value of every object through it.
    Q_ALWAYS_INLINE ZEMUnicodeString Get(const Entry& entry) const {
      const QString* chunk = _pChunks + (entry.Offset >> ChunkShift);
      if (chunk >= _pEnd) return ZEMUnicodeString();
      // What Add stores of most values: Latin-1 bytes without a lower-case form; a chunk that
      // holds them owns its buffer.
      if (entry.Narrow && !entry.HasLower && entry.Length != 0) {
        const qsizetype at = 2 * (entry.Offset & (ChunkUnits - 1));
        if (at + entry.Length < 2 * chunk->size()) return ZEMUnicodeString::SliceOwnedLatin1(*chunk, at, entry.Length);
      }
      if (entry.Narrow)
        return ZEMUnicodeString::SliceLatin1(*chunk, 2 * (entry.Offset & (ChunkUnits - 1)), entry.Length,
                                             entry.HasLower ? entry.Length + 1 : 0);
      return ZEMUnicodeString::Slice(*chunk, entry.Offset & (ChunkUnits - 1), entry.Length,
                                     entry.HasLower ? entry.Length + 1 : 0);
    }

   private:
    const QString* _pChunks;
    const QString* _pEnd;
  };

  // Chain and Reader in one, for texts added one after the other from `firstOffset` (an
  // object's values), read in that order. A Latin-1 text without a lower-case form that fits
  // in the chunk the last one ended in, before its end and within what the chunk holds
  // (nearly every value), is handed out from there with no place worked out; the others go
  // through the chain's arithmetic and Reader::Get. Valid while the block does not change.
  class Run {
   public:
    Run(const ZEMTextBlock& block, std::uint32_t firstOffset) noexcept : _Reader(block) {
      Enter(firstOffset);
    }
    // The text of `length` placed after the last one read (after `firstOffset` for the first).
    Q_ALWAYS_INLINE ZEMUnicodeString Next(std::uint32_t length, bool hasLower, bool narrow) {
      if (narrow && !hasLower) return NextLatin1(length);
      return NextPlaced(length, hasLower, narrow);
    }
    // Next for a Latin-1 text without a lower-case form.
    Q_ALWAYS_INLINE ZEMUnicodeString NextLatin1(std::uint32_t length) {
      // Its bytes and '\0', rounded up to a whole unit, as Add stores them.
      const qsizetype bytes = static_cast<qsizetype>((std::uint64_t{length} + 2) & ~std::uint64_t{1});
      if (length != 0 && _At + bytes <= _Limit) {
        const qsizetype at = _At;
        _At += bytes;
        return ZEMUnicodeString::SliceOwnedLatin1(*_pChunk, at, length);
      }
      return NextPlaced(length, false, true);
    }
    // A text placed elsewhere (a shared one): the run stays where it was.
    Q_ALWAYS_INLINE ZEMUnicodeString Get(const Entry& entry) const { return _Reader.Get(entry); }

   private:
    // Makes `end` the place of the next text: its chunk, and the bytes of it the fast path may
    // use (what the chunk holds, at most a chunk's units: a longer text has a buffer of its
    // own, after which the next text starts a new chunk).
    void Enter(std::uint64_t end) noexcept {
      const std::uint64_t chunk = end >> ChunkShift;
      _ChunkStart = chunk << ChunkShift;
      _At = static_cast<qsizetype>(2 * (end & (ChunkUnits - 1)));
      _pChunk = _Reader.Chunk(chunk);
      _Limit = _pChunk ? 2 * std::min<qsizetype>(_pChunk->size(), static_cast<qsizetype>(ChunkUnits)) : 0;
    }
    ZEMUnicodeString NextPlaced(std::uint32_t length, bool hasLower, bool narrow) {
      Chain chain(_ChunkStart + static_cast<std::uint64_t>(_At / 2));
      const Entry entry = chain.Next(length, hasLower, narrow);
      Enter(chain.End());
      return _Reader.Get(entry);
    }

    Reader _Reader;
    const QString* _pChunk = nullptr;  // the chunk of the next text's place, null past the block
    std::uint64_t _ChunkStart = 0;     // the place of its first unit
    qsizetype _At = 0;                 // the next text's place in it, in bytes
    qsizetype _Limit = 0;              // the bytes of it the fast path may use
  };

  // The place of the next text: a mark for Truncate.
  qsizetype Size() const { return static_cast<qsizetype>(_End); }
  // Drops what was added after Size() was `size`.
  void Truncate(qsizetype size);
  void Clear() {
    _Chunks = std::vector<QString>();
    _End = 0;
  }
  std::size_t GetMemoryBytes() const;

  static constexpr unsigned ChunkShift = 13;
  static constexpr std::uint64_t ChunkUnits = std::uint64_t{1} << ChunkShift;

 private:
  static std::uint64_t UnitsOf(std::uint64_t length, bool hasLower, bool narrow) {
    const std::uint64_t places = (length + 1) * (hasLower ? 2 : 1);
    return narrow ? (places + 1) / 2 : places;
  }
  // The place of a text of `units` units when the last text ended at `end`: there, or the
  // start of the next chunk when what is left of this one is too short.
  static std::uint64_t PlaceAfter(std::uint64_t end, std::uint64_t units) {
    const std::uint64_t unit = end & (ChunkUnits - 1);
    return unit != 0 && unit + units > ChunkUnits ? ((end >> ChunkShift) + 1) << ChunkShift : end;
  }
  // Where the next text may start after one of `units` units at `start`: a long text takes
  // the places of as many chunks as it fills.
  static std::uint64_t EndOf(std::uint64_t start, std::uint64_t units) {
    return units > ChunkUnits
               ? ((start >> ChunkShift) + (units + ChunkUnits - 1) / ChunkUnits) << ChunkShift
               : start + units;
  }
  // Room for `units` more units in one chunk: the place where they go in oOffset. False
  // when the block would outgrow 32-bit places.
  bool MakeRoom(std::uint64_t units, std::uint32_t& oOffset);
  // The bytes of a Latin-1 text of `length` and its '\0' (no lower-case form: a Latin-1
  // slice lowers through a table) placed at `start` by MakeRoom, added to its chunk for the
  // caller to fill.
  char* AppendBytes(std::uint32_t start, qsizetype length);

  std::vector<QString> _Chunks;  // a long text's buffer is followed by empty places
  std::uint64_t _End = 0;        // place of the next text (chunk << ChunkShift | unit)
  bool _Narrow = false;          // Latin-1 texts one byte a character
};
