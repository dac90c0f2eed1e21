// The two worker threads: getgdgsthread (element download) and Sjthread (upgrade notice).
// Each job runs on its own detached std::thread that owns its buffers; it touches no
// control and no tracking state. It puts its result into a mailbox shared with the window
// and then posts the window a private message, whose handler takes the result.
//
// The window may go away while a job still waits on the network: it holds a
// WorkerReceiverGuard, whose destruction detaches the receiver, after which a finishing
// job posts nothing.
#pragma once

#include "netservice/ElementDownload.h"
#include "netservice/UpgradeNotice.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class QObject;

namespace ui {

// Whom the workers post to. Posting and detaching exclude each other, so a post never
// reaches a receiver that is being destroyed.
class WorkerReceiver {
public:
    explicit WorkerReceiver(QObject* receiver) : receiver_(receiver) {}
    // Any thread. False once detached.
    bool Post(int message, long long wParam = 0);
    // Receiver's thread, before the receiver is destroyed.
    void Detach();

private:
    std::mutex mutex_;
    QObject* receiver_;
};

// A member of the receiving window: detaches when the window is destroyed.
class WorkerReceiverGuard {
public:
    explicit WorkerReceiverGuard(QObject* receiver)
        : receiver_(std::make_shared<WorkerReceiver>(receiver))
    {
    }
    ~WorkerReceiverGuard() { receiver_->Detach(); }
    WorkerReceiverGuard(const WorkerReceiverGuard&) = delete;
    WorkerReceiverGuard& operator=(const WorkerReceiverGuard&) = delete;
    const std::shared_ptr<WorkerReceiver>& Get() const { return receiver_; }

private:
    std::shared_ptr<WorkerReceiver> receiver_;
};

// Results in the order they were put; each posted message stands for one result.
template <class T>
class Mailbox {
public:
    void Put(T value)
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
    }
    std::optional<T> Take()
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::deque<T> items_;
};

using DownloadMailbox = Mailbox<netservice::ElementListResult>;
using NoticeMailbox = Mailbox<netservice::NoticeFetchResult>;

// Element download: posts UM_DOWNLOAD_BUSY, runs the fetch, puts its result and posts
// UM_DOWNLOAD_DONE with the result code as wParam.
class getgdgsthread {
public:
    using Fetch = std::function<netservice::ElementListResult()>;
    static Fetch NetworkFetch(std::string host, uint16_t port, std::string requestLine);
    static void Start(std::shared_ptr<WorkerReceiver> receiver,
                      std::shared_ptr<DownloadMailbox> mailbox, Fetch fetch);
};

// Upgrade notice: runs the fetch; when a reply arrived (code 1) puts it and posts
// UM_NOTICE_RECEIVED. Network failures post nothing, so the next recompute tries again.
class Sjthread {
public:
    using Fetch = std::function<netservice::NoticeFetchResult()>;
    static Fetch NetworkFetch(std::string host, uint16_t port);
    static void Start(std::shared_ptr<WorkerReceiver> receiver,
                      std::shared_ptr<NoticeMailbox> mailbox, Fetch fetch);
};

} // namespace ui
