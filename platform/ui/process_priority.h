#pragma once
// The process's scheduling priority. On Linux a nice value belongs to each thread:
// setpriority(PRIO_PROCESS, 0, ...) changes only the calling thread, and threads that
// the toolkit and GLib started earlier keep theirs. Threads started afterwards inherit
// the value of the thread that starts them. Any thread.

namespace ui {

// Gives every thread of the process, those already running included, the nice value
// `nice`. Returns whether every thread took it (raising a priority needs privilege);
// a thread that refuses leaves the others changed.
bool setProcessNice(int nice);

}  // namespace ui
