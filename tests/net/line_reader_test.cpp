// The line reader's byte logic without sockets: one table of inputs, each fed whole,
// one byte at a time, and split in two at every position (short inputs), so that a
// carriage return or line feed at a chunk's edge is covered.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/net/line_reader.h"

namespace {

using net::LineReader;

// Lines taken before any failure, and whether the too-long error ended the feed.
struct Outcome {
    QStringList lines;
    bool tooLong = false;
};

// Feeds `chunks` as a connection would: a chunk is appended only once no complete line
// is left, and every line is taken as soon as it is complete.
Outcome feed(const std::vector<std::string>& chunks, std::size_t* largestBuffer = nullptr) {
    // A fresh reader for each split, so no buffered bytes or failure carry from one split to the
    // next.
    LineReader reader;
    Outcome outcome;
    try {
        for (const std::string& chunk : chunks) {
            reader.append(chunk);
            // Measured right after append and before lines are taken, so it records the buffer's
            // peak.
            if (largestBuffer) *largestBuffer = std::max(*largestBuffer, reader.buffered());
            while (auto line = reader.takeLine()) outcome.lines.append(*line);
        }
    } catch (const net::EIdReadLnMaxLineLengthExceeded& e) {
        // The error text must match exactly.
        EXPECT_STREQ(e.what(), "Max line length exceeded.");
        // Later chunks are not fed once the error is thrown; lines taken before it stay in the
        // outcome.
        outcome.tooLong = true;
    }
    return outcome;
}

// Returns the whole input as one chunk, then one byte per chunk, then for inputs under 64 bytes
// every split into two pieces; "A\n" gives {"A\n"}, {"A","\n"} and {"A","\n"} again.
std::vector<std::vector<std::string>> splits(const std::string& input) {
    std::vector<std::vector<std::string>> result{{input}};
    std::vector<std::string> bytewise;
    for (char byte : input) bytewise.emplace_back(1, byte);
    result.push_back(bytewise);
    // The 16384-byte rows skip the two-piece splits, which would mean thousands of feeds each.
    if (input.size() < 64) {
        for (std::size_t at = 1; at < input.size(); ++at) result.push_back({input.substr(0, at), input.substr(at)});
    }
    return result;
}

QString repeated(char c, int count) { return QString(count, QChar(c)); }

struct Row {
    const char* name;
    std::string input;
    QStringList lines;
    bool tooLong;
};

TEST(LineReader, TableOfInputs) {
    // The rows fix the limit: a 16384-byte line passes and 16385 fails; a carriage return before
    // the line feed still counts, so 16384 plus CR fails; bytes waiting without a line feed fail
    // only past 16385.
    const std::string limit(16384, 'x');
    // "\xC3\x91" yields two U+FFFD characters, so each high byte is replaced on its own rather
    // than decoded as UTF-8.
    const QString highBytes = QString(2, QChar(0xFFFD));
    const std::vector<Row> rows = {
        {"cr lf", "ABC\r\n", {"ABC"}, false},
        {"lf", "ABC\n", {"ABC"}, false},
        {"two crs keep one", "ABC\r\r\n", {"ABC\r"}, false},
        {"cr inside stays", "A\rB\n", {"A\rB"}, false},
        {"lf alone is an empty line", "\n", {""}, false},
        {"cr lf alone is an empty line", "\r\n", {""}, false},
        {"two lines", "A\nB\r\n", {"A", "B"}, false},
        {"bytes after last lf never come out", "A\nBC", {"A"}, false},
        {"no lf", "ABC", {}, false},
        {"bytes 0x80-0xFF become U+FFFD", "\xC3\x91\n", {highBytes}, false},
        {"nul and 0x7F kept", std::string("A\0\x7F\n", 4), {QString("A") + QChar(0) + QChar(0x7F)}, false},
        {"16384 bytes", limit + "\n", {repeated('x', 16384)}, false},
        {"16383 bytes and a dropped cr", limit.substr(1) + "\r\n", {repeated('x', 16383)}, false},
        {"16384 bytes and a dropped cr", limit + "\r\n", {}, true},
        {"16385 bytes", limit + "x\n", {}, true},
        {"16385 bytes waiting without lf", limit + "x", {}, false},
        {"16386 bytes waiting without lf", limit + "xx", {}, true},
        {"too long after a good line", "A\n" + limit + "x\nB\n", {"A"}, true},
        {"20000 bytes without lf", std::string(20000, 'y'), {}, true},
    };
    for (const Row& row : rows) {
        for (const auto& chunks : splits(row.input)) {
            SCOPED_TRACE(testing::Message() << row.name << ", in " << chunks.size() << " chunks");
            const Outcome outcome = feed(chunks);
            EXPECT_EQ(outcome.lines, row.lines);
            EXPECT_EQ(outcome.tooLong, row.tooLong);
        }
    }
}

TEST(LineReader, PeerWithoutLineFeedCannotGrowTheBuffer) {
    const std::size_t chunkSize = 8192;
    // 128 chunks of 8192 bytes make 1 MiB.
    std::vector<std::string> chunks(128, std::string(chunkSize, 'z'));  // 1 MiB, no line feed
    std::size_t largest = 0;
    const Outcome outcome = feed(chunks, &largest);
    EXPECT_TRUE(outcome.tooLong);
    // Growth must stop within one chunk of maxPending, however much more the peer sends.
    EXPECT_LE(largest, LineReader().maxPending() + chunkSize);
}

TEST(LineReader, FailureIsFinal) {
    LineReader reader;
    // The "A" line after the too-long one never comes out: every later takeLine throws again and
    // the buffer is emptied.
    reader.append(std::string(16385, 'x') + "\nA\n");
    EXPECT_THROW(reader.takeLine(), net::EIdReadLnMaxLineLengthExceeded);
    EXPECT_THROW(reader.takeLine(), net::EIdReadLnMaxLineLengthExceeded);
    EXPECT_EQ(reader.buffered(), 0u);
}

}  // namespace
