// Whether a package part's text is well-formed XML with namespaces, checked in one pass over
// its bytes before anything is built from it: the parser that reads the parts is lenient, and
// a part it would take half-read must never be written back altered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::xlsx {

// What is wrong with `xml` (UTF-8, a byte order mark allowed), with the byte it was found at;
// nullopt for a well-formed document. Refused besides what XML itself forbids: a document
// type declaration, which a package part may not carry.
std::optional<std::string> xml_problem(std::string_view xml);

}  // namespace velmora::xlsx
