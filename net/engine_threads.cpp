/*
 * Runs the engine's threads. Workers take completions off the port and hand each to the engine.
 * The watch thread wakes every WatchWaitMs, or when signalled, for housekeeping, and closes every
 * connection as it ends. The accept thread takes connections from the listening socket, filters
 * them by address and hands them on.
 */
#include "net/engine_threads.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "base/log.h"

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void TSocketServer::TIocpWorkThread::Execute() {
  while (!Terminated()) {
    cv::TCompletion c;
    Server->CompletionPort.Get(c);
    auto* client = static_cast<TSocketClient*>(c.Key);
    // The flag is posted again before this worker stops, so a single SHUTDOWN_FLAG reaches every
    // worker in turn.
    if (c.Overlapped == SHUTDOWN_FLAG) {
      WriteLog(fmt::format("IOCP的工作线程收到SHUTDOWN_FLAG，该工作线程将终止，直接向该完成端口发送SHUTDOWN_FLAG，"
                           "传输字节数={}，获取状态返回={}",
                           c.Bytes, BoolText(c.Success)), cv::logEngine);
      Server->CompletionPort.Post(0, nullptr, SHUTDOWN_FLAG);
      Terminate();
      continue;
    }
    // A worker told to stop while a completion was in flight closes that completion's socket
    // instead of handling it.
    if (Terminated()) {
      WriteLog(fmt::format("IOCP的工作线程终止，传输字节数={}，获取状态返回={}", c.Bytes, BoolText(c.Success)), cv::logEngine);
      if (client) {
        WriteLog(fmt::format("IOCP的工作线程终止，准备强行关闭CloseSocket，句柄={}", client->Id.load()), cv::logEngine);
        client->CloseSocket();
      }
      break;
    }
    Server->HandleCompletion(c);
  }
  Server->CompletionPort.Leave();
}

void TSocketServer::TIocpWatchThread::Execute() {
  while (!Terminated()) {
    Event.WaitFor(Server->WatchWaitMs.load());
    if (Terminated()) break;
    Server->DoWatch();
  }
  WriteLog("TIocpWatchThread结束了，准备关闭所有连接", cv::logEngine);
  Server->AllSocketClientClose();
}

void TSocketServer::TIocpAcceptThread::Execute() {
  while (!Terminated()) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int ls = Server->ListenSocket.load();
    if (ls < 0) return;
    int s = ::accept4(ls, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    // A connection accepted just as the thread is told to stop is closed, not handed on.
    if (Terminated()) {
      if (s >= 0) ::close(s);
      Server->DoError(0, ERR_ACCEPT_STOPPED);
      return;
    }
    if (s < 0) {
      const int err = errno;
      if (err != EINTR) Server->AcceptFailed(err);
      continue;
    }
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    std::string ip = text;
    // An unspecified address is treated as loopback by the filter and the engine.
    if (ip == "0.0.0.0") ip = "127.0.0.1";
    if (!Server->AcceptCondition(ip)) {
      ::close(s);
      // The filter that refused it says why in its own line.
      Server->RefusedAccepts_.fetch_add(1);
      Server->DoError(0, ERR_ACCEPT_FAILED);
      continue;
    }
    int r = DisableKeepAlive(s);
    if (r != 0) WriteLog(fmt::format("取消接受连接的Socket={}的TCP内部心跳返回值={}", s, r), cv::logEngine);
    Server->HandleAccept(s, ip);
  }
}
