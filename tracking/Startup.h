// The start-up steps that need no window: element file, first target, cached notice gate,
// data files, settings and time zone. The window shows the message and ends the process.
#pragma once

#include "tracking/TrackingState.h"

#include <string>

namespace tracking {

enum class StartupOutcome {
    Ready,
    FileMissing,        // kjz.dat unreadable, or one of the five data files missing
    ElementsUnreadable, // first record of kjz.dat incomplete or not convertible
    MustUpgrade,        // the cached notice's gate is at least programVersion
};

struct CachedNotice {
    int latestVersion = 0;
    int gate = 0;
    std::string text;
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::Ready;
    std::string message;     // exact text to show; empty when Ready or MustUpgrade
    std::string missingFile; // which data file was missing, for FileMissing
    CachedNotice notice;     // from sj.dat, for the upgrade dialog
};

std::string FileMissingMessage();
std::string ElementsUnreadableMessage();
inline constexpr const char* kLoadTargetFailedMessage =
    "加载数据失败,请点 手动刷新 按钮后再试,如不能解决请联系作者";

// sj.dat: line 1 latest version, line 2 gate, line 3 text; any failure leaves the gate 0.
CachedNotice ReadCachedNotice(const std::filesystem::path& file);

// Runs the element file, first target, notice gate and data-file checks in their order,
// then reads set.dat and the time zone into the state. The tracking objects are not built.
// checkDataFiles = false skips the five data-file checks (the command-line program needs
// only the element file).
StartupResult LoadStartupState(TrackingState& state, bool checkDataFiles = true);

} // namespace tracking
