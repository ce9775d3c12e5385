// CVClient: the seat program. It sits in the notification area, logs in to
// the station named in CltCfg.dat of its program folder (--home DIR or
// CV_HOME, else its own folder) and shows its window once the station's lists
// have arrived. "CVClient --home DIR --station IP[:PORT]" only writes that
// file.
#include <QApplication>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "desktop/display.h"
#include "seat/app/seat_program.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = cv::RunStationOption(argc, argv)) return *status;
  cv::TDisplayConnection check;
  if (const std::string problem = cv::DisplayProblem("CVClient", argc, argv, cv::kDisplayAnswerMs, &check);
      !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  // Only once the toolkit is connected: the server does not reset on the check's leaving.
  check.Close();
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    cv::TSeatProgram program;
    if (!program.Start(argc, argv)) return program.ExitCode();
    return QApplication::exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "CVClient: %s\n", e.what());
    return 1;
  }
}
