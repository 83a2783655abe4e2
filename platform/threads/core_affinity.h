#pragma once
// Keeping a thread on one core. Threads woken together (a pool handed a batch of work)
// are placed by the scheduler before any of them runs, and were measured piling onto
// the same few cores, where each waited for the one before it to finish; a thread kept
// on a core of its own starts there as soon as that core is free.

#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <vector>

namespace threads {

// The cores the calling thread may run on, in order.
inline std::vector<int> allowedCores() {
    std::vector<int> cores;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cores;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    return cores;
}

// Keeps the calling thread on the index-th of the cores it may run on (from 0). A thread
// that may run on one core only, one given an index past its last core (it would share
// that core with another, and could not leave it when the other is busy), and one that
// cannot be moved are left as they are; false then.
inline bool keepOnOneCore(std::size_t index) {
    const std::vector<int> cores = allowedCores();
    if (cores.size() < 2 || index >= cores.size()) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[index], &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

}  // namespace threads
