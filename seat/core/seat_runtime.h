#pragma once
// TSeatRuntime, the one owner of the seat's process-wide objects: the lists
// received from the station and the connection object. It makes and frees
// them in the order the seat needs and points the global names (CltNotices,
// CltMusics, CltGoods, CltServices, CltOptions, CltAdUrls, CltSongs,
// CltNetClient, CltComputerName; seat_state.h) at them. The seat program owns
// one and hands its objects to the main window; a test may make its own.
//
// Thread contract: Create, Connect and Shutdown run on the UI thread. The
// connection thread runs from Connect to Shutdown; whatever it posts to must
// outlive it, so its owner shuts the runtime down before the message sink
// goes. One runtime at a time points the global names at its objects.

#include <cstdint>
#include <memory>
#include <string>

#include "base/locked_lists.h"
#include "base/message_sink.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_state.h"

class TSeatRuntime {
 public:
  TSeatRuntime() = default;
  // Shutdown.
  ~TSeatRuntime();
  TSeatRuntime(const TSeatRuntime&) = delete;
  TSeatRuntime& operator=(const TSeatRuntime&) = delete;

  // Makes the lists and the connection object (not started) for the station
  // StationIP:StationPort, logging in as ComputerName. What an earlier Create
  // made is freed first.
  void Create(const std::string& ComputerName, const std::string& StationIP, uint16_t StationPort);
  // Registers the station as the one target (a new attempt ReconnectSeconds
  // after a loss, a heartbeat every HeartbeatSeconds) and starts the
  // connection thread, which posts to Sink. False before Create.
  bool Connect(cv::IMessageSink& Sink, int ReconnectSeconds = 5, int HeartbeatSeconds = 25);
  // Frees the connection object first (stopping its thread and connection),
  // then the lists and their records. The global names are cleared with
  // their objects. Safe to repeat.
  void Shutdown();

  // The runtime's objects; only between Create and Shutdown.
  const std::string& ComputerName() const { return ComputerName_; }
  TSyncStringList& Notices() { return *Notices_; }
  TMusicList& Musics() { return *Musics_; }
  TGoodList& Goods() { return *Goods_; }
  TServiceList& Services() { return *Services_; }
  TCltOptList& Options() { return *Options_; }
  TSyncStringList& AdUrls() { return *AdUrls_; }
  TMusicList& Songs() { return *Songs_; }
  TNBCltNetClient* NetClient() { return NetClient_.get(); }
  // SendCommand over this runtime's connection.
  int SendCommand(uint16_t Cmd, const std::string& Text);

 private:
  std::string ComputerName_;
  // Declared in the reverse order of Shutdown, so that plain destruction
  // would free them in the same order.
  std::unique_ptr<TSyncStringList> Notices_;
  std::unique_ptr<TMusicList> Musics_;
  std::unique_ptr<TGoodList> Goods_;
  std::unique_ptr<TServiceList> Services_;
  std::unique_ptr<TCltOptList> Options_;
  std::unique_ptr<TSyncStringList> AdUrls_;
  std::unique_ptr<TMusicList> Songs_;
  std::unique_ptr<TNBCltNetClient> NetClient_;
};
