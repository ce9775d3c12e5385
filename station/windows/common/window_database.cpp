/*
 * Runs each database use inside Guarded, so any exception becomes a shown error and a false
 * result.
 */
#include "station/windows/common/window_database.h"

#include "desktop/error_boundary.h"

namespace cv {

bool ReadDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work) {
  return Guarded([&] { RunLocked(Module, Work); });
}

bool WriteDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work,
                   const std::function<void()>& BeforeBox) {
  return Guarded([&] {
    try {
      RunTransaction(Module, Work);
    } catch (...) {
      // BeforeBox runs as the exception passes out, and the rethrow then reaches the box that
      // Guarded shows.
      if (BeforeBox) BeforeBox();
      throw;
    }
  });
}

}  // namespace cv
