/*
 * Builds the rows of the main window's request lists from database records and from request texts.
 * Small helpers normalise times, amounts, call types and song folders. The row builders fill every
 * column in the order of the enums in the header. TakeArrivedRequests drains the shared text list,
 * sorts each parsed request into purchases, songs or calls, and queues the song entries.
 */
#include "station/windows/main/request_rows.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "base/locked_lists.h"
#include "protocol/commands.h"
#include "protocol/currency.h"
#include "protocol/ini_text.h"
#include "protocol/text_numbers.h"

namespace cv {

namespace {

// Uses the explicit size, so a view that is not null-terminated converts correctly.
QString Q(std::string_view S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

// Amounts read the same whether they came with a request or from the database after a restart.
QString AmountText(const std::string& Text) {
  TCurrency c;
  // A text TCurrency cannot read is shown as it came.
  return TCurrency::FromText(Text, c) ? Q(c.ToText()) : Q(Text);
}

// An index past the record's end reads as empty. The static empty string keeps the returned
// reference valid.
const std::string& Field(const std::vector<std::string>& F, size_t I) {
  static const std::string empty;
  return I < F.size() ? F[I] : empty;
}

}  // namespace

std::string HourMinuteOf(std::string_view Time) {
  // Keeps the last 12 characters, such as "08:15:30:250", and takes the first 5, giving "08:15". A
  // text of 5 characters or fewer comes back whole.
  if (Time.size() > 12) Time.remove_prefix(Time.size() - 12);
  return std::string(Time.substr(0, 5));
}

std::string CallTypeText(int Type) {
  switch (Type) {
    case ctAdministrator:
      return "呼叫网管";
    case ctWaiter:
      return "呼叫服务员";
    case ctTechnician:
      return "呼叫技术员";
    default:
      return std::string();
  }
}

// "D:\songs\pop\a.mp3" gives "pop", and "pop\a.mp3" gives "pop". A bare "a.mp3" has no separator
// and gives "".
std::string SongFolderOf(std::string_view File) {
  const size_t name = File.find_last_of("\\/");
  if (name == std::string_view::npos) return std::string();
  const std::string_view dir = File.substr(0, name);
  const size_t folder = dir.find_last_of("\\/");
  return std::string(folder == std::string_view::npos ? dir : dir.substr(folder + 1));
}

QStringList PurchaseRowFromRecord(const std::vector<std::string>& T1) {
  QStringList row;
  row.reserve(PurchaseValues);
  const std::string& time = Field(T1, 10);
  // T1.F10 feeds both the shown hour and minute and pcOrderTime. pcStoreError stays empty because
  // a line read from T1 was stored.
  row << Q(Field(T1, 8)) << Q(Field(T1, 2)) << Q(Field(T1, 5)) << AmountText(Field(T1, 6)) << Q(HourMinuteOf(time))
      << Q(Field(T1, 11)) << kWordPaid << kWordCancel << Q(Field(T1, 0)) << Q(Field(T1, 1)) << Q(Field(T1, 3))
      << Q(Field(T1, 4)) << Q(Field(T1, 7)) << Q(Field(T1, 9)) << Q(time) << QString();
  return row;
}

QStringList ServiceRowFromRecord(const std::vector<std::string>& T5) {
  int type = -1;
  // An unreadable type shows no text, and a readable but unknown one gives "" through
  // CallTypeText.
  const bool known = TextToInt(Field(T5, 3), type);
  QStringList row;
  row.reserve(ServiceValues);
  row << Q(Field(T5, 2)) << Q(HourMinuteOf(Field(T5, 1))) << (known ? Q(CallTypeText(type)) : QString())
      << Q(Field(T5, 4)) << kWordHandled << Q(Field(T5, 0)) << Q(Field(T5, 1));
  return row;
}

QStringList AnnouncementRowFromRecord(const std::string& Title, const std::string& File) {
  return QStringList{QString::fromUtf8(kWordPlay), Q(Title), Q(File)};
}

TArrivedRequest ReadRequestText(const std::string& Text, int MaxLines) {
  TIniFile32 ini;
  ini.SetText(Text);
  TArrivedRequest r;
  r.Cmd = ini.ReadInteger(secInf, "Cmd", -1);
  const std::string seat = ini.ReadString(secInf, keyCom, "");
  const std::string now = ini.ReadString(secInf, "dtNow", "");
  const QString time = Q(HourMinuteOf(now));
  switch (r.Cmd) {
    case cmdBuyGoods: {
      // A count of zero or less adds no lines.
      const int lines = std::min(ini.ReadInteger(secInf, keyNum, 0), MaxLines);
      TCurrency due, paid;
      if (!TCurrency::FromDouble(ini.ReadFloat(secInf, keyCheckMny, 0), due)) due = TCurrency();
      if (!TCurrency::FromDouble(ini.ReadFloat(secInf, keyCheckMnyReal, 0), paid)) paid = TCurrency();
      const std::string notStored = ini.ReadString(secInf, keyStoreError, "");
      // Every line of one order shares its seat, time and memo, and pcStoreError when set.
      const QString memo = notStored.empty() ? Q(PaymentMemo(due, paid)) : Q(kNotStoredMemo + notStored);
      for (int i = 0; i < lines; ++i) {
        const TGoodsLine g = TGoodsLine::FromCommaText(ini.ReadString(secGoods, std::to_string(i), ""));
        QStringList row;
        row.reserve(PurchaseValues);
        // RowId "0" makes SettlePurchase find the T1 record by goods name, order time and seat.
        row << Q(seat) << Q(g.Name) << Q(g.Quantity) << AmountText(g.Amount) << time << memo << kWordPaid
            << kWordCancel << QStringLiteral("0") << Q(g.Barcode) << Q(g.Unit) << Q(g.Price) << Q(g.Category)
            << Q(g.Promotion) << Q(now) << Q(notStored);
        r.Rows.push_back(std::move(row));
      }
      break;
    }
    case cmdRequestSong: {
      r.Song.Name = ini.ReadString(secInf, keySongName, "");
      r.Song.Category = ini.ReadString(secInf, keySongType, "");
      r.Song.Computer = seat;
      r.Song.RequestTime = now;
      const std::string file = ini.ReadString(secInf, keySongFile, "");
      r.Rows.push_back(QStringList{Q(r.Song.Name), Q(SongFolderOf(file)), time, Q(seat), kWordCancelSong, Q(file),
                                   QString()});
      break;
    }
    case cmdCallService: {
      const int type = ini.ReadInteger(secInf, keyCallType, 0);
      // Keeps the full time in scCallTime, which HandleServiceCall matches with the seat.
      r.Rows.push_back(QStringList{Q(seat), time, Q(CallTypeText(type)), Q(ini.ReadString(secInf, keyMemo, "")),
                                   kWordHandled, QStringLiteral("0"), Q(now)});
      break;
    }
    default:
      break;
  }
  return r;
}

TArrivedRows TakeArrivedRequests(TSyncStringList& Texts, TSyncObjectList<TMusic>* SongQueue, int MaxLines) {
  std::vector<std::string> taken;
  {
    // Swapping under the lock leaves Texts empty and holds the lock only for the swap.
    std::lock_guard lock(Texts);
    taken.swap(Texts.Items);
  }
  TArrivedRows rows;
  std::vector<std::unique_ptr<TMusic>> queued;
  for (const std::string& text : taken) {
    TArrivedRequest r = ReadRequestText(text, MaxLines);
    switch (r.Cmd) {
      case cmdBuyGoods:
        for (QStringList& row : r.Rows) rows.Purchases.push_back(std::move(row));
        break;
      case cmdRequestSong:
        queued.push_back(std::make_unique<TMusic>(std::move(r.Song)));
        // Each song or call request always carries exactly one row, so front() is valid.
        rows.Songs.push_back(std::move(r.Rows.front()));
        break;
      case cmdCallService:
        rows.Calls.push_back(std::move(r.Rows.front()));
        break;
      default:
        break;
    }
  }
  // Songs are queued in arrival order after all texts are read. Without a queue they are still
  // listed.
  if (!queued.empty() && SongQueue != nullptr) {
    std::lock_guard lock(*SongQueue);
    for (auto& m : queued) SongQueue->Add(std::move(m));
  }
  return rows;
}

}  // namespace cv
