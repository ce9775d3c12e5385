// The real file and folder choosers as the operator sees them (the toolkit's own dialog, as on a
// desktop without a dialog service of its own): in the programs' Chinese, a folder's type reads
// "文件夹", never the toolkit's untranslated "Folder".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "desktop/translation.h"
#include "station/windows/common/file_dialogs.h"
#include "tests/station/windows/common/screen_shots.h"

namespace {

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

// What the open dialog's detail view shows: the type column by name, once every row of the
// folder has one. Then its picture is left as build/screens/<Screen>.png and it is cancelled.
std::map<QString, QString> TypesShownBy(const std::function<void()>& OpenDialog, int Rows, const QString& Screen) {
  std::map<QString, QString> shown;
  QTimer poll;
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
    shown = std::move(now);
    poll.stop();
    cvtest::WriteScreen(dialog->grab().toImage(), Screen);
    dialog->reject();
  });
  poll.start(10);
  // Bounds the wait for a dialog that never fills: the test then finds nothing shown.
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  bound.start(30000);
  OpenDialog();
  return shown;
}

class FileDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(cv::InstallChineseTranslation());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  }
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    ASSERT_TRUE(QDir(Folder.path()).mkdir(QStringLiteral("流行")));
    QFile song(Folder.filePath(QStringLiteral("稻香.mp3")));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
  }
  QTemporaryDir Folder;
  std::shared_ptr<cv::IFileDialogs> Dialogs = cv::DesktopFileDialogs();
};

TEST_F(FileDialogs, TheFileChooserNamesAFolderInChinese) {
  QStringList chosen{QStringLiteral("unset")};
  const auto types = TypesShownBy(
      [&] { chosen = Dialogs->ChooseFiles(nullptr, Folder.path(), QStringLiteral("所有文件|*.*"), true); }, 2,
      QStringLiteral("file_chooser"));
  EXPECT_TRUE(chosen.isEmpty()) << "cancelled";
  ASSERT_EQ(types.count(QStringLiteral("流行")), 1u);
  EXPECT_EQ(types.at(QStringLiteral("流行")), QStringLiteral("文件夹"));
  ASSERT_EQ(types.count(QStringLiteral("稻香.mp3")), 1u);
  EXPECT_NE(types.at(QStringLiteral("稻香.mp3")), QStringLiteral("文件夹"));
}

TEST_F(FileDialogs, TheFolderChooserNamesAFolderInChinese) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Folder.path()));  // where the folder chooser opens
  QString chosen = QStringLiteral("unset");
  const auto types = TypesShownBy([&] { chosen = Dialogs->ChooseFolder(nullptr, QStringLiteral("选择歌曲文件夹")); }, 1,
                                  QStringLiteral("folder_chooser"));
  QDir::setCurrent(before);
  EXPECT_TRUE(chosen.isEmpty()) << "cancelled";
  ASSERT_EQ(types.count(QStringLiteral("流行")), 1u);
  EXPECT_EQ(types.at(QStringLiteral("流行")), QStringLiteral("文件夹"));
}

}  // namespace
