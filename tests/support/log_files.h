#pragma once
// What a program wrote to its log files, for tests that run it (in the test's
// process or as a child) and read its log folder afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace cvtest {

struct TLoggedLine {
  std::string File;  // the file's name, without its folder
  std::string Line;  // the whole line, without its line break
};

// The first line holding Text in the log file Where, or in any file of the
// folder Where; nothing when none does (or Where is not there yet).
inline std::optional<TLoggedLine> FindLogged(const std::filesystem::path& Where, const std::string& Text) {
  const auto inFile = [&](const std::filesystem::path& File) -> std::optional<TLoggedLine> {
    std::ifstream in(File, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = all.find(Text);
    if (at == std::string::npos) return std::nullopt;
    const size_t from = all.rfind('\n', at);
    const size_t begin = from == std::string::npos ? 0 : from + 1;
    size_t end = all.find('\n', at + Text.size());
    if (end == std::string::npos) end = all.size();
    if (end > begin && all[end - 1] == '\r') --end;
    return TLoggedLine{File.filename().string(), all.substr(begin, end - begin)};
  };
  std::error_code ec;
  if (!std::filesystem::is_directory(Where, ec)) return inFile(Where);
  for (const auto& f : std::filesystem::directory_iterator(Where, ec))
    if (auto hit = inFile(f.path())) return hit;
  return std::nullopt;
}

}  // namespace cvtest
