// CVStation: the front-desk program of the café, the station service with its main window.
#include <QApplication>

#include <cstdio>
#include <string>

#include "desktop/display.h"
#include "desktop/qt_message_box.h"
#include "station/app/station_program.h"

int main(int argc, char** argv) {
  cv::TDisplayConnection check;
  if (const std::string problem = cv::DisplayProblem("CVStation", argc, argv, cv::kDisplayAnswerMs, &check);
      !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  // Only once the toolkit is connected: the server does not reset on the check's leaving.
  check.Close();
  cv::InstallQtMessageBoxBackEnd();
  return cv::RunStationProgram(argc, argv);
}
