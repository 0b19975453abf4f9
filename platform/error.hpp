// The root of the program's own exceptions: a step that cannot be done, with a message a person
// can read. Which layer throws what, and who turns it into a text, is in docs/architecture.md.
#pragma once

#include <stdexcept>

namespace velmora {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora
