#include "tests/support/avi_reader.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include "platform/gst/handles.h"

namespace testsupport {

namespace {

std::uint32_t le32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void walkChunks(const char* begin, const char* end, AviInfo& info, bool inMovi) {
    const char* p = begin;
    while (end - p >= 8) {
        const std::string id(p, 4);
        const std::uint32_t size = le32(p + 4);
        const char* data = p + 8;
        if (size > std::uint32_t(end - data)) return;  // truncated
        if (id == "LIST" && size >= 4 && std::string(data, 4) == "movi") {
            // Walked to the end of what encloses it: a file written to a pipe keeps the
            // sizes of its first header. A finished file's index follows its movi list.
            walkChunks(data + 4, end, info, true);
            return;
        } else if (id == "LIST" && size >= 4) {
            walkChunks(data + 4, data + size, info, false);
        } else if (inMovi && (id.substr(2) == "dc" || id.substr(2) == "db")) {
            ++info.dataChunks;
        } else if (id == "avih" && size >= 40) {
            info.microsecondsPerFrame = le32(data);
            info.totalFrames = le32(data + 16);
            info.width = le32(data + 32);
            info.height = le32(data + 36);
        } else if (id == "strh" && size >= 36) {
            info.streamType.assign(data, 4);
            info.handler.assign(data + 4, 4);
            info.scale = le32(data + 20);
            info.rate = le32(data + 24);
            info.length = le32(data + 32);
        } else if (id == "strf" && size >= 20 && info.streamType == "vids") {
            info.bitmapWidth = std::int32_t(le32(data + 4));
            info.bitmapHeight = std::int32_t(le32(data + 8));
            std::memcpy(&info.bitCount, data + 14, 2);
            info.compression.assign(data + 16, 4);
        } else if (id == "idx1") {
            info.indexEntries = int(size / 16);
        }
        p = data + size + (size & 1);
    }
}

}  // namespace

AviInfo readAvi(const QByteArray& bytes) {
    AviInfo info;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "AVI ") return info;
    info.riffAvi = true;
    info.riffSizeMatches = le32(bytes.constData() + 4) + 8 == std::uint32_t(bytes.size());
    walkChunks(bytes.constData() + 12, bytes.constData() + bytes.size(), info, false);
    return info;
}

AviInfo readAvi(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return readAvi(file.readAll());
}

double playSeconds(const AviInfo& avi) {
    return avi.rate == 0 ? 0.0 : double(avi.length) * double(avi.scale) / double(avi.rate);
}

bool isFinishedAvi(const AviInfo& avi) { return avi.riffAvi && avi.riffSizeMatches && avi.indexEntries.has_value(); }

void expectFinishedAvi(const AviInfo& avi, int frames, int width, int height, bool mjpeg) {
    ASSERT_TRUE(avi.riffAvi);
    EXPECT_TRUE(avi.riffSizeMatches);
    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.dataChunks, frames);
    EXPECT_EQ(avi.totalFrames, std::uint32_t(frames));
    EXPECT_EQ(avi.length, std::uint32_t(frames));
    ASSERT_TRUE(avi.indexEntries.has_value()) << "no index: the file was not finished";
    EXPECT_EQ(*avi.indexEntries, frames);
    EXPECT_EQ(avi.width, std::uint32_t(width));
    EXPECT_EQ(avi.height, std::uint32_t(height));
    EXPECT_EQ(avi.bitmapWidth, width);
    EXPECT_EQ(std::abs(avi.bitmapHeight), height);
    if (mjpeg) {
        EXPECT_EQ(avi.compression, "MJPG");
        EXPECT_EQ(avi.handler, "MJPG");
    } else {
        EXPECT_EQ(avi.compression, std::string(4, '\0'));
        EXPECT_EQ(avi.bitCount, 24);
    }
}

DecodedVideo decodeAvi(const QString& path, bool mjpeg) {
    DecodedVideo result;
    const QByteArray description = "filesrc location=\"" + QFile::encodeName(path) + "\" ! avidemux ! " +
                                   (mjpeg ? "jpegdec ! " : "") + "appsink name=out sync=false";
    GError* failure = nullptr;
    auto pipeline = gst::ElementHandle::sinkFloating(gst_parse_launch(description.constData(), &failure));
    const auto error = gst::ErrorHandle::adopt(failure);
    if (!pipeline) return result;
    auto sink = gst::ElementHandle::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    for (;;) {
        gst::SampleHandle sample =
            gst::SampleHandle::adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 20 * GST_SECOND));
        if (!sample) break;
        result.pts.push_back(GST_BUFFER_PTS(gst_sample_get_buffer(sample.get())));
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) {
            result.width = GST_VIDEO_INFO_WIDTH(&info);
            result.height = GST_VIDEO_INFO_HEIGHT(&info);
        }
    }
    result.reachedEnd = gst_app_sink_is_eos(GST_APP_SINK(sink.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return result;
}

}  // namespace testsupport
