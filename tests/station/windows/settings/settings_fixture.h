#pragma once
// The song library, timed-announcement and settings windows on their own: a temporary program
// folder with a fresh database opened by a data module of the test, a fake clock, message boxes
// recorded and answered from a script (never shown), file choosers answered from a script, a
// preview graph that records what it is asked to play, and an announcer that records chains.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "station/audio/sound_chain.h"
#include "station/db/data_module.h"
#include "station/windows/common/file_dialogs.h"
#include "station/windows/common/list_grid.h"
#include "tests/station/windows/common/grid_clicks.h"
#include "tests/station/windows/common/window_fixture.h"
#include "station/windows/settings/settings_window_context.h"
#include "tests/station/audio/fake_graph.h"
#include "tests/station/db/db_fixture.h"

inline void PrintTo(const QString& S, std::ostream* Os) { *Os << S.toStdString(); }

namespace settest {

using wintest::TBox;

// File choosers answered from queues; what was asked is kept.
class TScriptedDialogs final : public cv::IFileDialogs {
 public:
  std::deque<QStringList> Files;  // one answer per ChooseFiles; none left: cancelled
  std::deque<QString> Folders;    // one answer per ChooseFolder
  std::vector<QString> StartFolders, Filters, FolderCaptions, Opened;
  std::vector<bool> Multiple;

  QStringList ChooseFiles(QWidget*, const QString& StartFolder, const QString& Filter, bool Multi) override {
    StartFolders.push_back(StartFolder);
    Filters.push_back(Filter);
    Multiple.push_back(Multi);
    if (Files.empty()) return {};
    QStringList f = Files.front();
    Files.pop_front();
    return f;
  }
  QString ChooseFolder(QWidget*, const QString& Caption) override {
    FolderCaptions.push_back(Caption);
    if (Folders.empty()) return {};
    QString f = Folders.front();
    Folders.pop_front();
    return f;
  }
  void OpenFolder(const QString& Folder) override { Opened.push_back(Folder); }
};

class TSettingsWindowTest : public wintest::TStationWindowTest {
 protected:
  TBaseDataModule& Db() { return DataModule(); }

  cv::TSettingsWindowContext Context() {
    cv::TSettingsWindowContext c;
    c.DataModule = &Db();
    c.ProgramDir = ProgramDir().string();
    c.Dialogs = Dialogs;
    c.MakeGraph = [this]() -> std::unique_ptr<cv::IFilterGraph> {
      auto g = std::make_unique<cv::test::TFakeGraph>();
      Graph = g.get();
      return g;
    };
    c.SongVolume = 35;
    c.AnnouncementVolume = 80;
    c.Announce = [this](TAudioChain Chain) {
      if (!AnnounceRefusal.empty()) throw std::runtime_error(AnnounceRefusal);
      std::vector<std::string> files;
      for (const TBasePlayAudio* p = Chain.get(); p; p = p->Next.get()) files.push_back(p->FileName);
      Announced.push_back(files);
    };
    return c;
  }

  // A file (with its folders) below the program folder; its full path.
  std::string MakeFile(const std::filesystem::path& Relative, const std::string& Content = "RIFF") {
    const std::filesystem::path p = ProgramDir() / Relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << Content;
    return p.string();
  }

  // The window, shown and active, on the test's context.
  template <class TWindow>
  std::unique_ptr<TWindow> Show() {
    auto w = std::make_unique<TWindow>(nullptr, Context());
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return w;
  }

  static void Click(TListGrid* Grid, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
    wintest::Click(Grid, At, Modifiers);
  }
  static void DoubleClick(TListGrid* Grid, QPoint At) { wintest::DoubleClick(Grid, At); }
  static QPoint Word(TListGrid* Grid, int Col, int Row) { return wintest::Word(Grid, Col, Row); }
  static QPoint Cell(TListGrid* Grid, int Col, int Row) { return Grid->CellRect(Col, Row).center(); }
  static std::vector<std::string> Column(TListGrid* Grid, int Col) {
    std::vector<std::string> v;
    for (int r = 1; r < Grid->RowCount(); ++r) v.push_back(Grid->Cells(Col, r).toStdString());
    return v;
  }

  std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
  cv::test::TFakeGraph* Graph = nullptr;  // the preview's graph, once made
  std::vector<std::vector<std::string>> Announced;
  std::string AnnounceRefusal;  // set: the station's sound output refuses every chain with this error
};

}  // namespace settest
