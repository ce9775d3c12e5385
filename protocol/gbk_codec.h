#pragma once
// The wire carries code page 936 (GBK); inside the programs every text is
// UTF-8. Each message is converted once as a whole: before it is split and
// compressed, and after its parts are decompressed and joined.
//
// Unconvertible input never fails a conversion: an invalid UTF-8 sequence or
// a character without a GBK form becomes '?', and an invalid or truncated GBK
// byte sequence becomes '?' too (one '?' per byte that could not be read), so
// a hostile byte can never produce a line break, comma or quote.
//
// Thread contract: all functions are safe from any thread.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace cv {
std::string Utf8ToGbk(std::string_view Utf8);
// The same, handing the converted text to Out piece by piece (some thousand
// bytes at a time), so that a long text need not be held whole in the wire
// code page.
void Utf8ToGbk(std::string_view Utf8, const std::function<void(std::string_view)>& Out);
// Utf8ToGbk done by iconv alone: what Utf8ToGbk gives, which its lookup of
// known characters is checked against (tests, fuzzing); a thread also opens
// its own converter with it ahead of use.
std::string Utf8ToGbkByIconv(std::string_view Utf8);
std::string GbkToUtf8(std::string_view Gbk);
// Number of bytes the text takes in code page 936 (ASCII 1, Chinese 2, '?' for unconvertible 1).
size_t GbkWidth(std::string_view Utf8);
}  // namespace cv
