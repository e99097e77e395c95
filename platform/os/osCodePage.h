#pragma once
// Text encodings of the program's files. Text in memory is UTF-8; the 8-bit
// "ANSI" code page is windows-1251, which the program's own files declare.
// Decoding never fails: bytes that cannot be decoded become a replacement
// character, one for each broken sequence (or, for the one byte that windows-1251 leaves undefined, the
// C1 control of the same number, so that such a file survives a round trip).

#include <string>
#include <string_view>

enum class TTextEncoding { None, Ansi, Utf8, Utf16LE, Utf16BE };

// The byte-order mark of an encoding; empty for the 8-bit code page.
std::string_view OsEncodingPreamble(TTextEncoding AEncoding);

// The encoding whose mark starts ABytes (None without a mark).
TTextEncoding OsDetectPreamble(std::string_view ABytes);

// Bytes of AEncoding (no mark) to UTF-8; None means the 8-bit code page.
std::string OsDecodeText(TTextEncoding AEncoding, std::string_view ABytes);

// UTF-8 to bytes of AEncoding (no mark). False when the text cannot be held
// by the 8-bit code page (VBytes is then unspecified); invalid UTF-8 becomes
// U+FFFD in UTF-16.
bool OsEncodeText(TTextEncoding AEncoding, std::string_view AText, std::string& VBytes);

// Whether windows-1251 can hold every character of a UTF-8 text.
bool OsFitsAnsi(std::string_view AText);

// UTF-8 <-> UTF-16 in memory, for the port library's names and the request
// of a second copy. Broken sequences become U+FFFD.
std::u16string OsUtf8ToUtf16(std::string_view AText);
std::string OsUtf16ToUtf8(std::u16string_view AText);
