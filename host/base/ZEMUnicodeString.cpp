#include "host/base/ZEMUnicodeString.h"

#include <QStringDecoder>

ZEMUnicodeString ZEMUnicodeString::BuildFromChar(const char* text) {
  if (!text) return {};
  QByteArray bytes(text);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) return ZEMUnicodeString(QString::fromLatin1(bytes));
  return ZEMUnicodeString(decoded);
}

const char* ZEMUnicodeString::ConvertToChar() const {
  _Utf8 = _Text.toUtf8();
  return _Utf8.constData();
}

ZEMUnicodeString& ZEMUnicodeString::Insert(int position, const ZEMUnicodeString& text) {
  position = std::clamp(position, 0, GetLengthInChar());
  _Text.insert(position, text._Text);
  return *this;
}
