// A leak made in a timer's slot, as any window handler could make one. Run in the ASan build
// with the project's leak suppressions (scripts/lsan.supp), LeakSanitizer must report it, with
// the slot on its stack, and report nothing else: a suppression that names a frame of Qt's or
// GLib's event dispatch (or a whole Qt library) would hide it, and with it every leak made in a
// window's handlers; one that is too narrow would let a leak of the toolkit's own through.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

char* volatile Last = nullptr;

// 4242 bytes, allocated and forgotten: the report names this allocation alone.
[[gnu::noinline]] void LeakInTimerSlot() {
  Last = new char[4242];
  Last[0] = 1;
  Last = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // A window on screen (offscreen), as the programs have: the toolkit's fonts, platform and
  // styles are loaded, and their own leaks go through the suppressions too.
  QApplication app(argc, argv);
  QWidget window;
  window.resize(200, 100);
  window.show();
  QTimer::singleShot(0, &window, [] {
    LeakInTimerSlot();
    QCoreApplication::exit(0);
  });
  return QApplication::exec();
}
