// Drawing on a Bitmap32 with the vocabulary of the window code: a pen, a brush and a
// font set as state, then shapes and text at integer pixel coordinates. Shapes are
// drawn without anti-aliasing, boxes exclude their right and bottom edges, arcs run
// counter-clockwise. Implemented over QPainter (qt_Canvas.cpp).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/Bitmap32.h"

namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class BrushStyle { Solid, Clear };

struct Pen {
    Color color = 0x000000;
    int width = 1;
    PenStyle style = PenStyle::Solid;
};

struct Brush {
    Color color = 0xFFFFFF;
    BrushStyle style = BrushStyle::Solid;
};

// Face names as the window code asks for them ("微软雅黑", "宋体"); a face that is not
// installed falls back to the CJK font of the system. Size in points at 96 dpi.
struct Font {
    std::string name = "宋体";
    int size = 9;
    Color color = 0x000000;
    bool bold = false;
};

// Text drawing needs Qt's font database, which exists only once a QGuiApplication does.
// A GUI program has one already; for the command-line program and tests this creates one
// on the offscreen platform the first time text is measured or drawn. Returns false when
// a non-GUI Qt application object is already there (then text is skipped).
bool EnsureGuiApplication();

class Canvas {
public:
    // The bitmap must outlive the canvas and keep its size while the canvas is used.
    explicit Canvas(Bitmap32& target);

    Pen pen;
    Brush brush;
    Font font;

    Bitmap32& Target() { return target_; }
    int Width() const { return target_.Width(); }
    int Height() const { return target_.Height(); }

    // Outline with the pen, inside with the brush; covers left..right-1, top..bottom-1.
    void Rectangle(int left, int top, int right, int bottom);
    // Brush only, no outline; covers left..right-1, top..bottom-1.
    void FillRect(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Arc of the ellipse in the box, counter-clockwise from where the ray from the centre
    // to (startX, startY) meets it to where the ray to (endX, endY) does; equal rays give
    // the whole ellipse.
    void Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    Point PenPos() const { return penPos_; }
    void Polyline(std::span<const Point> points);
    // Filled with the brush (even-odd rule), outlined with the pen, closed automatically.
    void Polygon(std::span<const Point> points);

    // Top-left corner at (x, y). With a solid brush the text box is filled with the brush
    // colour first; with a clear brush the background shows through.
    void TextOut(int x, int y, std::string_view utf8);
    int TextWidth(std::string_view utf8);
    int TextHeight(std::string_view utf8);

    // Copies the source at (x, y), clipped to this bitmap.
    void Draw(int x, int y, const Bitmap32& source);
    // Scales the source into left..right-1, top..bottom-1 (nearest pixel).
    void StretchDraw(int left, int top, int right, int bottom, const Bitmap32& source);

private:
    Bitmap32& target_;
    Point penPos_;
};

// Font size in points at 96 dpi, as pixels, halves rounded away from zero so that the
// chart texts keep the sizes they were laid out with.
int PointsToPixels(int points);

} // namespace platform
