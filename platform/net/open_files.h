#pragma once
// The process's open-file descriptors: the limit on them, and how many are still free.
// Every connection holds one, and so does each photograph while it is written, so a
// crowd of idle peers must not take the last ones. Any thread.

#include <cstddef>

namespace net {

// Descriptors the listener leaves free for the rest of the station (an event's files,
// a recording, the settings file) where the limit allows: it accepts no connection
// that would leave fewer.
inline constexpr std::size_t kDescriptorReserve = 64;

// The reserve while `free` descriptors are free and `connections` are held by open
// connections: three quarters of what the station would have free without them, at
// most kDescriptorReserve. Under a low limit a crowd thus takes at most a quarter of
// the room (an event alone needs a dozen or more descriptors at once: the photographs
// it replaces, the file it writes, Qt's worker threads), and a reader is still
// accepted: the first connection whenever a descriptor is free.
std::size_t descriptorReserve(std::size_t free, std::size_t connections);

// Raises the soft limit on open files to the hard limit. Returns false where the
// system refuses; the old limit then stays, and the caller goes on with it.
bool raiseOpenFileLimit();

// Descriptors that can still be opened under the soft limit now; 0 when none can be,
// not even the one needed to count them.
std::size_t freeDescriptors();

}  // namespace net
