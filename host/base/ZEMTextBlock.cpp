#include "host/base/ZEMTextBlock.h"

#include <algorithm>
#include <limits>

bool ZEMTextBlock::Add(std::string_view text, Entry& oEntry) {
  const qsizetype start = _Units.size();
  const auto limit = static_cast<qsizetype>(std::numeric_limits<std::uint32_t>::max());
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  qsizetype length = 0;
  bool hasLower = false;
  if (ascii) {
    // Most values: widened and lowered here, without a text of their own.
    length = static_cast<qsizetype>(text.size());
    hasLower = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (start + (length + 1) * (hasLower ? 2 : 1) > limit) return false;
    _Units.append(QLatin1StringView(text.data(), length));
    _Units.append(QChar(u'\0'));
    if (hasLower) {
      for (char c : text) _Units.append(QChar(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      _Units.append(QChar(u'\0'));
    }
  } else {
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The lower-case form as ToLower makes it; kept only when it differs and has the same
    // length (a slice finds it by its own length).
    ZEMUnicodeString lower(decoded);
    lower.ToLower();
    length = decoded.size();
    hasLower = lower.Qt().size() == length && lower.Qt() != decoded;
    if (start + (length + 1) * (hasLower ? 2 : 1) > limit) return false;
    _Units.append(decoded);
    _Units.append(QChar(u'\0'));
    if (hasLower) {
      _Units.append(lower.Qt());
      _Units.append(QChar(u'\0'));
    }
  }
  oEntry.Offset = static_cast<std::uint32_t>(start);
  oEntry.Length = static_cast<std::uint32_t>(length);
  oEntry.HasLower = hasLower;
  return true;
}
