// Text pieces shared by the page writers.
#pragma once

#include <string>
#include <string_view>

namespace mappages {

// Every non-ASCII character as "&#x" + upper-case hex + ";", so a page survives any
// re-encoding on the way to a phone. Bytes that are not UTF-8 become U+FFFD.
std::string CharRefs(std::string_view utf8);

// Text for inside a double-quoted JavaScript string within a <script> element.
std::string JsStringText(std::string_view text);

struct PathBands;
// The notice's sentence on the element set's age at the crossing, from the error model:
// "轨道参数在此时已3.2天,时刻误差约±5.0秒,中心线误差约±1.4公里,"; past the model the set's
// age and "误差很大" or "已过期"; without an age the general warning.
std::string AgeNoticeText(const PathBands& bands);

// Shortest general decimal text, as the page data and the provider pages hold numbers.
std::string Num(double v);

} // namespace mappages
