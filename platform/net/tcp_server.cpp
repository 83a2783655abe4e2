/*
 * Drives one Listener per start. start binds it, runs OnAfterBind and makes it listen; stop takes
 * it away and ends it. active_ turns true only once listening has begun.
 */
#include "platform/net/tcp_server.h"

#include "platform/net/listener.h"

namespace net {

TIdTCPServer::TIdTCPServer() = default;

TIdTCPServer::~TIdTCPServer() { stop(); }

bool TIdTCPServer::Active() const { return active_; }

void TIdTCPServer::setActive(bool active) {
    if (active == active_) return;
    if (active)
        start();
    else
        stop();
}

std::vector<std::uint16_t> TIdTCPServer::boundPorts() const {
    return listener_ ? listener_->ports() : std::vector<std::uint16_t>{};
}

void TIdTCPServer::start() {
    if (listener_) return;  // a start from inside OnAfterBind
    listener_ = std::make_unique<Listener>(defaultPort_);
    try {
        if (OnAfterBind) OnAfterBind();
        if (!listener_) return;  // OnAfterBind stopped the server again
        listener_->start(kListenQueue, ConnectionHandlers{OnConnect, OnExecute});
    } catch (...) {
        listener_.reset();
        throw;
    }
    active_ = true;
}

void TIdTCPServer::stop() {
    // listener_ is emptied before the Listener stops, so a start or stop reached while it stops
    // finds the server stopped.
    std::unique_ptr<Listener> listener = std::move(listener_);
    active_ = false;
    if (listener) listener->stop();
}

}  // namespace net
