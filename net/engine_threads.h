#pragma once
// The engine's own threads (private to net/): the workers that take the
// completion port's completions, the watch thread that times idle
// connections out and purges the pool, and the accept thread of a listening
// engine. Each keeps its engine, which owns it and outlives it.

#include "base/event.h"
#include "base/thread.h"
#include "net/socket_engine.h"

// Takes completions until told to stop (a SHUTDOWN_FLAG, which it passes on
// to the next worker) and hands each to the engine.
class TSocketServer::TIocpWorkThread : public cv::TThread {
 public:
  explicit TIocpWorkThread(TSocketServer* s) : Server(s) {}
  ~TIocpWorkThread() override {
    Terminate();
    WaitFor();
  }
  TSocketServer* const Server;

 protected:
  void Execute() override;
};

// Runs the engine's housekeeping every WatchWaitMs; closes every connection
// on its way out.
class TSocketServer::TIocpWatchThread : public cv::TThread {
 public:
  explicit TIocpWatchThread(TSocketServer* s) : Server(s), Event(false, false) {}
  ~TIocpWatchThread() override {
    Terminate();
    Event.SetEvent();
    WaitFor();
  }
  TSocketServer* const Server;
  cv::TEvent Event;  // cuts the wait short (new timings, stopping)

 protected:
  void Execute() override;
};

// Accepts on the engine's listening socket until the socket is shut down.
class TSocketServer::TIocpAcceptThread : public cv::TThread {
 public:
  explicit TIocpAcceptThread(TSocketServer* s) : Server(s) {}
  ~TIocpAcceptThread() override {
    Terminate();
    WaitFor();
  }
  TSocketServer* const Server;

 protected:
  void Execute() override;
};
