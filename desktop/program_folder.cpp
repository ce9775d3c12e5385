/*
 * Finds the program folder from a --home argument, else the CV_HOME variable, else the folder of
 * the running executable read through /proc/self/exe.
 */
#include "desktop/program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace cv {

namespace {

// Strips every trailing '/' but keeps a lone one, so "/a//" gives "/a" and "/" stays "/".
std::string WithoutTrailingSeparator(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

}  // namespace

std::string ResolveProgramFolder(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A trailing "--home" with no value after it is passed over and the scan goes on.
    if (a == "--home" && i + 1 < argc) return WithoutTrailingSeparator(argv[i + 1]);
    if (a.substr(0, 7) == "--home=") return WithoutTrailingSeparator(std::string(a.substr(7)));
  }
  if (const char* home = std::getenv("CV_HOME"); home != nullptr && *home != '\0') {
    return WithoutTrailingSeparator(home);
  }
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

}  // namespace cv
