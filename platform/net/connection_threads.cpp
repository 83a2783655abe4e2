/*
 * Runs one thread per accepted connection and keeps their entries in a list that all threads reach
 * through a shared, locked state. Each thread runs serve(), which marks its entry finished under
 * the lock and signals the condition variable. start() reaps finished entries and joins them
 * outside the lock before adding the new one. stopAll() blocks further starts, disconnects every
 * connection, waits for all entries to finish, then joins them.
 */
#include "platform/net/connection_threads.h"

#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

namespace net {

ConnectionThreads::ConnectionThreads(ConnectionHandlers handlers)
    : handlers_(std::make_shared<const ConnectionHandlers>(std::move(handlers))), shared_(std::make_shared<Shared>()) {}

ConnectionThreads::~ConnectionThreads() { stopAll(); }

// std::thread copies these shared pointers, so each thread keeps the state, its entry and the
// handlers alive even after the owner is gone.
void ConnectionThreads::serve(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Entry>& entry,
                              const std::shared_ptr<const ConnectionHandlers>& handlers) {
    TIdContext& context = *entry->context;
    try {
        if (handlers->onConnect) handlers->onConnect(context);
        while (context.connected()) {
            if (handlers->onExecute)
                handlers->onExecute(context);
            else
                context.IOHandler().ReadLn();
        }
    } catch (...) {
        // The peer closed, a line was too long, reading or the event failed: each of
        // these ends only this connection, without a message.
    }
    // The socket is released before the entry is marked finished, which is why count() can skip
    // finished entries.
    context.close();
    {
        threads::MutexLock guard(shared->lock);
        entry->finished = true;
    }
    // The notify comes after the lock is released; it wakes stopAll().
    shared->finished.notify_all();
}

void ConnectionThreads::start(std::shared_ptr<TIdContext> context) {
    std::vector<std::shared_ptr<Entry>> ended;
    {
        threads::MutexLock guard(shared_->lock);
        if (shared_->stopped) {
            context->disconnect();
            context->close();
            return;
        }
        // Only finished threads are collected here, so the joins below return promptly.
        for (auto it = shared_->entries.begin(); it != shared_->entries.end();) {
            if ((*it)->finished) {
                ended.push_back(*it);
                it = shared_->entries.erase(it);
            } else {
                ++it;
            }
        }
        auto entry = std::make_shared<Entry>();
        entry->context = std::move(context);
        entry->thread = std::thread(serve, shared_, entry, handlers_);
        // The entry is listed in the same locked section that starts its thread, so a reaper never
        // sees an entry without its thread.
        shared_->entries.push_back(std::move(entry));
    }
    for (const auto& entry : ended) entry->thread.join();
}

void ConnectionThreads::stopAll(std::chrono::milliseconds patience) {
    threads::MutexLock guard(shared_->lock);
    shared_->stopped = true;
    for (const auto& entry : shared_->entries) entry->context->disconnect();
    auto allFinished = [&]() REQUIRES(shared_->lock) {
        for (const auto& entry : shared_->entries)
            if (!entry->finished) return false;
        return true;
    };
    // Returns false only if some entry is still unfinished when `patience` runs out.
    if (!shared_->finished.wait_for(guard, patience, allFinished)) {
        qWarning("TCP server: a connection's event has not ended within %lld ms of the stop; still waiting for it",
                 static_cast<long long>(patience.count()));
        shared_->finished.wait(guard, allFinished);
    }
    // Joining happens outside the lock, because a thread that is ending still takes the lock.
    // `stopped` stays true, so no new entry can appear after this.
    std::list<std::shared_ptr<Entry>> entries = std::move(shared_->entries);
    shared_->entries.clear();
    guard.unlock();
    for (const auto& entry : entries) entry->thread.join();
}

std::size_t ConnectionThreads::count() const {
    threads::MutexLock guard(shared_->lock);
    // Finished threads wait to be joined at the next start, their sockets closed already.
    return static_cast<std::size_t>(
        std::count_if(shared_->entries.begin(), shared_->entries.end(), [](const auto& entry) { return !entry->finished; }));
}

}  // namespace net
