/*
 * Builds the About dialog entirely in code, at fixed positions in a 590 by 441 window. A banner, a
 * transit sketch and an icon are painted with QPainter, one more picture comes from
 * charts::MakeAboutPicture, and the texts are plain labels. The web-address label acts as a link:
 * an event filter catches presses on it and passes its text to openUrl, which the constructor
 * points at QDesktopServices::openUrl. That label and the author line's contact note appear only
 * when the build has a web address.
 */
#include "ui/AboutForm.h"

#include "buildconfig.h"
#include "charts/ForecastPicture.h"
#include "platform/Bitmap32.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QUrl>

#include <cstdint>

namespace ui {

namespace {

QImage ToImage(const platform::Bitmap32& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const platform::Color* row = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each pixel keeps the low 24 bits of the bitmap colour as red, green and blue in QRgb
        // order, with alpha forced to opaque.
        for (int x = 0; x < bitmap.Width(); ++x) out[x] = 0xFF000000u | (row[x] & 0x00FFFFFFu);
    }
    return image;
}

// A small station: truss with two pairs of solar wings and the core module.
void DrawStation(QPainter& p, QPointF centre, double scale, const QColor& colour)
{
    // save and restore keep the translation, scale, pen and brush from leaking into later drawing;
    // unscaled, the shape spans 44 by 12, so scale 1.3 gives about 57 by 16 pixels.
    p.save();
    p.translate(centre);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(-12, -1.5, 24, 3)); // truss
    p.drawRect(QRectF(-3, -4, 6, 8));     // core module
    for (int side : {-1, 1}) {
        p.drawRect(QRectF(side > 0 ? 12 : -22, -6, 10, 4));
        p.drawRect(QRectF(side > 0 ? 12 : -22, 2, 10, 4));
    }
    p.restore();
}

