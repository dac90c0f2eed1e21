// The main window's private messages. Posting queues a MessageEvent to the window,
// delivered later on its thread; sending calls the window's handler at once.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace ui {

inline constexpr int UM_RECOMPUTE = 1024;
inline constexpr int UM_DOWNLOAD_DONE = 1025;
inline constexpr int UM_DOWNLOAD_BUSY = 1026;
inline constexpr int UM_AUTO_UPDATE = 1027;
inline constexpr int UM_NOTICE_RECEIVED = 1029;
inline constexpr int UM_ROW_SELECTED = 1030;

// One Qt event type carries every private message; the message number rides inside.
inline QEvent::Type MessageEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    MessageEvent(int message, long long wParam)
        : QEvent(MessageEventType()), message_(message), wParam_(wParam)
    {
    }
    int message() const { return message_; }
    long long wParam() const { return wParam_; }

private:
    int message_;
    long long wParam_;
};

// Safe from any thread: Qt takes ownership of the event and delivers it on the receiver's
// thread. Workers post only to the main window, which lives until the process ends.
inline void PostMessageTo(QObject* receiver, int message, long long wParam = 0)
{
    if (receiver) QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam));
}

} // namespace ui
