// The rows of the three lists as the CSV, JSON and calendar outputs give them.
#pragma once

#include "cli/Output.h"
#include "predict/Events.h"
#include "predict/SearchContext.h"
#include "tracking/TrackingState.h"

#include <string>

namespace cli {

Table PassTable(const predict::SearchContext& c, const orbit::Zone& zone,
                const predict::PassList& list);
Table TransitTable(const predict::SearchContext& c, const orbit::Zone& zone,
                   predict::TransitBody body, const predict::TransitList& list);
Table NearbyTable(const orbit::Zone& zone, predict::TransitBody body,
                  const predict::NearbyList& list);


} // namespace cli