QPixmap BannerPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(4, 8, 32));
    sky.setColorAt(0.75, QColor(22, 40, 92));
    sky.setColorAt(1, QColor(70, 60, 90));
    p.fillRect(image.rect(), sky);

    // Fixed pseudo-random stars, the same every time the box opens.
    uint32_t seed = 20221112u;
    // A linear congruential step in unsigned 32-bit arithmetic, wrapping modulo 2^32; stars fall
    // only in the top three quarters, with grey levels 120 to 255.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 160; ++i) {
        const int x = int(next() % uint32_t(width));
        const int y = int(next() % uint32_t(height * 3 / 4));
        const int b = 120 + int(next() % 136u);
        p.setPen(QColor(b, b, b));
        p.drawPoint(x, y);
    }

    // The pass: a dotted arc from the western to the eastern horizon.
    QPainterPath arc;
    arc.moveTo(20, height - 20);
    // The control point lies above the top edge, and the curve peaks at t = 0.5, y = 0.275·height
    // − 10, about 43 px in the 193-px banner.
    arc.quadTo(width / 2.0, -height * 0.45, width - 20, height - 20);
    p.setPen(QPen(QColor(255, 220, 120), 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    // pointAtPercent takes a fraction of the path's length, so the station sits a little past the
    // peak, toward the east.
    DrawStation(p, arc.pointAtPercent(0.62), 1.3, QColor(255, 240, 200));

    // Horizon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 16, 24));
    p.drawRect(0, height - 14, width, 14);

    // If the named font is missing, Qt substitutes another, so the text width may vary.
    QFont title(QStringLiteral("微软雅黑"));
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(235, 240, 255));
    p.drawText(QRect(24, 22, width - 48, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("眺穹"));
    QFont sub(QStringLiteral("微软雅黑"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(190, 205, 240));
    p.drawText(QRect(26, 72, width - 48, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("空间站过境 · 凌日 · 凌月预报"));
    p.end();
    return QPixmap::fromImage(image);
}

// The station crossing the Sun's disc.
QPixmap TransitPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width / 2.0, height / 2.0);
    // For the 90-px picture the disc radius is 37.8 px; the dashed track spans 1.6 radii either
    // side of centre, and the station sits close to it, just right of centre.
    const double r = height * 0.42;
    QRadialGradient sun(centre, r);
    sun.setColorAt(0, QColor(255, 214, 90));
    sun.setColorAt(0.85, QColor(250, 170, 40));
    sun.setColorAt(1, QColor(225, 120, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
    p.drawLine(QPointF(centre.x() - r * 1.6, centre.y() + r * 0.5),
               QPointF(centre.x() + r * 1.6, centre.y() - r * 0.4));
    DrawStation(p, QPointF(centre.x() + r * 0.15, centre.y() + r * 0.06), 0.9, QColor(30, 30, 30));
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap IconPicture(int size)
{
    // ARGB32 filled transparent, so the corners outside the disc stay see-through; the 2-px inset
    // keeps the 2-px outline inside the image.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 60, 160), 2));
    p.setBrush(QColor(210, 225, 255));
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    DrawStation(p, QPointF(size / 2.0, size / 2.0), 0.6, QColor(20, 40, 110));
    p.end();
    return QPixmap::fromImage(image);
}

QLabel* PictureLabel(QWidget* parent, const char* name, int x, int y, int w, int h,
                     const QPixmap& pixmap)
{
    // The label is parented, so the dialog owns and deletes it.
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    l->setPixmap(pixmap);
    return l;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutForm");
    setWindowTitle(QString::fromUtf8("关于"));
    setFixedSize(590, 441);

    // Each label sizes itself to its text after the style is applied; a null style keeps the
    // default look.
    auto label = [this](const char* name, int x, int y, const QString& text, const char* style) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->move(x, y);
        if (style) l->setStyleSheet(style);
        l->adjustSize();
        return l;
    };

    Image1 = PictureLabel(this, "Image1", 0, 0, 590, 193, BannerPicture(590, 193));
    Image2 = PictureLabel(this, "Image2", 8, 200, 194, 90, TransitPicture(194, 90));
    Image3 = PictureLabel(this, "Image3", 200, 200, 96, 90,
                          QPixmap::fromImage(ToImage(charts::MakeAboutPicture())));
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(296, 200, 289, 90);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Image4 = PictureLabel(this, "Image4", 384, 208, 32, 32, IconPicture(32));

    const char* blue = "QLabel { color: blue; }";
    Label1 = label("Label1", 432, 216, QString::fromUtf8("眺穹之空间站追踪"), blue);
    Label2 = label("Label2", 496, 240, QString::fromUtf8("版本 " TQ_VERSION), blue);
    Label9 = label("Label9", 8, 304, QString::fromUtf8("© 眺穹开发者 版权所有"), nullptr);
    Label3 = label("Label3", 208, 304, QString::fromUtf8(TQ_WEB_ADDRESS), blue);
    QFont link = Label3->font();
    link.setUnderline(true);
    Label3->setFont(link);
    // Sized again because the underlined font was set after the first adjustSize.
    Label3->adjustSize();
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    // A build without a web address names none, and points to no web page for contact.
    const bool hasWebAddress = !Label3->text().isEmpty();
    Label3->setVisible(hasWebAddress);
    Label4 =
        label("Label4", 8, 328,
              QString::fromUtf8(hasWebAddress ? "作者: 眺穹开发者    联系方式: 请见网站上的联系页面"
                                              : "作者: 眺穹开发者"),
              nullptr);
    Label6 = label("Label6", 8, 352,
                   QString::fromUtf8("制作缘由: 中国空间站在轨运行, 许多人想亲眼看到它飞过夜空, "
                                     "或拍下它从日月面前掠过的瞬间;"),
                   nullptr);
    Label7 = label(
        "Label7", 72, 376,
        QString::fromUtf8(
            "本软件据此计算过境、凌日和凌月, 并给出附近能看到凌日凌月的地点, 供大家免费使用。"),
        nullptr);

    Button1 = new QPushButton(QString::fromUtf8("确定"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(216, 408, 153, 25);
    // As the default button it is triggered by Enter, closing the dialog through accept.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

void TAboutForm::Label3Click()
{
    // The empty check covers builds without an address, where the label exists but is hidden.
    if (!Label3->text().isEmpty()) openUrl(Label3->text());
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonPress) {
        Label3Click();
        // Returning true consumes the press, so the label does nothing further with it; all other
        // events go on to QDialog's filter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
