// CVStation: the front-desk program of the café, the station service with its main window.
#include <QApplication>

#include "desktop/qt_message_box.h"
#include "station/app/station_program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  cv::InstallQtMessageBoxBackEnd();
  return cv::RunStationProgram(argc, argv);
}
