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

// A search's hold on the progress: begun when made, ended however the search is left (an
// exception included), so the window's dialog never stays up and its timer always resumes.
class ProgressScope {
public:
    ProgressScope(Progress& progress, int maximum) : progress_(progress), maximum_(maximum)
    {
        progress_.Begin(maximum);
    }
    ~ProgressScope() { progress_.End(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // Steps on until `units` are done, never beyond the maximum.
    void AdvanceTo(long units)
    {
        while (done_ < maximum_ && done_ < units) {
            ++done_;
            progress_.Step();
        }
    }

private:
    Progress& progress_;
    int maximum_;
    int done_ = 0;
};

// For callers that want no feedback (tests, scripts).
class NoProgress final : public Progress {
public:
    void Begin(int) override {}
    void Step() override {}
    void End() override {}
};

} // namespace predict
