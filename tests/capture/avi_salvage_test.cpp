// Finishing a cut AVI file in place: the frames written whole stay and get an index,
// and a file holding more than a cut after its frames is left alone.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/capture/recorder/avi_salvage.h"

namespace {

using capture::recorder::finishCutAvi;

QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

quint32 le32At(const QByteArray& bytes, qsizetype offset) { return qFromLittleEndian<quint32>(bytes.constData() + offset); }

QByteArray chunk(const char* id, const QByteArray& data) {
    QByteArray bytes = QByteArray(id, 4) + le32(quint32(data.size())) + data;
    if (data.size() % 2) bytes += '\0';
    return bytes;
}

QByteArray list(const char* type, const QByteArray& content) { return chunk("LIST", QByteArray(type, 4) + content); }

// The start of a file as the muxer leaves it while writing: the header list with zero
// totals, and a movie list whose size is still a placeholder. Offsets of the avih
// flags and total: 44 and 48.
QByteArray aviHead() {
    const QByteArray avih = chunk("avih", QByteArray(56, '\0'));
    const QByteArray strh = chunk("strh", QByteArray("vids") + QByteArray(52, '\0'));
    const QByteArray hdrl = list("hdrl", avih + list("strl", strh));
    return QByteArray("RIFF") + le32(0) + QByteArray("AVI ") + hdrl + QByteArray("LIST") + le32(0) + QByteArray("movi");
}

QByteArray frame(char fill, int size) { return chunk("00dc", QByteArray(size, fill)); }

struct Written {
    QTemporaryDir dir;
    QString path;
    explicit Written(const QByteArray& bytes) : path(dir.filePath(QStringLiteral("cut.avi"))) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    QByteArray read() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST(AviSalvage, WholeFramesStayTheCutOneGoesAndTheIndexAndTotalsAreWritten) {
    const QByteArray head = aviHead();
    const QByteArray whole = frame('a', 100) + frame('b', 51);  // the odd one is padded
    const QByteArray cut = frame('c', 400).left(200);
    Written file(head + whole + cut);

    ASSERT_EQ(finishCutAvi(file.path), 2);
    const QByteArray out = file.read();
    ASSERT_EQ(out.size(), head.size() + whole.size() + 8 + 2 * 16);
    EXPECT_EQ(out.mid(head.size(), whole.size()), whole) << "the frames stay as written";
    EXPECT_EQ(le32At(out, head.size() - 8), quint32(whole.size() + 4)) << "the movie list's size";
    const qsizetype index = head.size() + whole.size();
    EXPECT_EQ(out.mid(index, 4), QByteArray("idx1"));
    EXPECT_EQ(le32At(out, index + 4), 32u);
    EXPECT_EQ(out.mid(index + 8, 4), QByteArray("00dc"));
    EXPECT_EQ(le32At(out, index + 8 + 12), 100u) << "first frame's size";
    EXPECT_EQ(le32At(out, index + 24 + 12), 51u) << "second frame's size";
    EXPECT_EQ(le32At(out, 4), quint32(out.size() - 8)) << "RIFF size";
    EXPECT_EQ(le32At(out, 48), 2u) << "total frames in the main header";
    EXPECT_EQ(le32At(out, 44) & 0x10, 0x10u) << "the main header says the file has an index";
}

// Past 1 GiB the muxer writes index chunks and a further RIFF part after the first
// frames; a repair that cut at the first non-frame chunk would throw all that away.
TEST(AviSalvage, AFileWithMoreThanACutAfterItsFramesIsLeftAsItIs) {
    const QByteArray bytes = aviHead() + frame('a', 100) + frame('b', 100) + chunk("ix00", QByteArray(24, 'i')) +
                             chunk("idx1", QByteArray(32, 'x')) + QByteArray("RIFF") + le32(300) + QByteArray("AVIX") +
                             list("movi", frame('c', 100) + frame('d', 100)) + frame('e', 100).left(50);
    Written file(bytes);

    EXPECT_EQ(finishCutAvi(file.path), -1);
    EXPECT_EQ(file.read(), bytes);
}

TEST(AviSalvage, WhatIsNoAviOfTheRecordersShapeIsLeftAlone) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF\0\0\0\0WAVE", 12), aviHead().left(40)}) {
        Written file(bytes);
        EXPECT_EQ(finishCutAvi(file.path), -1) << bytes.toHex().toStdString();
        EXPECT_EQ(file.read(), bytes);
    }
}

}  // namespace
