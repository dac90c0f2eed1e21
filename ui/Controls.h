// Controls placed as the designer placed them: at a fixed position and size, under their
// designer name (object name).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace ui {

// A label at (x, y), sized to its text.
inline QLabel* PlaceLabel(QWidget* parent, const char* name, int x, int y, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A push button with the given box; Enter stays with a dialog's default button.
inline QPushButton* PlaceButton(QWidget* parent, const char* name, int x, int y, int w, int h,
                                const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

} // namespace ui
