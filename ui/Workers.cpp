/*
 * Runs each fetch on a detached std::thread. The job puts its result into a shared mailbox before
 * posting the message that announces it. Posting goes through WorkerReceiver, whose mutex orders
 * posts against Detach. If a thread cannot be started, the download still reports a failure, but
 * the notice fetch reports nothing.
 */
#include "ui/Workers.h"

#include "ui/Messages.h"

#include <system_error>
#include <thread>

namespace ui {

bool WorkerReceiver::Post(int message, long long wParam)
{
    // The lock is held through the post, so Detach waits for any post in progress before the
    // receiver can be destroyed.
    std::lock_guard lock(mutex_);
    if (!receiver_) return false;
    PostMessageTo(receiver_, message, wParam);
    return true;
}

void WorkerReceiver::Detach()
{
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

getgdgsthread::Fetch getgdgsthread::NetworkFetch(std::string host, uint16_t port,
                                                 std::string requestLine)
{
    // The lambda captures by value, so the thread owns its own host and request line.
    return [host = std::move(host), port, requestLine = std::move(requestLine)] {
        return netservice::FetchElementList(host, port, requestLine);
    };
}

void getgdgsthread::Start(std::shared_ptr<WorkerReceiver> receiver,
                          std::shared_ptr<DownloadMailbox> mailbox, Fetch fetch)
{
    // The job holds shared_ptrs, so the receiver and mailbox outlive the window; after Detach,
    // Post just returns false.
    auto job = [receiver, mailbox, fetch = std::move(fetch)] {
        receiver->Post(UM_DOWNLOAD_BUSY);
        netservice::ElementListResult result;
        try {
            result = fetch();
        } catch (...) {
            // Nothing may escape a detached thread; the window reports a failed exchange.
            result = netservice::ElementListResult{netservice::download::kSocketFailed, {}};
        }
        // The code is read before the result is moved into the mailbox.
        const int code = result.code;
        // The result is put before the message is posted, so the handler finds the result when the
        // message arrives.
        mailbox->Put(std::move(result));
        receiver->Post(UM_DOWNLOAD_DONE, code);
    };
    try {
        // The std::thread constructor throws std::system_error when no thread can be started.
        std::thread(std::move(job)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: reported as an exchange that failed before it began.
        mailbox->Put(netservice::ElementListResult{netservice::download::kSocketFailed, {}});
        receiver->Post(UM_DOWNLOAD_DONE, netservice::download::kSocketFailed);
    }
}

Sjthread::Fetch Sjthread::NetworkFetch(std::string host, uint16_t port)
{
    return [host = std::move(host), port] { return netservice::FetchNotice(host, port); };
}

void Sjthread::Start(std::shared_ptr<WorkerReceiver> receiver,
                     std::shared_ptr<NoticeMailbox> mailbox, Fetch fetch)
{
    auto job = [receiver = std::move(receiver), mailbox = std::move(mailbox),
                fetch = std::move(fetch)] {
        netservice::NoticeFetchResult result;
        try {
            result = fetch();
        } catch (...) {
            return; // as a network failure: silent, the next recompute tries again
        }
        // Any code other than 1 is dropped without a result or a message.
        if (result.code != 1) return;
        mailbox->Put(std::move(result));
        receiver->Post(UM_NOTICE_RECEIVED);
    };
    try {
        std::thread(std::move(job)).detach();
    } catch (const std::system_error&) {
        // Silent like a network failure; the next recompute tries again.
    }
}

} // namespace ui
