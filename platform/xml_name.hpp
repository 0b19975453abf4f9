// Qualified XML names taken apart: the parts of a workbook compare element and attribute names
// without the prefix their writer chose ("x:row" is "row").
#pragma once

#include <string_view>

namespace velmora::xlsx {

// The name after its prefix: "x:row" -> "row", "row" -> "row".
inline std::string_view local_name(std::string_view qname) {
  const auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The prefix without its colon: "x:row" -> "x", "row" -> "".
inline std::string_view name_prefix(std::string_view qname) {
  const auto colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

}  // namespace velmora::xlsx
