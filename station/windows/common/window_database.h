#pragma once
// How a station window uses the database: one read under the data module's lock, or one write
// in a transaction (a duplicate test and its write, or a batch, belong together: all of it is
// stored or none). Each is the error boundary of that one use (desktop/error_boundary.h): a
// database error ends the operation with the lock released and the write rolled back, its own
// text is shown once, and the caller learns it failed, so that it changes its grid only after
// the database took the change. No exception leaves these functions, and no box is shown while
// the lock is held.
//
// Every other error of a handler reaches the handler's own boundary (GuardedConnect, Guarded).
//
// Main (GUI) thread only (they show message boxes); the data module's lock is shared with the
// station service's data thread.

#include <functional>

#include "station/db/database_work.h"

namespace cv {

// Runs Work under the module's lock. False after an error, which has been shown.
bool ReadDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work);
// Runs Work in one transaction under the module's lock. False after an error, which has been
// shown; nothing of Work is stored then. BeforeBox, when given, runs after the rollback and
// before the box: a window whose work goes on behind a modal box (a running draw) ends it there.
bool WriteDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work,
                   const std::function<void()>& BeforeBox = {});

}  // namespace cv
