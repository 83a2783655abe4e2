#pragma once
// Finishing an AVI file whose writing stopped part-way (a full disk): the muxer writes
// the index and the header's totals only at the end, so such a file shows no frames
// to a player. What can be kept is made a finished file in place: the frames written
// whole stay, the cut one is cut off, the index is appended and the totals are
// written into the header. A disk still too full for the index gives up the last
// frames until it fits. A file that holds more after its frames than a cut (a file
// past 1 GiB, with the muxer's own index chunks and further RIFF parts) is left as it
// is. Any thread; the file must no longer be written.

#include <QString>

namespace capture::recorder {

// The number of frames the finished file holds; -1 when `path` is no regular file
// of the shape the recorder writes (RIFF AVI, header list, movie list), or could not
// be changed.
int finishCutAvi(const QString& path);

}  // namespace capture::recorder
