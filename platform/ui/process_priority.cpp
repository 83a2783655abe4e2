#include "platform/ui/process_priority.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/core/folder_entries.h"

namespace ui {

namespace {

// The ids of the process's threads now; empty when /proc cannot be read.
std::set<pid_t> threadIds() {
    std::set<pid_t> ids;
    for (const std::string& name : core::folderEntries("/proc/self/task").value_or(std::vector<std::string>())) {
        char* end = nullptr;
        const long id = std::strtol(name.c_str(), &end, 10);
        if (end != name.c_str() && *end == '\0' && id > 0) ids.insert(static_cast<pid_t>(id));
    }
    return ids;
}

}  // namespace

bool setProcessNice(int nice) {
    // The calling thread first: whatever it starts from here on inherits the value.
    bool all = ::setpriority(PRIO_PROCESS, 0, nice) == 0;
    // A thread may start another while the list is walked; walk again until a pass
    // finds none that has not been set. The bound only guards against a process that
    // starts threads without end.
    std::set<pid_t> done;
    for (int pass = 0; pass < 100; ++pass) {
        bool found = false;
        for (const pid_t id : threadIds()) {
            if (!done.insert(id).second) continue;
            found = true;
            // A thread that ended meanwhile (ESRCH) needs nothing.
            if (::setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice) != 0 && errno != ESRCH) all = false;
        }
        if (!found) break;
    }
    return all;
}

}  // namespace ui
