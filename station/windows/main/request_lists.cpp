// The main window's request lists: what the start-up loads, what arriving request texts add,
// and the operator's actions on purchase lines and service calls.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "base/locked_lists.h"
#include "base/window_messages.h"
#include "protocol/commands.h"
#include "station/service/seat_server.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/window_database.h"
#include "station/windows/main/main_station_window.h"
#include "protocol/text_numbers.h"
#include "station/windows/main/request_rows.h"

namespace {

std::string Text(const QStringList& Row, int Col) { return Row.value(Col).toStdString(); }

// Why "已付款" does nothing on a line that was not stored, and what to do instead.
std::string NotStoredText(const std::string& Why) {
  return "这笔购买没有保存（" + Why + "），顾客那边已显示购买失败，不能记为已付款。请点“撤消”把它从列表中去掉。";
}

}  // namespace

void TfrmMainStation::LoadServiceCalls() {
  if (FContext.DataModule == nullptr) return;
  std::vector<QStringList> rows;
  for (const auto& r : cv::ReadRecords(*FContext.DataModule, "Select F0, F1, F2, F3, F4 from T5 where F5=0 order by F0"))
    rows.push_back(cv::ServiceRowFromRecord(r));
  GrdAskService->LoadRows(std::move(rows));
  UpdateTabCaption(1);
}

void TfrmMainStation::LoadPurchases() {
  if (FContext.DataModule == nullptr) return;
  std::vector<QStringList> rows;
  for (const auto& r : cv::ReadRecords(*FContext.DataModule,
                                       "Select F0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11 from T1 order by F0"))
    rows.push_back(cv::PurchaseRowFromRecord(r));
  GrdAskGood->LoadRows(std::move(rows));
  UpdateTabCaption(0);
}

void TfrmMainStation::LoadAnnouncements() {
  if (FContext.DataModule == nullptr) return;
  std::vector<QStringList> rows;
  for (const auto& r : cv::ReadRecords(*FContext.DataModule, "Select F1, F2 from T9 order by F0"))
    rows.push_back(cv::AnnouncementRowFromRecord(r[0], r[1]));
  GrdBroadcase->LoadRows(std::move(rows));
}

void TfrmMainStation::WMRequestArrived() {
  if (FContext.RequestTexts == nullptr) return;
  cv::TArrivedRows rows = cv::TakeArrivedRequests(*FContext.RequestTexts, FContext.SongQueue, MAX_GOODS_LINES);
  if (!rows.Purchases.empty()) {
    GrdAskGood->AppendRows(std::move(rows.Purchases));
    UpdateTabCaption(0);
  }
  if (!rows.Songs.empty()) {
    GrdSong->AppendRows(std::move(rows.Songs));
    UpdateTabCaption(2);
  }
  if (!rows.Calls.empty()) {
    GrdAskService->AppendRows(std::move(rows.Calls));
    UpdateTabCaption(1);
  }
}

bool TfrmMainStation::SettleRow(TListGrid* Grid, int Tab, int Row,
                                const std::function<void(cv::TSqlQuery&, const QStringList&)>& Work) {
  if (FContext.DataModule == nullptr || !Grid->Occupied(Row)) return false;
  const QStringList v = Grid->RowValues(Row);
  if (!cv::WriteDatabase(*FContext.DataModule, [&](cv::TSqlQuery& q) { Work(q, v); })) return false;
  Grid->RemoveRow(Row);
  UpdateTabCaption(Tab);
  return true;
}

bool TfrmMainStation::SettlePurchase(int Row, bool Paid) {
  // An order the database refused was never in T1: it is no sale (the customer was told it
  // failed), and cancelling it only takes it off the list.
  const std::string notStored = GrdAskGood->Cells(cv::pcStoreError, Row).toStdString();
  if (!notStored.empty()) {
    if (Paid) {
      ShowMessageBox(NotStoredText(notStored), cv::MB_ICONWARNING);
      return false;
    }
    if (!GrdAskGood->Occupied(Row)) return false;
    GrdAskGood->RemoveRow(Row);
    UpdateTabCaption(0);
    return true;
  }
  const std::string now = cv::FormatDateTimeMs(cv::Now());
  return SettleRow(GrdAskGood, 0, Row, [&](cv::TSqlQuery& q, const QStringList& v) {
    if (Paid) {
      ResetQuery(q);
      q.SetSQL("Insert into T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) "
               "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      for (int c : {cv::pcBarcode, cv::pcGoods, cv::pcUnit, cv::pcPrice, cv::pcQuantity, cv::pcAmount, cv::pcCategory,
                    cv::pcSeat, cv::pcPromotion, cv::pcOrderTime})
        q.AddParam(Text(v, c));
      q.AddParam(now);
      q.AddParam(Text(v, cv::pcMemo));
      q.ExecSQL();
    }
    ResetQuery(q);
    // A line loaded from T1 knows its record; one that arrived while the window ran is found by
    // goods name, order time and seat, and only one record of those goes (an order may hold
    // two equal lines).
    int rowId = 0;
    if (cv::TextToInt(Text(v, cv::pcRowId), rowId) && rowId > 0) {
      q.SetSQL("Delete from T1 where F0=?");
      q.AddParam(rowId);
    } else {
      q.SetSQL("Delete from T1 where F0 = (Select F0 from T1 where F2=? and F10=? and F8=? order by F0 limit 1)");
      q.AddParam(Text(v, cv::pcGoods));
      q.AddParam(Text(v, cv::pcOrderTime));
      q.AddParam(Text(v, cv::pcSeat));
    }
    q.ExecSQL();
  });
}

bool TfrmMainStation::HandleServiceCall(int Row) {
  const std::string now = cv::FormatDateTimeMs(cv::Now());
  return SettleRow(GrdAskService, 1, Row, [&](cv::TSqlQuery& q, const QStringList& v) {
    ResetQuery(q);
    q.SetSQL("Update T5 set F5=1, F6=? where F1=? and F2=?");
    q.AddParam(now);
    q.AddParam(Text(v, cv::scCallTime));
    q.AddParam(Text(v, cv::scSeat));
    q.ExecSQL();
  });
}

void TfrmMainStation::GrdAskGoodAction(int Col, int Row) {
  if (Col == cv::pcPaid)
    SettlePurchase(Row, true);
  else if (Col == cv::pcCancel)
    SettlePurchase(Row, false);
}

void TfrmMainStation::GrdAskGoodDblClick(int Row) {
  const QStringList v = GrdAskGood->RowValues(Row);
  if (v.value(cv::pcGoods).isEmpty()) return;
  if (!v.value(cv::pcStoreError).isEmpty()) {
    ShowMessageBox(NotStoredText(Text(v, cv::pcStoreError)), cv::MB_ICONWARNING);
    return;
  }
  const std::string question =
      "【" + Text(v, cv::pcGoods) + "】 数量：" + Text(v, cv::pcQuantity) + "，确认已付款吗?";
  if (ShowMessageBox(question, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2) != cv::IDYES) return;
  if (!GrdAskGood->Guard().Pass(cv::GetTickCount())) return;
  // Requests that arrived while the question was open only add rows; the line asked about is
  // paid only when it still stands where it stood.
  if (GrdAskGood->RowValues(Row) != v) return;
  SettlePurchase(Row, true);
}

void TfrmMainStation::GrdAskServiceAction(int Col, int Row) {
  if (Col == cv::scHandled) HandleServiceCall(Row);
}

void TfrmMainStation::GrdAskServiceDblClick(int Row) {
  if (GrdAskService->Occupied(Row)) HandleServiceCall(Row);
}
