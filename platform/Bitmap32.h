// A 32-bit picture in plain memory: width × height pixels 0x00RRGGBB, rows top to bottom.
// Qt-free so the JPEG codec and the pixel loops of the charts can use it without a GUI.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using Color = uint32_t; // 0x00RRGGBB

constexpr Color Rgb(int r, int g, int b)
{
    return (Color(r & 0xFF) << 16) | (Color(g & 0xFF) << 8) | Color(b & 0xFF);
}
constexpr int RedOf(Color c)
{
    return int((c >> 16) & 0xFF);
}
constexpr int GreenOf(Color c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int BlueOf(Color c)
{
    return int(c & 0xFF);
}

class Bitmap32 {
public:
    Bitmap32() = default;
    // All pixels 0 (black). Negative sizes count as 0.
    Bitmap32(int width, int height) { SetSize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Discards the content; all pixels become 0.
    void SetSize(int width, int height)
    {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        if (width_ == 0 || height_ == 0) width_ = height_ = 0;
        pixels_.assign(size_t(width_) * size_t(height_), 0u);
        paintedTopBytes_ = false;
    }

    // Row y (0 = top). The pointer stays valid until SetSize; after drawing on a canvas,
    // ask for it again, since the canvas may leave the fourth byte set until then.
    Color* ScanLine(int y)
    {
        ClearTopBytes();
        return pixels_.data() + size_t(y) * size_t(width_);
    }
    const Color* ScanLine(int y) const
    {
        ClearTopBytes();
        return pixels_.data() + size_t(y) * size_t(width_);
    }

    Color Pixel(int x, int y) const { return ScanLine(y)[x]; }
    void SetPixel(int x, int y, Color c) { ScanLine(y)[x] = c & 0xFFFFFFu; }
    void Fill(Color c)
    {
        std::fill(pixels_.begin(), pixels_.end(), c & 0xFFFFFFu);
        paintedTopBytes_ = false;
    }

    // For the canvas: raw memory that a painter writes into. The painter writes 0xFF into
    // the fourth byte of every pixel it touches; MarkPainted makes the next row access
    // clear those bytes again so callers always see 0x00RRGGBB.
    uint8_t* RawBits() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
    const uint8_t* RawBits() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
    void MarkPainted() { paintedTopBytes_ = true; }

private:
    void ClearTopBytes() const
    {
        if (!paintedTopBytes_) return;
        for (Color& p : pixels_) p &= 0xFFFFFFu;
        paintedTopBytes_ = false;
    }

    int width_ = 0;
    int height_ = 0;
    mutable std::vector<Color> pixels_;
    mutable bool paintedTopBytes_ = false;
};

} // namespace platform
