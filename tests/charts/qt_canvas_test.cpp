#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Canvas.h"

// Qt's font database leaves fontconfig's caches allocated at exit; not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using platform::Rgb;

const platform::Color kWhite = Rgb(255, 255, 255);
const platform::Color kBlack = Rgb(0, 0, 0);
const platform::Color kRed = Rgb(255, 0, 0);
const platform::Color kOlive = Rgb(160, 160, 0);

platform::Bitmap32 WhiteBitmap(int w, int h)
{
    platform::Bitmap32 b(w, h);
    b.Fill(kWhite);
    return b;
}

std::set<platform::Color> Colours(const platform::Bitmap32& b)
{
    std::set<platform::Color> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) s.insert(b.Pixel(x, y));
    return s;
}

} // namespace

TEST(Canvas, RectangleCoversItsBoxWithoutRightAndBottomEdges)
{
    platform::Bitmap32 b = WhiteBitmap(12, 10);
    platform::Canvas c(b);
    c.brush.color = kRed;
    c.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(b.Pixel(2, 2), kBlack);
    EXPECT_EQ(b.Pixel(7, 5), kBlack);
    EXPECT_EQ(b.Pixel(4, 3), kRed);
    EXPECT_EQ(b.Pixel(8, 5), kWhite);
    EXPECT_EQ(b.Pixel(7, 6), kWhite);
    EXPECT_EQ(b.Pixel(1, 1), kWhite);

    // Clearing a whole bitmap the way the charts do: a box one pixel beyond every edge.
    c.pen.color = kBlack;
    c.brush.color = kBlack;
    c.Rectangle(-1, -1, b.Width() + 1, b.Height() + 1);
    EXPECT_EQ(Colours(b), std::set<platform::Color>{kBlack});
}

TEST(Canvas, ShapesAreNotAntiAliasedAndPaintedPixelsReadAsZeroTopByte)
{
    platform::Bitmap32 b = WhiteBitmap(40, 40);
    platform::Canvas c(b);
    c.pen.color = kOlive;
    c.brush.color = kRed;
    c.Ellipse(5, 5, 31, 31);
    c.pen.width = 3;
    c.MoveTo(2, 38);
    c.LineTo(37, 20);
    const platform::Point triangle[] = {{0, 0}, {20, 0}, {0, 15}};
    c.pen.width = 1;
    c.pen.color = kBlack;
    c.brush.color = kBlack;
    c.Polygon(triangle);
    // Only the colours asked for: no blended edge pixels.
    EXPECT_EQ(Colours(b), (std::set<platform::Color>{kWhite, kBlack, kRed, kOlive}));
    EXPECT_EQ(b.Pixel(18, 18), kRed);
    // The night shading of the map tests a mask pixel against 0, so black must be 0.
    EXPECT_EQ(b.Pixel(3, 3), 0u);
    EXPECT_EQ(b.ScanLine(3)[3], 0u);
}

TEST(Canvas, LinesLeaveOutTheirLastPixel)
{
    platform::Bitmap32 b = WhiteBitmap(10, 4);
    platform::Canvas c(b);
    c.MoveTo(1, 1);
    c.LineTo(6, 1);
    for (int x = 1; x < 6; ++x) EXPECT_EQ(b.Pixel(x, 1), kBlack) << x;
    EXPECT_EQ(b.Pixel(6, 1), kWhite);
    EXPECT_EQ(c.PenPos(), (platform::Point{6, 1}));
}

