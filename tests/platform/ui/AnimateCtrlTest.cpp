// The wait windows' animation control over clips of a language folder on
// disk: what a clip would cost to play is judged from its blocks before a
// frame is decoded, and one beyond the bound is treated as a missing clip.

#include "platform/GifMeasure.h"
#include "platform/ResourceSet.h"
#include "platform/ui/CAnimateCtrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray Word(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

// A GIF of a width x height screen and as many frames of that size, each
// coded as a single pixel: a tiny file, however large the picture it names.
QByteArray Clip(int width, int height, int frames)
{
    // Screen, a global table of two colours, looping for ever.
    QByteArray gif = "GIF89a" + Word(width) + Word(height) + QByteArray("\x80\x00\x00", 3) +
                     QByteArray("\x00\x00\x00\xff\xff\xff", 6) +
                     QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        gif += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8); // 100 ms a frame
        gif += QByteArray("\x2c") + Word(0) + Word(0) + Word(width) + Word(height) + QByteArray(1, '\0');
        gif += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    return gif + QByteArray("\x3b");
}

class AnimateCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("animations")));
        m_previousRoot = ResourceSet::SetCurrentRoot(m_root.path() + QLatin1Char('/'));
    }
    void TearDown() override { ResourceSet::SetCurrentRoot(m_previousRoot); }

    QString ClipPath(unsigned int id) const
    {
        return m_root.filePath(QStringLiteral("animations/%1.gif").arg(id));
    }
    void Write(unsigned int id, const QByteArray& bytes) const
    {
        QFile file(ClipPath(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir m_root;
    QString m_previousRoot;
};

TEST_F(AnimateCtrlTest, AClipIsMeasuredFromItsBlocksWithoutDecodingAFrame)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool gif;
        qint64 frames;
        qint64 pixels;
    };
    const QByteArray tall = Clip(48, 65328, 32);
    const Case cases[] = {
        {"the tall clip", tall, true, 32, 32LL * 48 * 65328},
        {"a small clip", Clip(48, 48, 12), true, 12, 12 * 48 * 48},
        {"cut inside its third frame", tall.left(Clip(48, 65328, 2).size() + 19), true, 3, 3LL * 48 * 65328},
        {"no frames", Clip(48, 48, 0), true, 0, 0},
        {"an image of another kind", QByteArray("\x89PNG\r\n\x1a\n0000000000", 18), false, 0, 0},
        {"a header alone", QByteArray("GIF89a"), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifMeasure measure;
        EXPECT_EQ(MeasureGif(c.bytes, measure), c.gif);
        EXPECT_EQ(measure.frames, c.frames);
        EXPECT_EQ(measure.pixels, c.pixels);
    }
    // A frame reaching past the screen paints the screen grown to hold it.
    QByteArray wide = Clip(10, 10, 1);
    wide.replace(wide.indexOf('\x2c') + 5, 2, Word(30));
    GifMeasure measure;
    ASSERT_TRUE(MeasureGif(wide, measure));
    EXPECT_EQ(measure.pixels, 30 * 10);
}

TEST_F(AnimateCtrlTest, AClipCostingMoreThanTheBoundIsRefusedAsAMissingOneIs)
{
    // 48 x 65,328 pixels in 32 frames: a hundred million pixels to paint
    // from a file of a few hundred bytes.
    Write(1, Clip(48, 65328, 32));
    Write(2, Clip(48, 48, 12));
    // A single frame of the tall screen stays within the bound.
    Write(3, Clip(48, 65328, 1));
    ASSERT_LT(QFileInfo(ClipPath(1)).size(), 1024);
    QLabel label;
    CAnimateCtrl animation;
    animation.Attach(&label);

    EXPECT_FALSE(animation.Open(1));
    EXPECT_FALSE(animation.IsOpen());
    EXPECT_EQ(label.movie(), nullptr) << "nothing was handed to a decoder";
    EXPECT_FALSE(animation.Play());
    EXPECT_FALSE(animation.Open(9)) << "a missing clip is refused the same way";
    EXPECT_EQ(label.movie(), nullptr);

    for (unsigned int id : {2u, 3u}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(animation.Open(id));
        ASSERT_NE(label.movie(), nullptr);
        EXPECT_TRUE(label.movie()->isValid());
        EXPECT_TRUE(animation.Play());
        EXPECT_TRUE(animation.IsPlaying());
        animation.Close();
    }
}

TEST_F(AnimateCtrlTest, AClipThatIsAPipeIsRefusedWithoutWaitingForAWriter)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(ClipPath(4)).constData(), 0600), 0);
    QLabel label;
    CAnimateCtrl animation;
    animation.Attach(&label);
    EXPECT_FALSE(animation.Open(4));
    EXPECT_EQ(label.movie(), nullptr);
}

} // namespace
