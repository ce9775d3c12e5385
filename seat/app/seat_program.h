#pragma once
// The seat program CVClient up to its event loop: one copy per user session,
// the application title, the message box, the end of the session, its log
// (daily files under the program folder's log/, as the station keeps them),
// the station's address (asked for once), the answer pop-ups, the seat runtime
// (the station's lists and the connection) and the main window, made hidden,
// which works on the runtime's objects. seat_main.cpp runs it; the
// end-to-end tests run it inside the test process.
//
// User-interface thread only, after the QApplication exists.

#include <memory>
#include <optional>
#include <string>

class TfrmMainClient;
class TSeatRuntime;

namespace cv {

class TPopupNotices;
class TProgramLog;
class TSingleInstance;

// The local socket name that keeps one seat program per session.
inline constexpr const char* SeatProgramGuid = "4FD95831-2CCB-4F4F-80BF-D99B0C06EA36";

// "--station IP[:PORT]" (or "--station=IP[:PORT]") on the command line: writes
// CltCfg.dat of the program folder for that station, says so (or why not) on
// the terminal and gives the program's status (0, or 1 when the address or the
// file will not do). Nothing when the option is not given. Needs no display,
// so that a seat can be set up on a machine without a desktop.
std::optional<int> RunStationOption(int argc, char** argv);

class TSeatProgram {
 public:
  TSeatProgram();
  // Stops the connection, then frees the main window, the runtime and the
  // pop-ups; the log goes last, with their last lines.
  ~TSeatProgram();
  TSeatProgram(const TSeatProgram&) = delete;
  TSeatProgram& operator=(const TSeatProgram&) = delete;

  // Everything before the event loop. False when the program ends at once:
  // another copy runs (it was asked to come forward), the address dialog
  // was cancelled, or no address is known and no window can ask for it here
  // (an offscreen platform: the terminal and the log say how to give it);
  // ExitCode() is then the program's status.
  bool Start(int argc, char** argv);
  int ExitCode() const { return ExitCode_; }
  const std::string& ProgramFolder() const { return Folder_; }
  TfrmMainClient* MainWindow() const { return Window_.get(); }
  // Only after a Start that returned true.
  TSingleInstance& Instance() const { return *Instance_; }
  TPopupNotices& Popups() const { return *Popups_; }

 private:
  std::string Folder_;
  int ExitCode_ = 0;
  std::unique_ptr<TSingleInstance> Instance_;
  std::unique_ptr<TProgramLog> Log_;
  std::unique_ptr<TPopupNotices> Popups_;
  std::unique_ptr<TSeatRuntime> Runtime_;
  std::unique_ptr<TfrmMainClient> Window_;
};

}  // namespace cv
