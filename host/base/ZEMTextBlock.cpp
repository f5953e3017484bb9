#include "host/base/ZEMTextBlock.h"

#include <algorithm>
#include <limits>

bool ZEMTextBlock::MakeRoom(std::uint64_t units, std::uint32_t& oOffset) {
  const std::uint64_t start = PlaceAfter(_End, units), end = EndOf(start, units);
  if (end > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::uint64_t chunk = start >> ChunkShift, unit = start & (ChunkUnits - 1);
  if (_Chunks.size() <= chunk) _Chunks.resize(static_cast<std::size_t>(chunk + 1));
  QString& buffer = _Chunks[static_cast<std::size_t>(chunk)];
  const auto needed = static_cast<qsizetype>(unit + units);
  if (buffer.capacity() < needed) {
    // The first chunk doubles, so that a small block stays small; the others are made whole.
    const std::uint64_t room =
        units > ChunkUnits ? units
        : chunk == 0       ? std::min<std::uint64_t>(
                           std::max<std::uint64_t>(
                               2 * static_cast<std::uint64_t>(buffer.capacity()), unit + units),
                           ChunkUnits)
                     : ChunkUnits;
    buffer.reserve(static_cast<qsizetype>(room));
  }
  oOffset = static_cast<std::uint32_t>(start);
  _End = end;
  return true;
}

void ZEMTextBlock::Truncate(qsizetype size) {
  if (size < 0 || static_cast<std::uint64_t>(size) >= _End) return;
  const auto mark = static_cast<std::uint64_t>(size);
  const auto chunk = static_cast<std::size_t>(mark >> ChunkShift);
  const auto unit = static_cast<qsizetype>(mark & (ChunkUnits - 1));
  if (unit == 0) {
    _Chunks.resize(chunk);
  } else {
    _Chunks.resize(chunk + 1);
    _Chunks[chunk].truncate(unit);
  }
  _End = mark;
}

std::size_t ZEMTextBlock::GetMemoryBytes() const {
  std::size_t bytes = _Chunks.capacity() * sizeof(QString);
  for (const QString& chunk : _Chunks)
    bytes += static_cast<std::size_t>(chunk.capacity()) * sizeof(QChar);
  return bytes;
}

bool ZEMTextBlock::Add(std::string_view text, Entry& oEntry) {
  std::uint32_t start = 0;
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  qsizetype length = 0;
  bool hasLower = false;
  bool narrow = false;
  if (ascii && _Narrow) {
    // Most values: their bytes as they come. A Latin-1 slice lowers by reading them through
    // Latin-1's lower-case table, so no lower-case form is kept.
    length = static_cast<qsizetype>(text.size());
    narrow = true;
    if (!MakeRoom(UnitsOf(static_cast<std::uint64_t>(length), false, true), start)) return false;
    char* out = AppendBytes(start, length);
    std::copy(text.begin(), text.end(), out);
    out[length] = '\0';
  } else if (ascii) {
    // Most values: widened and lowered here, without a text of their own.
    length = static_cast<qsizetype>(text.size());
    hasLower = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!MakeRoom(UnitsOf(static_cast<std::uint64_t>(length), hasLower, false), start)) return false;
    QString& units = _Chunks[start >> ChunkShift];
    units.append(QLatin1StringView(text.data(), length));
    units.append(QChar(u'\0'));
    if (hasLower) {
      for (char c : text) units.append(QChar(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      units.append(QChar(u'\0'));
    }
  } else {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    length = decoded.size();
    // Latin-1 lowers within Latin-1, one character for one: a Latin-1 slice needs no stored form.
    narrow = _Narrow && std::all_of(decoded.begin(), decoded.end(), [](QChar c) { return c.unicode() < 0x100; });
    // The lower-case form of a UTF-16 text as ToLower makes it; kept only when it differs and
    // has the same length (a slice finds it by its own length).
    ZEMUnicodeString lower;
    if (!narrow) {
      lower = ZEMUnicodeString(decoded);
      lower.ToLower();
      hasLower = lower.Qt().size() == length && lower.Qt() != decoded;
    }
    if (!MakeRoom(UnitsOf(static_cast<std::uint64_t>(length), hasLower, narrow), start)) return false;
    if (narrow) {
      char* out = AppendBytes(start, length);
      for (QChar c : decoded) *out++ = static_cast<char>(c.unicode());
      *out = '\0';
    } else {
      QString& units = _Chunks[start >> ChunkShift];
      units.append(decoded);
      units.append(QChar(u'\0'));
      if (hasLower) {
        units.append(lower.Qt());
        units.append(QChar(u'\0'));
      }
    }
  }
  oEntry.Offset = start;
  oEntry.Length = static_cast<std::uint32_t>(length);
  oEntry.HasLower = hasLower;
  oEntry.Narrow = narrow;
  return true;
}

char* ZEMTextBlock::AppendBytes(std::uint32_t start, qsizetype length) {
  QString& units = _Chunks[start >> ChunkShift];
  const qsizetype at = units.size();
  const auto whole = static_cast<qsizetype>(UnitsOf(static_cast<std::uint64_t>(length), false, true));
  units.resize(at + whole);
  char* out = reinterpret_cast<char*>(units.data() + at);
  out[2 * whole - 1] = '\0';  // the byte that rounds the end up to a whole unit
  return out;
}
