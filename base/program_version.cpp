/*
 * Produces version text from the dotted version compiled in as CV_PROGRAM_VERSION.
 * FormatVersionText parses up to four dotted numbers. GetFileVersionStr returns that text only
 * when the named file is the running executable.
 */
#include "base/program_version.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef CV_PROGRAM_VERSION
#define CV_PROGRAM_VERSION "0.0.0.0"
#endif

namespace fs = std::filesystem;

std::string GetFileVersionStr(const std::string& FileName, bool WithBuild) {
  if (FileName.empty()) return {};
  std::error_code ec;
  if (!fs::exists(FileName, ec) || ec) return {};
  // Only our own program carries a version: the one it was built with.
  if (!fs::equivalent(FileName, "/proc/self/exe", ec) || ec) return {};
  return cv::FormatVersionText(cv::ProgramVersion(), WithBuild);
}

namespace cv {

std::string ProgramVersion() { return FormatVersionText(CV_PROGRAM_VERSION, true); }

std::string FormatVersionText(const std::string& Dotted, bool WithBuild) {
  unsigned long parts[4] = {0, 0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 4 && start <= Dotted.size(); ++i) {
    std::size_t end = Dotted.find('.', start);
    if (end == std::string::npos) end = Dotted.size();
    // from_chars stops at the first non-digit, so "1x" gives 1; a part with no leading digits
    // stays 0.
    std::from_chars(Dotted.data() + start, Dotted.data() + end, parts[i]);
    start = end + 1;
  }
  std::string text = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
  if (WithBuild) text += "." + std::to_string(parts[3]);
  return text;
}

}  // namespace cv
