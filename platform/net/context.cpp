#include "platform/net/context.h"

#include <sys/socket.h>

namespace net {

TIdContext::TIdContext(core::UniqueFd socket, QString peerIP, std::uint16_t peerPort, std::shared_ptr<MainThreadGate> gate)
    : peerIP_(std::move(peerIP)),
      peerPort_(peerPort),
      gate_(std::move(gate)),
      socket_(std::move(socket)),
      ioHandler_(socket_.get()) {}

void TIdContext::notify(std::function<void()> onMain) {
    gate_->post([self = shared_from_this(), onMain = std::move(onMain)] { onMain(); });
}

void TIdContext::synchronize(std::function<void()> onMain) {
    gate_->call([self = shared_from_this(), onMain = std::move(onMain)] { onMain(); });
}

void TIdContext::disconnect() {
    threads::MutexLock guard(socketLock_);
    disconnected_ = true;
    // Shut down, not closed: the connection thread may be inside recv() on it, and a
    // closed number could be reused by another socket before that call returns.
    if (socket_.valid()) ::shutdown(socket_.get(), SHUT_RDWR);
}

bool TIdContext::connected() const {
    threads::MutexLock guard(socketLock_);
    return !disconnected_ && socket_.valid();
}

void TIdContext::close() {
    threads::MutexLock guard(socketLock_);
    disconnected_ = true;
    socket_.reset();
}

}  // namespace net
