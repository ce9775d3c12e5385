#pragma once
// One running copy of a program per user session, known by the program's
// GUID. The first start holds a lock file and listens on a local socket under
// $XDG_RUNTIME_DIR (a private folder of the user's session); a second start
// finds the lock taken, asks the first over the socket to come forward, and
// ends. The lock dies with its process, so a crash leaves nothing that stops
// the next start.
//
// Thread contract: user-interface thread only (it lives in the event loop).

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace cv {

class TSingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(const QString& Guid, QObject* Parent = nullptr);
  ~TSingleInstance() override;

  // True when this process is the first: it now holds the lock and listens.
  // False when another instance runs; it has been asked to come forward (the
  // caller ends with status 0). Call once.
  bool Claim();

  // The folder of the lock and the socket: $XDG_RUNTIME_DIR, else a private
  // folder of this user under the temporary folder.
  static QString RuntimeFolder();

 signals:
  // A later start asked this (first) instance to restore and raise its window.
  void ActivateRequested();

 private:
  bool AskFirstToComeForward();
  void OnNewConnection();

  QString SocketPath_;
  QString LockPath_;
  int LockFd_ = -1;
  std::unique_ptr<QLocalServer> Server_;
};

}  // namespace cv
