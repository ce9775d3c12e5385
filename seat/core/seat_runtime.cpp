#include "seat/core/seat_runtime.h"

#include "protocol/records.h"

namespace {

// Frees every record of List (of T*) and then the list itself.
template <class T>
void FreeRecords(std::unique_ptr<TSyncList>& List) {
  if (!List) return;
  {
    cv::TLockGuard lk(*List);
    for (int i = List->Count() - 1; i >= 0; --i) {
      delete List->ItemAs<T>(i);
      List->Delete(i);
    }
  }
  List.reset();
}

}  // namespace

TSeatRuntime::~TSeatRuntime() { Shutdown(); }

void TSeatRuntime::Create(const std::string& ComputerName) {
  Shutdown();
  CltComputerName = ComputerName;
  Notices_ = std::make_unique<TSyncStringList>();
  Musics_ = std::make_unique<TSyncList>();
  Goods_ = std::make_unique<TSyncList>();
  Services_ = std::make_unique<TSyncList>();
  Options_ = std::make_unique<TCltOptList>(CltOptionSlots);
  AdUrls_ = std::make_unique<TSyncStringList>();
  Songs_ = std::make_unique<TSyncList>();
  NetClient_ = std::make_unique<TNBCltNetClient>(CltStationIP, CltComputerName, CltStationPort, Notices_.get(),
                                                 Musics_.get(), Goods_.get(), Services_.get(), Options_.get(),
                                                 AdUrls_.get(), Songs_.get());
  CltNotices = Notices_.get();
  CltMusics = Musics_.get();
  CltGoods = Goods_.get();
  CltServices = Services_.get();
  CltOptions = Options_.get();
  CltAdUrls = AdUrls_.get();
  CltSongs = Songs_.get();
  CltNetClient = NetClient_.get();
}

void TSeatRuntime::Shutdown() {
  // The connection thread merges into the lists: it goes first.
  CltNetClient = nullptr;
  NetClient_.reset();
  CltSongs = nullptr;
  FreeRecords<TMusic>(Songs_);
  CltAdUrls = nullptr;
  AdUrls_.reset();
  CltOptions = nullptr;
  Options_.reset();
  CltServices = nullptr;
  FreeRecords<TService>(Services_);
  CltGoods = nullptr;
  FreeRecords<TGood>(Goods_);
  CltMusics = nullptr;
  FreeRecords<TMusic>(Musics_);
  CltNotices = nullptr;
  Notices_.reset();
}

TSeatRuntime& SeatRuntime() {
  static TSeatRuntime runtime;
  return runtime;
}
