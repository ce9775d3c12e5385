// The real file and folder choosers as the operator sees them (the toolkit's own dialog, as on a
// desktop without a dialog service of its own): in the programs' Chinese, a folder's type reads
// "文件夹", never the toolkit's untranslated "Folder"; at the size they open with, every file's
// size and date shows whole, inside the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/translation.h"
#include "station/windows/common/file_dialogs.h"
#include "tests/station/windows/common/screen_shots.h"

namespace {

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

// What the open dialog's detail view shows.
struct TShown {
  std::map<QString, QString> Types;  // the type column by name
  // Each size or date the view shows cut (narrower than the text needs) or out of the view.
  std::vector<std::string> Cut;
};

// The size (1) and date (3) cells the detail view cannot show whole.
std::vector<std::string> CutSizesAndDates(const QTreeView& View) {
  std::vector<std::string> cut;
  const QAbstractItemModel& m = *View.model();
  const QHeaderView& header = *View.header();
  for (const int column : {1, 3}) {
    const int width = header.sectionSize(column);
    const int end = header.sectionViewportPosition(column) + width;
    if (end > View.viewport()->width())
      cut.push_back(fmt::format("column {} ends at {}, past the view's {}", column, end, View.viewport()->width()));
    for (int r = 0; r < m.rowCount(View.rootIndex()); ++r) {
      const QModelIndex cell = m.index(r, column, View.rootIndex());
      const int needs = View.sizeHintForIndex(cell).width();
      if (needs > width)
        cut.push_back(fmt::format("{}: \"{}\" needs {} in a column of {}", m.index(r, 0, View.rootIndex()).data().toString().toStdString(),
                                  cell.data().toString().toStdString(), needs, width));
    }
  }
  return cut;
}

// What the dialog that OpenDialog opens shows once every row of the folder has its type and the
// view has laid out its columns for them (or, when they never fit, what it showed last). Then
// its picture is left as build/screens/<Screen>.png and it is cancelled.
TShown ShownBy(const std::function<void()>& OpenDialog, int Rows, const QString& Screen) {
  TShown shown;
  QTimer poll;
  const auto finish = [&](QFileDialog* Dialog) {
    poll.stop();
    cvtest::WriteScreen(Dialog->grab().toImage(), Screen);
    Dialog->reject();
  };
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* view = dialog ? dialog->findChild<QTreeView*>() : nullptr;
    if (view == nullptr || view->model() == nullptr) return;
    const QAbstractItemModel& m = *view->model();
    std::map<QString, QString> now;
    for (int r = 0; r < m.rowCount(view->rootIndex()); ++r) {
      const QString type = m.index(r, 2, view->rootIndex()).data().toString();
      if (!type.isEmpty()) now[m.index(r, 0, view->rootIndex()).data().toString()] = type;
    }
    if (static_cast<int>(now.size()) < Rows) return;
    shown = {std::move(now), CutSizesAndDates(*view)};
    if (shown.Cut.empty()) finish(dialog);
  });
  poll.start(10);
  // Bounds the wait for a dialog that never fills or never fits: the test then finds what it
  // showed last.
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
      finish(dialog);
    else if (QWidget* w = QApplication::activeModalWidget())
      w->close();
  });
  bound.start(20000);
  OpenDialog();
  return shown;
}

class FileDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(cv::InstallChineseTranslation());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The dialog keeps its columns and folders in the user's settings and opens with them: the
    // tests open it as on a fresh desktop, and leave the user's settings alone.
    static QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, settings.path());
  }
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    ASSERT_TRUE(QDir(Folder.path()).mkdir(QStringLiteral("流行")));
    // A song of 34.56 KiB: its size is wider than the toolkit's sample for the column.
    QFile song(Folder.filePath(QStringLiteral("稻香.mp3")));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    ASSERT_TRUE(song.resize(35389));
  }
  QTemporaryDir Folder;
  std::shared_ptr<cv::IFileDialogs> Dialogs = cv::DesktopFileDialogs();
};

TEST_F(FileDialogs, TheFileChooserNamesAFolderInChineseAndShowsSizesAndDatesWhole) {
  QStringList chosen{QStringLiteral("unset")};
  const TShown shown = ShownBy(
      [&] { chosen = Dialogs->ChooseFiles(nullptr, Folder.path(), QStringLiteral("所有文件|*.*"), true); }, 2,
      QStringLiteral("file_chooser"));
  EXPECT_TRUE(chosen.isEmpty()) << "cancelled";
  EXPECT_EQ(shown.Cut, std::vector<std::string>());
  const auto& types = shown.Types;
  ASSERT_EQ(types.count(QStringLiteral("流行")), 1u);
  EXPECT_EQ(types.at(QStringLiteral("流行")), QStringLiteral("文件夹"));
  ASSERT_EQ(types.count(QStringLiteral("稻香.mp3")), 1u);
  EXPECT_NE(types.at(QStringLiteral("稻香.mp3")), QStringLiteral("文件夹"));
}

TEST_F(FileDialogs, TheFolderChooserNamesAFolderInChineseAndShowsDatesWhole) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Folder.path()));  // where the folder chooser opens
  QString chosen = QStringLiteral("unset");
  const TShown shown = ShownBy([&] { chosen = Dialogs->ChooseFolder(nullptr, QStringLiteral("选择歌曲文件夹")); }, 1,
                               QStringLiteral("folder_chooser"));
  QDir::setCurrent(before);
  EXPECT_TRUE(chosen.isEmpty()) << "cancelled";
  EXPECT_EQ(shown.Cut, std::vector<std::string>());
  const auto& types = shown.Types;
  ASSERT_EQ(types.count(QStringLiteral("流行")), 1u);
  EXPECT_EQ(types.at(QStringLiteral("流行")), QStringLiteral("文件夹"));
}

}  // namespace
