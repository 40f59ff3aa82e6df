#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quendle::text {

// The Windows-1252 code page, as Windows converts it: every byte has a character, the five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same value, so any byte sequence decodes and encodes back unchanged.
QString DecodeWindows1252(QByteArrayView bytes);

// Characters outside the code page become '?'.
QByteArray EncodeWindows1252(QStringView text);
// The same written to out (text.size() bytes); false when some character became '?'.
bool EncodeWindows1252(QStringView text, char* out);

// The character of one byte, and the byte of one character (-1 when it has none).
char16_t Windows1252ToUnicode(unsigned char byte);
int UnicodeToWindows1252(char16_t ch);

} // namespace quendle::text