TEST(Canvas, ArcRunsCounterClockwiseFromStartToEnd)
{
    // Half circles as the Moon symbol draws them: from the bottom point to the top point
    // counter-clockwise is the right half; from the top to the bottom, the left half.
    const int x = 20, y = 20, r = 10;
    struct Case {
        platform::Point from, to;
        bool right;
    } cases[] = {{{x, y + r}, {x, y - r}, true}, {{x, y - r}, {x, y + r}, false}};
    for (const Case& k : cases) {
        platform::Bitmap32 b = WhiteBitmap(41, 41);
        platform::Canvas c(b);
        c.brush.style = platform::BrushStyle::Clear;
        c.Arc(x - r, y - r, x + r, y + r, k.from.x, k.from.y, k.to.x, k.to.y);
        int left = 0, right = 0;
        for (int py = 0; py < 41; ++py)
            for (int px = 0; px < 41; ++px)
                if (b.Pixel(px, py) == kBlack) {
                    if (px < x - 1)
                        ++left;
                    else if (px > x + 1)
                        ++right;
                }
        EXPECT_GT(k.right ? right : left, 10);
        EXPECT_EQ(k.right ? left : right, 0);
    }
}

TEST(Canvas, DrawCopiesClippedAndStretchDrawScalesByNearestPixel)
{
    platform::Bitmap32 src(2, 2);
    src.SetPixel(0, 0, kRed);
    src.SetPixel(1, 0, kBlack);
    src.SetPixel(0, 1, kOlive);
    src.SetPixel(1, 1, kWhite);
    platform::Bitmap32 b = WhiteBitmap(6, 6);
    platform::Canvas c(b);
    c.Draw(-1, -1, src); // only the source's bottom-right pixel lands, at (0, 0)
    EXPECT_EQ(b.Pixel(0, 0), kWhite);
    c.Draw(5, 5, src);
    EXPECT_EQ(b.Pixel(5, 5), kRed);
    c.StretchDraw(0, 0, 4, 4, src);
    EXPECT_EQ(b.Pixel(1, 1), kRed);
    EXPECT_EQ(b.Pixel(2, 1), kBlack);
    EXPECT_EQ(b.Pixel(1, 3), kOlive);
    EXPECT_EQ(b.Pixel(3, 3), kWhite);
    EXPECT_EQ(b.Pixel(4, 4), kWhite); // outside the target box
}

TEST(Canvas, ChineseTextIsMeasuredAndDrawnInTheFontColour)
{
    EXPECT_EQ(platform::PointsToPixels(9), 12);
    EXPECT_EQ(platform::PointsToPixels(10), 13);
    EXPECT_EQ(platform::PointsToPixels(12), 16);
    EXPECT_EQ(platform::PointsToPixels(16), 21);

    platform::Bitmap32 b = WhiteBitmap(120, 40);
    platform::Canvas c(b);
    c.font.name = "微软雅黑"; // not installed here: the CJK fallback must take over
    c.font.size = 12;
    c.font.color = Rgb(0, 0, 255);
    int w = c.TextWidth("猎户座");
    int h = c.TextHeight("猎户座");
    // Three full-width characters of a 16-pixel font.
    EXPECT_GE(w, 3 * 14);
    EXPECT_LE(w, 3 * 18);
    EXPECT_GE(h, 16);
    EXPECT_LE(h, 24);
    c.font.size = 24;
    EXPECT_GT(c.TextWidth("猎户座"), w);
    c.font.size = 12;

    c.brush.style = platform::BrushStyle::Clear;
    c.TextOut(10, 5, "猎户座");
    int ink = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            platform::Color p = b.Pixel(x, y);
            if (p == kWhite) continue;
            bool inBox = x >= 10 && x < 10 + w && y >= 5 && y < 5 + h;
            (inBox ? ink : outside) += 1;
            EXPECT_GE(platform::BlueOf(p), platform::RedOf(p)); // blue ink on white
        }
    EXPECT_GT(ink, 40); // CJK glyphs, not empty boxes of a missing font
    EXPECT_EQ(outside, 0);

    // With a solid brush the text box is filled with the brush colour first.
    c.brush.style = platform::BrushStyle::Solid;
    c.brush.color = kRed;
    c.TextOut(10, 5, "东");
    EXPECT_EQ(b.Pixel(10, 5), kRed);
}
