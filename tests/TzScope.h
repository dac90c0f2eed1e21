// Sets the process's host zone for the lifetime of the scope and puts the old one back.
// Applied() tells whether the system knew the zone; a test skips when it did not.
#pragma once

#include "platform/HostClock.h"

#include <cstdlib>
#include <optional>
#include <string>

class TzScope {
public:
    explicit TzScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) old_ = old;
        applied_ = platform::UseHostZone(zone);
    }
    ~TzScope() { platform::UseHostZone(old_ ? old_->c_str() : nullptr); }
    TzScope(const TzScope&) = delete;
    TzScope& operator=(const TzScope&) = delete;

    bool Applied() const { return applied_; }

private:
    std::optional<std::string> old_;
    bool applied_ = false;
};
