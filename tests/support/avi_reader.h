#pragma once
// Reads video files back for the tests: what a RIFF/AVI file's headers say and how many
// frames it holds, and a decode to the end through GStreamer as a player would.
// Every function may be called on any thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// What a RIFF/AVI file says about itself.
struct AviInfo {
    bool riffAvi = false;
    bool riffSizeMatches = false;
    std::uint32_t microsecondsPerFrame = 0, totalFrames = 0, width = 0, height = 0;  // avih
    std::string streamType, handler;                                                // strh
    std::uint32_t scale = 0, rate = 0, length = 0;                                  // strh
    std::int32_t bitmapWidth = 0, bitmapHeight = 0;                                 // strf
    std::uint16_t bitCount = 0;                                                     // strf
    std::string compression;  // strf: "MJPG", or "\0\0\0\0" for uncompressed
    int dataChunks = 0;       // '##dc' and '##db' chunks in the movi list
    std::optional<int> indexEntries;  // idx1, present once the file was finished
};

AviInfo readAvi(const QByteArray& bytes);
AviInfo readAvi(const QString& path);  // an unreadable file gives riffAvi false

// How long the stream plays, in seconds: its frames at the rate its header gives.
double playSeconds(const AviInfo& avi);

// A finished file: the RIFF size covers the whole file and the index is written.
bool isFinishedAvi(const AviInfo& avi);

// Checks (gtest) that the file is a finished AVI with one video stream of `frames`
// frames at that size, indexed, its headers agreeing with its contents; motion JPEG or
// uncompressed 24-bit.
void expectFinishedAvi(const AviInfo& avi, int frames, int width, int height, bool mjpeg);

struct DecodedVideo {
    bool reachedEnd = false;          // the decode ran to end of stream
    std::vector<std::uint64_t> pts;   // every frame's timestamp, in order
    int width = 0, height = 0;
};

// Plays the file through avidemux (and jpegdec for motion JPEG) to its end.
DecodedVideo decodeAvi(const QString& path, bool mjpeg);

}  // namespace testsupport
