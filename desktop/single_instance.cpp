/*
 * Keeps one running copy per user by pairing an exclusive flock on a lock file with a local socket
 * beside it. Claim tries the lock without blocking; the winner clears any stale socket file and
 * listens, and a connection that sends the activate text raises ActivateRequested. A loser closes
 * its descriptor and keeps trying to connect for up to kReachFirstMs to send that text. The
 * destructor closes the server before the lock descriptor.
 */
#include "desktop/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace cv {

namespace {

constexpr char kActivate[] = "activate\n";
// How long a second start keeps trying to reach a first one that holds the
// lock but may still be setting up its socket.
constexpr int kReachFirstMs = 3000;

}  // namespace

TSingleInstance::TSingleInstance(const QString& Guid, QObject* Parent) : QObject(Parent) {
  const QString folder = RuntimeFolder();
  // Both paths come from Guid in one folder, so every start of the same program meets the same
  // lock and socket.
  SocketPath_ = folder + "/" + Guid;
  LockPath_ = SocketPath_ + ".lock";
}

TSingleInstance::~TSingleInstance() {
  if (Server_) {
    Server_->close();
    Server_.reset();
  }
  if (LockFd_ >= 0) {
    ::close(LockFd_);  // releases the lock
  }
}

QString TSingleInstance::RuntimeFolder() {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  // The variable is used only when set and the folder exists; otherwise a per-uid folder such as
  // cv-runtime-1000 under the temporary folder is made with mode 0700.
  if (!xdg.isEmpty() && QDir(QString::fromLocal8Bit(xdg)).exists()) return QString::fromLocal8Bit(xdg);
  const QString own = QDir::tempPath() + QStringLiteral("/cv-runtime-%1").arg(::getuid());
  ::mkdir(QFile::encodeName(own).constData(), 0700);
  return own;
}

bool TSingleInstance::Claim() {
  const QByteArray lockPath = QFile::encodeName(LockPath_);
  LockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB makes a held lock fail at once instead of waiting; a failed open also takes the
  // second-start path.
  if (LockFd_ >= 0 && ::flock(LockFd_, LOCK_EX | LOCK_NB) == 0) {
    // First start: any socket file left here belongs to a process that ended.
    QLocalServer::removeServer(SocketPath_);
    Server_ = std::make_unique<QLocalServer>();
    Server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    Server_->listen(SocketPath_);
    return true;
  }
  if (LockFd_ >= 0) {
    ::close(LockFd_);
    LockFd_ = -1;
  }
  AskFirstToComeForward();
  return false;
}

bool TSingleInstance::AskFirstToComeForward() {
  QDeadlineTimer deadline(kReachFirstMs);
  // Each try uses a fresh socket and a failed connect waits 50 ms, so a first start that holds the
  // lock but does not listen yet can still be reached.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath_);
    if (socket.waitForConnected(500)) {
      socket.write(kActivate);
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return true;
    }
    QThread::msleep(50);
  }
  return false;
}

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = Server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray data = socket->readAll();
      // The word may appear anywhere in one read's bytes, so the trailing newline is not required.
      if (data.contains("activate")) emit ActivateRequested();
    });
  }
}

}  // namespace cv
