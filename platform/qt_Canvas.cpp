/*
 * Draws onto a 32-bit bitmap with Qt for the Canvas interface. Each drawing call normalises its
 * box, returns early on an empty target or box, and builds a short-lived Painter that wraps the
 * bitmap's pixels in a QImage and applies the canvas's pen and brush. When the Painter is
 * destroyed, it ends painting and marks the bitmap painted. Text goes through Qt fonts with the
 * host's Chinese faces as fallbacks and needs a QGuiApplication, which EnsureGuiApplication
 * creates offscreen on first use. Draw copies rows directly without Qt.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "platform/Canvas.h"
#include "platform/Host.h"

namespace platform {
namespace {

QColor ToQColor(Color c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

Qt::PenStyle ToQtPenStyle(PenStyle s)
{
    switch (s) {
    case PenStyle::Solid:
        return Qt::SolidLine;
    case PenStyle::Dash:
        return Qt::DashLine;
    case PenStyle::Dot:
        return Qt::DotLine;
    case PenStyle::DashDot:
        return Qt::DashDotLine;
    case PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case PenStyle::Clear:
        return Qt::NoPen;
    }
    // Reached only for a value outside the enumerators.
    return Qt::SolidLine;
}

// Faces tried after the requested one: the system's Chinese fonts.
const QStringList& FallbackFaces()
{
    // Built once, on first use, and shared by every font made afterwards.
    static const QStringList faces = [] {
        QStringList list;
        for (const char* face : ChineseFontFaces()) list.append(QString::fromUtf8(face));
        return list;
    }();
    return faces;
}

QFont ToQFont(const Font& font)
{
    QFont f;
    // The requested face is tried first, then the fallbacks in the host's order.
    QStringList faces{QString::fromStdString(font.name)};
    faces.append(FallbackFaces());
    f.setFamilies(faces);
    // A size that converts to 0 or fewer pixels still gives a one-pixel font.
    f.setPixelSize(std::max(1, PointsToPixels(font.size)));
    f.setBold(font.bold);
    return f;
}

QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Boxes as the window code gives them (right and bottom excluded), normalised.
struct Box {
    int left, top, right, bottom;
    // Swapped corners are reordered: Box(10, 20, 4, 8) becomes left 4, top 8, right 10, bottom 20,
    // so W() is 6 and H() is 12.
    Box(int l, int t, int r, int b)
        : left(std::min(l, r)), top(std::min(t, b)), right(std::max(l, r)), bottom(std::max(t, b))
    {
    }
    int W() const { return right - left; }
    int H() const { return bottom - top; }
    // A stroked QRect covers its size plus one pixel, hence the -1.
    QRect Stroked() const { return QRect(left, top, W() - 1, H() - 1); }
};

// One painter per call: the bitmap's memory is wrapped, not copied, and every call
// starts from the canvas's current pen, brush and font.
class Painter {
public:
    // The QImage shares the bitmap's pixels at four bytes per pixel, so painting lands in the
    // bitmap itself. The members are declared in build order, since the painter needs the image.
    explicit Painter(Canvas& canvas)
        : bitmap_(canvas.Target()), image_(bitmap_.RawBits(), bitmap_.Width(), bitmap_.Height(),
                                           qsizetype(bitmap_.Width()) * 4, QImage::Format_RGB32),
          painter_(&image_)
    {
        // With antialiasing off, edges and fills touch only whole pixels in exactly the pen's or
        // brush's colour.
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const Pen& pen = canvas.pen;
        QPen qpen(ToQColor(pen.color));
        qpen.setStyle(ToQtPenStyle(pen.style));
        // A zero or negative width is drawn one pixel wide, and it also counts as thin for the cap
        // and join choice below.
        qpen.setWidth(std::max(1, pen.width));
        // A one-pixel pen leaves out a line's last pixel, as the window code expects;
        // wider pens get round ends and joins.
        qpen.setCapStyle(pen.width <= 1 ? Qt::FlatCap : Qt::RoundCap);
        qpen.setJoinStyle(pen.width <= 1 ? Qt::MiterJoin : Qt::RoundJoin);
        painter_.setPen(qpen);
        if (canvas.brush.style == BrushStyle::Clear)
            painter_.setBrush(Qt::NoBrush);
        else
            painter_.setBrush(ToQColor(canvas.brush.color));
    }
    ~Painter()
    {
        // Painting ends before the bitmap is marked, so the mark always follows finished pixels.
        painter_.end();
        bitmap_.MarkPainted();
    }
    QPainter* operator->() { return &painter_; }
    QPainter& operator*() { return painter_; }

private:
    Bitmap32& bitmap_;
    QImage image_;
    QPainter painter_;
};

} // namespace

// For example, 10 points gives (960 + 36) / 72 = 13 pixels, 11 points gives 15, and -11 gives -15.
// Since points × 4/3 never ends in exactly .5, the rounding never meets a true half.
int PointsToPixels(int points)
{
    // points * 96 / 72, halves away from zero.
    long long n = (long long)points * 96;
    return int(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

// An existing application counts only if it is a QGuiApplication, since fonts need one. Otherwise
// the first call creates it, and later calls find it through instance().
bool EnsureGuiApplication()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(app) != nullptr;
    // Lives for the rest of the process; the offscreen platform needs no display.
    static int argc = 3;
    static char arg0[] = "tiaoqiong";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    // A headless run has no session folder; give Qt a private one instead of its warning.
    PrepareHeadlessSession();
    // Qt keeps referring to argc and argv, so they are static, like the application.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app != nullptr;
}

Canvas::Canvas(Bitmap32& target) : target_(target)
{
}

void Canvas::Rectangle(int left, int top, int right, int bottom)
{
    Box box(left, top, right, bottom);
    // An empty box draws nothing; Rectangle(5, 5, 5, 9) has width 0.
    if (target_.Empty() || box.W() <= 0 || box.H() <= 0) return;
    Painter p(*this);
    if (pen.style == PenStyle::Clear) {
        // Without an outline the filled area is one pixel smaller each way.
        if (brush.style == BrushStyle::Solid && box.W() > 1 && box.H() > 1)
            p->fillRect(QRect(box.left, box.top, box.W() - 1, box.H() - 1), ToQColor(brush.color));
        return;
    }
    // With a pen, Qt fills with the brush and strokes the outline. For box (0, 0, 10, 10), Stroked
    // gives a 9×9 QRect whose one-pixel outline covers columns 0 to 9.
    p->drawRect(box.Stroked());
}

void Canvas::FillRect(int left, int top, int right, int bottom)
{
    Box box(left, top, right, bottom);
    // Unlike Rectangle, the fill covers the whole box with right and bottom excluded: (0, 0, 10,
    // 10) fills 100 pixels, where a pen-less Rectangle fills 81.
    if (target_.Empty() || box.W() <= 0 || box.H() <= 0 || brush.style == BrushStyle::Clear) return;
    Painter p(*this);
    p->fillRect(QRect(box.left, box.top, box.W(), box.H()), ToQColor(brush.color));
}

void Canvas::Ellipse(int left, int top, int right, int bottom)
{
    Box box(left, top, right, bottom);
    if (target_.Empty() || box.W() <= 0 || box.H() <= 0) return;
    Painter p(*this);
    p->drawEllipse(box.Stroked());
}

void Canvas::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX,
                 int endY)
{
    Box box(left, top, right, bottom);
    if (target_.Empty() || box.W() <= 0 || box.H() <= 0) return;
    // Box (0, 0, 100, 50) gives centre (50, 25), a = 50 and b = 25.
    double cx = (box.left + box.right) / 2.0;
    double cy = (box.top + box.bottom) / 2.0;
    double a = box.W() / 2.0;
    double b = box.H() / 2.0;
    // Angles of the points where the rays meet the ellipse, in its own parameter,
    // counter-clockwise on the screen (y grows downwards).
    auto angle = [&](int x, int y) {
        return std::atan2(-(y - cy) / b, (x - cx) / a) * 180.0 / std::numbers::pi;
    };
    double start = angle(startX, startY);
    // The span is forced into (0, 360], so the arc runs counter-clockwise from start to end. Equal
    // start and end rays draw the whole ellipse.
    double span = angle(endX, endY) - start;
    while (span <= 0) span += 360.0;
    Painter p(*this);
    // Qt takes angles in sixteenths of a degree: a start of 90° becomes 1440.
    p->drawArc(box.Stroked(), int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void Canvas::MoveTo(int x, int y)
{
    // MoveTo only records the position. LineTo draws from it and then moves it, even on an empty
    // target, so chained LineTo calls form a connected path.
    penPos_ = {x, y};
}

void Canvas::LineTo(int x, int y)
{
    if (!target_.Empty()) {
        Painter p(*this);
        p->drawLine(penPos_.x, penPos_.y, x, y);
    }
    penPos_ = {x, y};
}

namespace {
std::vector<QPoint> ToQPoints(std::span<const Point> points)
{
    std::vector<QPoint> q;
    q.reserve(points.size());
    for (const Point& pt : points) q.emplace_back(pt.x, pt.y);
    return q;
}
} // namespace

void Canvas::Polyline(std::span<const Point> points)
{
    // Fewer than two points draw nothing.
    if (target_.Empty() || points.size() < 2) return;
    const std::vector<QPoint> q = ToQPoints(points);
    Painter p(*this);
    p->drawPolyline(q.data(), int(q.size()));
}

void Canvas::Polygon(std::span<const Point> points)
{
    if (target_.Empty() || points.size() < 2) return;
    const std::vector<QPoint> q = ToQPoints(points);
    Painter p(*this);
    // With odd-even filling, regions a self-crossing outline encloses twice stay unfilled, such as
    // a five-pointed star's centre.
    p->drawPolygon(q.data(), int(q.size()), Qt::OddEvenFill);
}

void Canvas::TextOut(int x, int y, std::string_view utf8)
{
    // Text needs the GUI application; without one nothing is drawn.
    if (target_.Empty() || utf8.empty() || !EnsureGuiApplication()) return;
    QFont qfont = ToQFont(font);
    QString text = ToQString(utf8);
    QFontMetrics metrics(qfont);
    Painter p(*this);
    // A solid brush first paints the text's background box, as wide as the text's advance and as
    // tall as the font's line height.
    if (brush.style == BrushStyle::Solid)
        p->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                    ToQColor(brush.color));
    p->setFont(qfont);
    // Text is drawn in the font's colour, replacing the canvas pen for this call.
    p->setPen(ToQColor(font.color));
    // y is the top of the text, so the baseline sits ascent pixels lower.
    p->drawText(QPoint(x, y + metrics.ascent()), text);
}

int Canvas::TextWidth(std::string_view utf8)
{
    if (utf8.empty() || !EnsureGuiApplication()) return 0;
    return QFontMetrics(ToQFont(font)).horizontalAdvance(ToQString(utf8));
}

// The height depends only on the font, not on the text.
int Canvas::TextHeight(std::string_view)
{
    if (!EnsureGuiApplication()) return 0;
    return QFontMetrics(ToQFont(font)).height();
}

void Canvas::Draw(int x, int y, const Bitmap32& source)
{
    // Plain copy: both sides are opaque 0x00RRGGBB, so no painter is needed.
    int x0 = std::max(0, x), x1 = std::min(target_.Width(), x + source.Width());
    int y0 = std::max(0, y), y1 = std::min(target_.Height(), y + source.Height());
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row)
        std::memcpy(target_.ScanLine(row) + x0, source.ScanLine(row - y) + (x0 - x),
                    size_t(x1 - x0) * sizeof(Color));
}

void Canvas::StretchDraw(int left, int top, int right, int bottom, const Bitmap32& source)
{
    Box box(left, top, right, bottom);
    if (target_.Empty() || source.Empty() || box.W() <= 0 || box.H() <= 0) return;
    // The source is wrapped, not copied, and scaled into the box. Smooth transforms are off in the
    // painter, so enlarging repeats pixels.
    QImage image(source.RawBits(), source.Width(), source.Height(), qsizetype(source.Width()) * 4,
                 QImage::Format_RGB32);
    Painter p(*this);
    p->drawImage(QRect(box.left, box.top, box.W(), box.H()), image);
}

} // namespace platform
