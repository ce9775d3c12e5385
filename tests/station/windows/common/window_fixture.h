#pragma once
// What the station windows' tests share: a temporary program folder with a fresh database (the
// db fixture), the station's data module opened on it at first use, a fake clock (tick one
// million) that every window timer and date reads, and message boxes recorded and answered by
// the test, never shown.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "station/db/data_module.h"
#include "tests/station/db/db_fixture.h"

namespace wintest {

struct TBox {
  std::string Text;
  uint32_t Flags = 0;
};

class TStationWindowTest : public cv::test::TDbFixture {
 protected:
  explicit TStationWindowTest(cv::TLocalTime Now = cv::TFakeClock().Now()) : StartTime(Now) {}

  void SetUp() override {
    TDbFixture::SetUp();
    Clock = std::make_unique<cv::TFakeClock>(1000000, StartTime);
    ClockGuard = std::make_unique<cv::TClockOverride>(*Clock);
    cv::SetMessageBoxBackEnd([this](const std::string& Text, const std::string&, uint32_t Flags) {
      Boxes.push_back({Text, Flags});
      return Answer ? Answer(Boxes.back()) : cv::DefaultButtonOf(Flags);
    });
  }

  // A fixture that keeps a window resets it first, then calls this.
  void TearDown() override {
    Module.reset();
    cv::SetMessageBoxBackEnd({});
    ClockGuard.reset();
  }

  // The station's data module on the test's database; the test's rows must be in place first,
  // or be written through the module.
  TBaseDataModule& DataModule() {
    if (!Module) {
      Module = std::make_unique<TBaseDataModule>();
      EXPECT_TRUE(Module->Open(DbPath().string()));
    }
    return *Module;
  }

  std::vector<std::vector<std::string>> Rows(const std::string& Sql) {
    return cv::test::QueryRows(DbPath(), Sql, "<null>");
  }

  // The texts of the boxes shown so far, in order.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const TBox& b : Boxes) t.push_back(b.Text);
    return t;
  }
  // The same, forgetting them.
  std::vector<std::string> TakeBoxes() {
    std::vector<std::string> t = BoxTexts();
    Boxes.clear();
    return t;
  }

  const cv::TLocalTime StartTime;
  std::unique_ptr<cv::TFakeClock> Clock;
  std::unique_ptr<cv::TClockOverride> ClockGuard;
  std::vector<TBox> Boxes;
  std::function<int(const TBox&)> Answer;  // unset: each box's default button
  std::unique_ptr<TBaseDataModule> Module;
};

}  // namespace wintest
