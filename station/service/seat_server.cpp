#include "station/service/seat_server.h"

#include <fmt/format.h>

#include <exception>
#include <utility>
#include <vector>

#include "protocol/commands.h"
#include "base/log.h"
#include "station/service/seat_request_handlers.h"

// ---------------------------------------------------------------- TNBStnCommSvrNetServer

TNBStnCommSvrNetServer::TNBStnCommSvrNetServer(TNBStnCommSvrOptions O)
    : TNetServer(true, true, static_cast<int>(MAX_PACKET), 2000, O.WorkerCount),
      ComputersById(O.ComputersById),
      ComputersByName(O.ComputersByName),
      DataModule(O.DataModule),
      RequestTexts(O.RequestTexts),
      AdUrl(std::move(O.AdUrl)),
      SongQueue(O.SongQueue),
      WavFiles(std::move(O.Settings.WavFiles)),
      SongHours(O.Settings.SongHours.substr(0, 24)),
      VoiceEnabled(O.Settings.VoiceEnabled),
      VoiceRepeat(O.Settings.VoiceRepeat),
      SpeakFullSeatName(O.Settings.SpeakFullSeatName),
      ProgramDir(std::move(O.ProgramDir)),
      Announcer(O.Announcer),
      Rules(cv::TSeatRules::FromCltOptsText(O.CltOptsText)),
      CallProblems(cv::TCallProblems::FromServicesText(O.ServicesText)) {
  MaxClientsPerIP = MAX_CONNECTIONS_PER_ADDRESS;
  LoginTimeOutMs = LOGIN_DEADLINE_SECONDS * 1000;
  // Their handlers ask for the login before they read the request.
  RefusedBeforeLogin = {cmdHeartbeat, cmdBuyGoods, cmdRequestSong, cmdCallService};
  // These texts never change while the station runs: every login reuses the
  // same compressed parts.
  const std::string* texts[5] = {&O.NoticesText, &O.MusicsText, &O.GoodsText, &O.ServicesText, &O.CltOptsText};
  uint64_t loginLists = 0;
  for (size_t i = 0; i < PackedLists.size(); ++i) {
    PackedLists[i].Pack(LOGIN_LIST_COMMANDS[i], *texts[i], "");
    loginLists += PackedLists[i].WireBytes();
  }
  // A large song library alone may outweigh the bound: a seat still reading
  // its login lists has room for the song lists every seat gets meanwhile.
  SetMaxSendQueue(MAX_SEND_QUEUE + static_cast<int64_t>(loginLists));
  SetOnCreateSingleDataThread([this] { return CreateDataThread(); });
}

TNBStnCommSvrNetServer::~TNBStnCommSvrNetServer() {
  // Engine and data thread first: nothing may touch the seats once they go.
  StopServer();
  // Out of both maps (which the windows still read) before the records go.
  std::vector<TComputer*> seats;
  {
    cv::TLockGuard lk(*ComputersById);
    for (int i = ComputersById->List.Count() - 1; i >= 0; --i) {
      auto* c = static_cast<TComputer*>(ComputersById->List.GetItem(i));
      ComputersById->DeleteNoLock(c->ClientId, i);
      seats.push_back(c);
    }
  }
  {
    cv::TLockGuard lk(*ComputersByName);
    for (TComputer* c : seats) ComputersByName->RemoveNoLock(c->Name, c);
  }
  Seats_.clear();
}

void TNBStnCommSvrNetServer::KeepSeat(std::unique_ptr<TComputer> Seat) {
  const int id = Seat->ClientId;
  Seats_[id] = std::move(Seat);
}

void TNBStnCommSvrNetServer::DropSeat(int ClientId) { Seats_.erase(ClientId); }

std::unique_ptr<TNetDataThread> TNBStnCommSvrNetServer::CreateDataThread() {
  return std::make_unique<TComputerDataThread>(this);
}

// ---------------------------------------------------------------- TComputerDataThread

TComputerDataThread::TComputerDataThread(TNBStnCommSvrNetServer* S)
    : TNetDataThread(S), Server(S), Dispose(std::make_unique<TNBStnCommSvrDispose>(S)) {}

TComputerDataThread::~TComputerDataThread() {
  Stop();
  Dispose.reset();
}

void TComputerDataThread::DoData(TNetRecvData* Packet) {
  // One bad request must not end the thread that serves every seat.
  try {
    switch (Packet->Header.Command) {
      case cmdHeartbeat: Dispose->HandleSongListRequest(Packet); break;
      case cmdDisconnected: Dispose->HandleDisconnected(Packet); break;
      case cmdConnected: Dispose->HandleConnected(Packet); break;
      case cmdLogin: Dispose->HandleLogin(Packet); break;
      case cmdBuyGoods: Dispose->HandleBuyGoods(Packet); break;
      case cmdRequestSong: Dispose->HandleSongRequest(Packet); break;
      case cmdCallService: Dispose->HandleServiceCall(Packet); break;
      default: break;
    }
    Dispose->EndRequest();
  } catch (const std::exception& e) {
    Dispose->EndRequest();
    WriteLog(fmt::format("处理命令{}异常，其Socket句柄={}，错误信息{}", Packet->Header.Command, Packet->ClientId,
                         cv::EscapeForLog(e.what())), cv::logRequests);
  }
}

void TComputerDataThread::DoIdle() { Dispose->SweepLog(); }
