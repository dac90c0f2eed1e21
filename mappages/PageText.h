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

// Shortest general decimal text, as the page data and the provider pages hold numbers.
std::string Num(double v);

} // namespace mappages
