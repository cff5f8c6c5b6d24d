#pragma once
// The encodings a text file of the tool (gem.dat) comes in, as users' editors
// write it: the system's 8-bit code page (the rows' own text), UTF-8 with or
// without a byte-order mark, and UTF-16 or UTF-32 with one. A file is read as
// the first that fits: a byte-order mark names its encoding; bytes that are
// valid UTF-8 and not all ASCII are UTF-8; anything else is the code page.
// Written back in the encoding it was read in.
#include <string>

namespace platform {

enum class TTextEncoding { CodePage, Utf8, Utf8Bom, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The file's text in the code page (characters outside it become '?'), and
// the encoding it was found in.
std::string DecodeText(const std::string& Bytes, TTextEncoding& Found);
// Text in the code page as the bytes of Encoding, with its byte-order mark.
std::string EncodeText(const std::string& Text, TTextEncoding Encoding);

} // namespace platform
