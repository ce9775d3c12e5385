/*
 * Thin entry points over the process's station runtime, plus two start-up checks. One opens the
 * database and logs why it failed. The other probes whether new files can be made in the program
 * folder and in its log folder.
 */
#include "station/service/station_service.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "station/db/station_settings.h"
#include "station/service/station_runtime.h"

TNBStnCommSvrNetServer* StnServer = nullptr;

void CreateDataModule() { StationRuntime().CreateDataModule(); }

bool OpenStationDatabase(const std::string& Path, std::string& Cause) {
  // StnDataModule must exist, so CreateDataModule has to run before this.
  if (StnDataModule->Open(Path, &Cause)) return true;
  WriteLog(std::string(kDatabaseBrokenText) + "数据库" + cv::EscapeForLog(Path) + "打不开：" + cv::EscapeForLog(Cause),
           cv::logRequests);
  return false;
}

namespace {

// Empty when a file can be made in Folder; else why not.
std::string CannotWriteIn(const std::string& Folder) {
  std::string probe = Folder + "/.cvstation-write-XXXXXX";
  // mkstemp rewrites the XXXXXX in probe's own buffer, so the test file gets a fresh name and no
  // existing file is touched.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return std::string();
}

}  // namespace

std::string CheckProgramFolder(const std::string& ProgramDir) {
  const std::string logs = ProgramDir + "/log";
  std::error_code ec;
  // The log writer makes its folder when it is missing: then the program folder decides.
  const bool logsExist = std::filesystem::is_directory(logs, ec);
  // A missing log folder is not probed: the log writer would create it, so the program folder's
  // result decides for it.
  const std::string logsWhy = logsExist ? CannotWriteIn(logs) : std::string();
  std::string line;
  if (const std::string why = CannotWriteIn(ProgramDir); !why.empty()) {
    line = "程序目录" + cv::EscapeForLog(ProgramDir) + "不能写入（" + why + "）：购买和呼叫无法存入数据库";
    // When the program folder refuses files, logs are counted lost too unless log/ exists and
    // accepts files.
    if (!logsExist || !logsWhy.empty()) line += "，日志无法保存";
  } else if (!logsWhy.empty()) {
    line = "日志目录" + cv::EscapeForLog(logs) + "不能写入（" + logsWhy + "）：日志无法保存";
  }
  if (!line.empty()) WriteLog(line, cv::logRequests);
  return line;
}

void StartStationServer(const TStationStartOptions& Options) { StationRuntime().Start(Options); }

void StopStationServer() { StationRuntime().Shutdown(); }
