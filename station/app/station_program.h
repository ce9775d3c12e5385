#pragma once
// The station program CVStation without its main(): one copy per user session, the program's
// title, date and number forms, the database, the station service started before the main
// window and stopped after it whatever happens, and the event loop.
//
//   CVStation [--home DIR]     (CV_HOME when no --home; else the program's own folder)
//
// Main (GUI) thread only, with the QApplication made and the message box back end installed.

namespace cv {

// The name the running copy is found by.
inline constexpr const char* kStationGuid = "4FD95831-2CCB-4F4F-80BF-D99B0C06EA26";

// Runs the station until its window closes or the session ends. Returns 0 then, and 0 at once
// when another copy runs (it has been asked to come forward). When the database does not open,
// shows "软件环境已被破坏，请重新安装！" (the cause goes to the log) and returns 1 without a
// window; when an error escapes the start-up, stops the service, shows and logs the error and
// returns 1.
int RunStationProgram(int argc, char** argv);

}  // namespace cv
