#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Files.h"
#include "platform/Jpeg.h"

namespace {

// 64 × 48 in 16 × 16 blocks of flat colour: block-aligned flat areas survive JPEG almost
// unchanged, so the round trip can be checked pixel by pixel.
platform::Bitmap32 Blocks()
{
    const platform::Color colours[] = {platform::Rgb(255, 0, 0), platform::Rgb(0, 160, 0),
                                       platform::Rgb(0, 0, 255), platform::Rgb(255, 255, 255),
                                       platform::Rgb(0, 0, 0),   platform::Rgb(200, 180, 40)};
    platform::Bitmap32 b(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) b.SetPixel(x, y, colours[(x / 16 + y / 16) % 6]);
    return b;
}

int ChannelDifference(platform::Color a, platform::Color b)
{
    return std::max({std::abs(platform::RedOf(a) - platform::RedOf(b)),
                     std::abs(platform::GreenOf(a) - platform::GreenOf(b)),
                     std::abs(platform::BlueOf(a) - platform::BlueOf(b))});
}

} // namespace

TEST(Jpeg, RoundTripKeepsSizeAndColours)
{
    TempDir dir;
    platform::Bitmap32 original = Blocks();
    std::string error;
    ASSERT_TRUE(platform::EncodeJpeg(original, dir.Path() / "p.jpg", &error)) << error;
    std::optional<platform::Bitmap32> decoded = platform::DecodeJpeg(dir.Path() / "p.jpg", &error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->Width(), 64);
    ASSERT_EQ(decoded->Height(), 48);
    // Quality 75 with 4:2:0 chroma: block centres away from colour edges come back within
    // a few levels; 2·8 pixel margins keep the chroma blur of neighbouring blocks out.
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 4; ++bx)
            for (int y = by * 16 + 5; y < by * 16 + 11; ++y)
                for (int x = bx * 16 + 5; x < bx * 16 + 11; ++x)
                    ASSERT_LE(ChannelDifference(decoded->Pixel(x, y), original.Pixel(x, y)), 12)
                        << x << "," << y;
    // The fourth byte is always 0.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(decoded->Pixel(x, y) >> 24, 0u);
}

TEST(Jpeg, BrokenInputIsReportedNeverCrashes)
{
    TempDir dir;
    std::string good = platform::EncodeJpegBytes(Blocks()).value();
    std::string hugeHeader = good;
    // Claim 65535 × 65535 pixels in the frame header (SOF0: FF C0, length, precision, h, w).
    size_t sof = hugeHeader.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (size_t i = sof + 5; i < sof + 9; ++i) hugeHeader[i] = '\xFF';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not a JPEG", "GIF89a this is something else"},
        {"cut after the header", good.substr(0, good.size() / 3)},
        {"cut just before the end", good.substr(0, good.size() - 2)},
        {"huge declared size", hugeHeader},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::DecodeJpeg(dir.Write("bad.jpg", c.bytes), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(platform::DecodeJpeg(dir.Path() / "missing.jpg", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Jpeg, FailedSaveReportsAndLeavesNoFile)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(platform::EncodeJpeg(platform::Bitmap32(), dir.Path() / "empty.jpg", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "empty.jpg"));
    error.clear();
    EXPECT_FALSE(platform::EncodeJpeg(Blocks(), dir.Path() / "no" / "such" / "folder.jpg", &error));
    EXPECT_FALSE(error.empty());
}
