#pragma once
// A bounded queue that one thread puts items into and any number of threads take items
// from, without a lock (a ring of cells, each with a sequence number, after Dmitry
// Vyukov's bounded queue). A taker stopped between taking an item and freeing its cell
// (a core that a busier program keeps) holds up nobody: the other takers pass it, and a
// put that comes round to that cell fails as if the queue were full.
//
// Threads: put() and size() for the putting thread only; take() for any thread.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace threads {

template <class T, std::size_t Capacity>
class SpmcQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    SpmcQueue() {
        for (std::size_t i = 0; i < Capacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    SpmcQueue(const SpmcQueue&) = delete;
    SpmcQueue& operator=(const SpmcQueue&) = delete;

    // Moves the item in and returns true; false, the item untouched, when no cell is free.
    bool put(T& item) {
        Cell& cell = cells_[tail_ % Capacity];
        if (cell.sequence.load(std::memory_order_acquire) != tail_) return false;
        cell.item.emplace(std::move(item));
        cell.sequence.store(tail_ + 1, std::memory_order_release);
        ++tail_;
        return true;
    }

    // The oldest item, or none when the queue is empty.
    std::optional<T> take() {
        std::size_t position = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position % Capacity];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            if (sequence == position + 1) {
                if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    std::optional<T> item = std::move(cell.item);
                    cell.item.reset();
                    cell.sequence.store(position + Capacity, std::memory_order_release);
                    return item;
                }
            } else if (sequence < position + 1) {
                return std::nullopt;  // the cell waits for its put: nothing queued
            } else {
                position = head_.load(std::memory_order_relaxed);  // another taker took it
            }
        }
    }

    // How many items are queued and not yet taken (taking goes on meanwhile).
    std::size_t size() const { return tail_ - std::min(tail_, head_.load(std::memory_order_relaxed)); }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        std::optional<T> item;
    };
    std::array<Cell, Capacity> cells_;
    alignas(64) std::atomic<std::size_t> head_{0};  // the next position to take
    alignas(64) std::size_t tail_ = 0;              // the next position to put; the putting thread's
};

}  // namespace threads
