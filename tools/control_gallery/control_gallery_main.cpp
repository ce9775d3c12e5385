// Shows every skinned control in a few sample windows.
#include <QApplication>

#include "tools/control_gallery/control_gallery.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto gallery = cv::CreateGallery();
  int x = 40;
  for (auto& w : gallery->Windows) {
    w->move(x, 40);
    w->show();
    x += 60;
  }
  return app.exec();
}
