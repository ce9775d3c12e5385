/*
 * Makes, connects and frees the seat's lists and its connection object, and points the global
 * names at them. Create builds the lists first and hands them to the connection object, which
 * merges station messages into them. Connect then registers the station and starts the connection
 * thread. Shutdown, run by Create and by the destructor, frees everything in the opposite order:
 * the connection first, then each list. It clears each global name only while that name still
 * points at this runtime's object.
 */
#include "seat/core/seat_runtime.h"

#include "protocol/records.h"

namespace {

// Clears Name when it still points at Object (another runtime may have
// pointed it elsewhere since).
template <class T>
void ClearName(T*& Name, const std::unique_ptr<T>& Object) {
  if (Name == Object.get()) Name = nullptr;
}

}  // namespace

TSeatRuntime::~TSeatRuntime() { Shutdown(); }

void TSeatRuntime::Create(const std::string& ComputerName, const std::string& StationIP, uint16_t StationPort) {
  // Runs first so that a second Create stops the earlier connection thread before the lists it
  // writes into are replaced.
  Shutdown();
  ComputerName_ = ComputerName;
  Notices_ = std::make_unique<TSyncStringList>();
  Musics_ = std::make_unique<TMusicList>();
  Goods_ = std::make_unique<TGoodList>();
  Services_ = std::make_unique<TServiceList>();
  // Made with CltOptionSlots empty slots, so the options handler can put each setting by its
  // index.
  Options_ = std::make_unique<TCltOptList>(CltOptionSlots);
  AdUrls_ = std::make_unique<TSyncStringList>();
  Songs_ = std::make_unique<TMusicList>();
  NetClient_ = std::make_unique<TNBCltNetClient>(StationIP, ComputerName, StationPort, Notices_.get(), Musics_.get(),
                                                 Goods_.get(), Services_.get(), Options_.get(), AdUrls_.get(),
                                                 Songs_.get());
  CltComputerName = ComputerName;
  CltNotices = Notices_.get();
  CltMusics = Musics_.get();
  CltGoods = Goods_.get();
  CltServices = Services_.get();
  CltOptions = Options_.get();
  CltAdUrls = AdUrls_.get();
  CltSongs = Songs_.get();
  CltNetClient = NetClient_.get();
}

bool TSeatRuntime::Connect(cv::IMessageSink& Sink, int ReconnectSeconds, int HeartbeatSeconds) {
  if (!NetClient_) return false;
  // AddTarget takes a target made with new over (net/connection_manager.h).
  auto target = std::make_unique<TNetClientObject>(std::vector<std::string>{NetClient_->StationIP},
                                                   NetClient_->StationPort, ReconnectSeconds, HeartbeatSeconds);
  if (!NetClient_->AddTarget(target.get())) return false;
  // Ownership passes to the client only after AddTarget succeeds; on failure the unique_ptr still
  // frees the target.
  target.release();
  NetClient_->Start(&Sink);
  return true;
}

int TSeatRuntime::SendCommand(uint16_t Cmd, const std::string& Text) {
  return cv::SendCommandTo(NetClient_.get(), Cmd, Text);
}

void TSeatRuntime::Shutdown() {
  // The connection thread merges into the lists: it goes first.
  ClearName(CltNetClient, NetClient_);
  NetClient_.reset();
  ClearName(CltSongs, Songs_);
  Songs_.reset();
  ClearName(CltAdUrls, AdUrls_);
  AdUrls_.reset();
  ClearName(CltOptions, Options_);
  Options_.reset();
  ClearName(CltServices, Services_);
  Services_.reset();
  ClearName(CltGoods, Goods_);
  Goods_.reset();
  ClearName(CltMusics, Musics_);
  Musics_.reset();
  ClearName(CltNotices, Notices_);
  Notices_.reset();
}
