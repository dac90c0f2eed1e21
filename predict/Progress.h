// How a long search reports progress: the window's progress dialog and the command line's
// progress bar both implement this. Begin stops what must not run meanwhile (the live
// view's timer) and shows the dialog; Step advances by one unit (never beyond the maximum)
// and lets pending window messages through; End closes the dialog and restores the timer.
#pragma once

namespace predict {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void Begin(int maximum) = 0;
    virtual void Step() = 0;
    virtual void End() = 0;
};

// For callers that want no feedback (tests, scripts).
class NoProgress final : public Progress {
public:
    void Begin(int) override {}
    void Step() override {}
    void End() override {}
};

} // namespace predict
