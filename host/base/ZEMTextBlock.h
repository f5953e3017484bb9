#pragma once
// Texts stored back to back in one UTF-16 buffer, each ended by a '\0' and, when lower-casing
// changes it, followed by its lower-case form: the values of a session's objects. A text is
// handed out as a slice that shares the buffer (ZEMUnicodeString::Slice) instead of a copy,
// so a walk that reads every value of every object makes no text; a slice holds a count on
// the buffer, so it stays valid after the block has changed or gone.
#include <QString>
#include <cstdint>
#include <string_view>

#include "host/base/ZEMUnicodeString.h"

class ZEMTextBlock {
 public:
  // Where a text lies in the block.
  struct Entry {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    bool HasLower = false;  // its lower-case form follows it
  };

  // Appends the UTF-8 `text` (bytes that are not UTF-8 are decoded as QString::fromUtf8 does).
  // False, with the block unchanged, when the block would outgrow 32-bit offsets.
  bool Add(std::string_view text, Entry& oEntry);
  // The text of `entry`, sharing the block's characters; ToLower on it shares its lower-case form.
  ZEMUnicodeString Get(const Entry& entry) const {
    return ZEMUnicodeString::Slice(_Units, entry.Offset, entry.Length,
                                   entry.HasLower ? entry.Length + 1 : 0);
  }

  // Units stored so far: a mark for Truncate.
  qsizetype Size() const { return _Units.size(); }
  // Drops what was added after Size() was `size`.
  void Truncate(qsizetype size) { _Units.truncate(size); }
  void Clear() { _Units = QString(); }
  std::size_t GetMemoryBytes() const {
    return static_cast<std::size_t>(_Units.capacity()) * sizeof(QChar);
  }

 private:
  QString _Units;
};
