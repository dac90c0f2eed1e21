// The searches' parallel work: two threads at most, each with its own propagator.
#pragma once

#include "predict/SearchContext.h"

#include <exception>
#include <thread>

namespace predict {

// Runs work(context, 0) on this thread and work(copy, 1) on a second one, the copy with its
// own propagator and observer (their caches must not be shared between threads). Returns
// when both are done; a failure of either is rethrown then, this thread's first.
template <class Work>
void OnTwoCores(const SearchContext& c, Work&& work)
{
    orbit::SGP4 sgp4Copy = c.sgp4;
    orbit::Observer observerCopy = c.observer;
    const SearchContext copy{sgp4Copy, observerCopy, c.site, c.standardMagnitude, c.targetSize};
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            work(copy, 1);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        work(c, 0);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace predict
