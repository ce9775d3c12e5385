#pragma once
// Text files that people edit, or that tools on the other system may have
// written (StnCfg.txt, vs.dat, 员工.txt, 奖品.txt, member files, CltSkin.ini):
// read as UTF-8 with or without a byte-order mark, or as GB18030 when the
// bytes are not valid UTF-8; CR LF and LF both end a line.
//
// Thread contract: every function is safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace cv {

// True when Bytes is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view Bytes);

// The text of a file's bytes as UTF-8: a UTF-8 byte-order mark is dropped,
// valid UTF-8 is kept, anything else is read as GB18030 (a byte sequence that
// is not GB18030 either becomes '?').
std::string DecodeLegacyText(std::string_view Bytes);

// The lines of DecodeLegacyText(Text): LF ends a line, a CR before it (or at
// the very end) is dropped; a last line without an ending is kept, an empty
// text gives no lines.
std::vector<std::string> SplitTextLines(std::string_view Text);

// What reading a text file gave: its lines (see SplitTextLines), or why it
// could not be read.
struct TTextFile {
  std::vector<std::string> Lines;
  // Empty when the file was read; otherwise the message for the operator,
  // naming the file and the cause (missing, a folder, no permission, a read
  // error), and there are no lines.
  std::string Error;
};
TTextFile ReadTextFile(const std::string& Path);

// The lines of the file at Path (see SplitTextLines). A file that does not
// exist or cannot be read gives no lines; *Opened (when given) tells which.
std::vector<std::string> ReadTextFileLines(const std::string& Path, bool* Opened = nullptr);

}  // namespace cv
