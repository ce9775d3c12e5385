#pragma once
// TSeatRuntime, the one owner of the seat's process-wide objects: the lists
// received from the station and the connection object. It makes and frees
// them in the order the seat needs and points the global names (CltNotices,
// CltMusics, CltGoods, CltServices, CltOptions, CltAdUrls, CltSongs,
// CltNetClient; seat_state.h) at them; the rest of the seat reads only those
// names. The program uses it through InitClientGlobals and FreeClientGlobals.
//
// Thread contract: one runtime per process (SeatRuntime()); Create and
// Shutdown run on the UI thread while the connection thread is not running
// (it is started after Create and stopped inside Shutdown).

#include <memory>
#include <string>

#include "base/locked_lists.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_state.h"

class TSeatRuntime {
 public:
  TSeatRuntime() = default;
  // Shutdown.
  ~TSeatRuntime();
  TSeatRuntime(const TSeatRuntime&) = delete;
  TSeatRuntime& operator=(const TSeatRuntime&) = delete;

  // CltComputerName := ComputerName; makes the lists and CltNetClient (not
  // started) for the station CltStationIP:CltStationPort. What an earlier
  // Create made is freed first.
  void Create(const std::string& ComputerName);
  // Frees the connection object first (stopping its thread and connection),
  // then the lists and their records. The global names are cleared with
  // their objects. Safe to repeat.
  void Shutdown();

 private:
  // Declared in the reverse order of Shutdown, so that plain destruction
  // would free them in the same order.
  std::unique_ptr<TSyncStringList> Notices_;
  std::unique_ptr<TSyncList> Musics_;    // TMusic records, freed by Shutdown
  std::unique_ptr<TSyncList> Goods_;     // TGood records, freed by Shutdown
  std::unique_ptr<TSyncList> Services_;  // TService records, freed by Shutdown
  std::unique_ptr<TCltOptList> Options_;
  std::unique_ptr<TSyncStringList> AdUrls_;
  std::unique_ptr<TSyncList> Songs_;  // TMusic records, freed by Shutdown
  std::unique_ptr<TNBCltNetClient> NetClient_;
};

// The runtime of this process.
TSeatRuntime& SeatRuntime();
