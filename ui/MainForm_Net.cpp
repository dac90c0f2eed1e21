// The window's side of the element download and the upgrade notice: starting the workers
// and carrying out, on the window's thread, what their results decide.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "buildconfig.h"
#include "netservice/ElementDownload.h"
#include "netservice/ElementSets.h"
#include "netservice/UpgradeNotice.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/Settings.h"
#include "ui/MainForm.h"
#include "ui/Messages.h"
#include "ui/SjForm.h"
#include "ui/Workers.h"

namespace ui {

void TMainForm::StartElementDownload()
{
    downloadResult = 0;
    // Disabled at once rather than when the busy message arrives, so that a second click
    // in between cannot start a second download.
    downloadRunning_ = true;
    // Both the flag and the button are restored only in ShowDownloadOutcome.
    Button14->setEnabled(false);
    getgdgsthread::Fetch fetch;
    // Precedence: an env_ hook first, then the public source when no data server is set, and
    // otherwise the data server.
    if (env_.fetchElements) {
        fetch = env_.fetchElements;
    } else if (state.dataHost.empty()) {
        // No data server in this build: each target from the public source.
        netservice::UpdateOptions options;
        options.urlTemplate = env_.elementUrl;
        options.caFile = env_.caFile;
        const orbit::DateTime nowUtc = NowUtc();
        // The init-captures copy the list, folder, options and the time taken now, so the worker
        // never reads the window's state.
        fetch = [list = state.elementList, folder = state.appFolder, options, nowUtc] {
            netservice::ElementListResult r;
            r.code = netservice::download::kOk;
            // publicSource sends the result to ApplyElementUpdates in ShowDownloadOutcome instead
            // of through ApplyElementList.
            r.publicSource = true;
            r.updates = netservice::FetchPublicElements(list, folder, options, nowUtc);
            return r;
        };
    } else {
        fetch = getgdgsthread::NetworkFetch(state.dataHost, env_.dataPort, state.requestLine);
    }
    // The worker leaves its result in downloadMailbox_, and ShowDownloadOutcome takes it out on
    // the window's thread.
    getgdgsthread::Start(receiver_->Get(), downloadMailbox_, std::move(fetch));
}

void TMainForm::ShowDownloadOutcome()
{
    // Cleared before the mailbox is read, so the button comes back even when there is nothing to
    // take.
    downloadRunning_ = false;
    Button14->setEnabled(true);
    std::optional<netservice::ElementListResult> delivered = downloadMailbox_->Take();
    if (!delivered) return; // every result is handled by the message that announced it
    downloadResult = delivered->code;
    if (delivered->publicSource) {
        ApplyElementUpdates(std::move(delivered->updates));
        return;
    }
    bool saveFailed = false;
    std::string problem, kept;
    // Only kOk lines are applied; any other code goes straight to the status text.
    if (downloadResult == netservice::download::kOk) {
        const netservice::ApplyOutcome applied = netservice::ApplyElementList(
            delivered->lines, state.currentTarget,
            [this](const std::vector<std::string>& list, int k) {
                // The lambda loads the chosen record into the window's own state, and
                // TryLoadTarget is passed beside it as a separate function.
                return tracking::LoadTarget(state, list, k);
            },
            state.appFolder / "kjz.dat", &tracking::TryLoadTarget, NowUtc());
        // The applied result can turn a kOk download into a failure, which then skips adopting the
        // list below.
        downloadResult = applied.result;
        problem = applied.problem;
        if (!applied.kept.empty()) {
            std::string names;
            // Names are joined with "、", so A and B give "A、B".
            for (const auto& name : applied.kept) names += (names.empty() ? "" : "、") + name;
            kept = "列表中没有" + names + ",保留原有的轨道参数";
        }
        if (downloadResult == netservice::download::kOk) {
            state.elementList = applied.list;
            // The chooser shows the loaded record; the target index follows it, so that
            // choosing another entry later compares with what is really loaded.
            state.currentTarget = applied.index;
            RefreshTargetNames();
            // saveFailed can become true only on this success path, where applied.saved is read.
            saveFailed = !applied.saved;
        }
    }
    // Today's local day number is passed so that the text can relate elementDate to today.
    const int today = platform::DayNumber(LocalValue(NowUtc()));
    netservice::StatusText status =
        netservice::DownloadOutcomeText(downloadResult, state.elementDate, today, saveFailed);
    // The problem follows after a colon, and the kept-targets note after a semicolon.
    if (!problem.empty()) status.text += ":" + problem;
    if (!kept.empty()) status.text += ";" + kept;
    // On success: date label, transit buttons, settings, tracking objects, then the status, and
    // the recompute is queued last.
    if (downloadResult == netservice::download::kOk) {
        ShowElementDate();
        SpeedButton1->setEnabled(state.transitButtonsEnabled);
        SpeedButton2->setEnabled(state.transitButtonsEnabled);
        tracking::SaveSettings(state);
        RebuildTrackingObjects();
        ShowStatus(status.text, status.colour);
        PostMessage(UM_RECOMPUTE);
        return;
    }
    ShowStatus(status.text, status.colour);
}

void TMainForm::StartNoticeFetch()
{
    // An env_ hook replaces the network fetch from the data server.
    Sjthread::Fetch fetch =
        env_.fetchNotice ? env_.fetchNotice : Sjthread::NetworkFetch(state.dataHost, env_.dataPort);
    Sjthread::Start(receiver_->Get(), noticeMailbox_, std::move(fetch));
}

void TMainForm::NoticeReceivedMessage()
{
    std::optional<netservice::NoticeFetchResult> received = noticeMailbox_->Take();
    if (!received) return;
    // Set only when a result was actually taken from the mailbox.
    noticeFetchResult = 1;
    noticeBuffer = std::move(received->buffer);
    // The upgrade notice is handled before the server block; both read the same noticeBuffer.
    ShowUpgradeNotice();
    ApplyServerBlock();
}

void TMainForm::ShowUpgradeNotice()
{
    // Nothing happens until a notice has been received.
    if (!noticeBuffer) return;
    const std::filesystem::path cacheFile = state.appFolder / "sj.dat";
    const netservice::UpgradeNoticeDecision d = netservice::DecideUpgradeNotice(
        *noticeBuffer, NoticeModulus(), netservice::ReadCachedLatest(cacheFile), state.dataHost);
    // A notice that is not accepted gets no dialog and no cache write.
    if (!d.accepted) return;
    TSjForm& dialog = SjForm();
    // The notice goes onto the shared dialog even when showDialog turns out to be false.
    dialog.SetNotice(d);
    if (d.writeCache)
        platform::WriteFileAtomic(cacheFile, netservice::CacheFileBytes(d)); // failure ignored
    if (!d.showDialog) return;

    // A manual pause here, not a TimerPause: the CloseWindow case returns without restarting the
    // timer, which a TimerPause would undo at the return.
    const bool timerWasActive = Timer1->isActive();
    Timer1->stop();
    dialog.exec();
    switch (netservice::AfterUpgradeDialog(d.forced, dialog.Choice())) {
    case netservice::AfterNoticeDialog::CloseWindow:
        // The cached forced notice stops every later start; this run ends with the window.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    case netservice::AfterNoticeDialog::DeleteCache: {
        std::error_code ec;
        // The error_code overload does not throw when the file is missing or cannot be removed.
        std::filesystem::remove(cacheFile, ec);
        break;
    }
    case netservice::AfterNoticeDialog::KeepCache:
        break;
    }
    if (timerWasActive) Timer1->start();
}

void TMainForm::ApplyServerBlock()
{
    if (!noticeBuffer) return;
    // !downloadRunning_ is passed so that the decision can only ask for a download when none is
    // running.
    const netservice::ServerBlockDecision s = netservice::DecideServerBlock(
        *noticeBuffer, NoticeModulus(), state.dataHost, state.requestLine, state.dataTag,
        state.autoUpdate, !downloadRunning_);
    // Only an accepted and changed block goes on: the new tag is saved before any download starts.
    if (!s.accepted || !s.changed) return;
    state.dataTag = s.newDataTag;
    tracking::SaveSettings(state);
    if (s.startDownload) StartElementDownload();
}

} // namespace ui
