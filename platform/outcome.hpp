// What came of a step that can fail outside the numerics (a file, a folder, a lock): how bad it
// is, the user's text and the system's own reason. Callers decide on the severity; only the
// window turns it into a colour.
#pragma once

#include <string>
#include <utility>

namespace velmora {

enum class Severity {
  ok,       // done as asked
  warning,  // done, with something the user should know
  error,    // not done
};

struct Outcome {
  Outcome() = default;
  Outcome(Severity severity_in, std::string text_in, std::string reason_in = {})
      : severity(severity_in), text(std::move(text_in)), reason(std::move(reason_in)) {}

  Severity severity = Severity::ok;
  std::string text;    // the user's words, as the status line shows them
  std::string reason;  // the system's words ("No space left on device"), for messages and logs

  bool failed() const { return severity == Severity::error; }
  // Equal when the user is told the same.
  bool operator==(const Outcome& other) const {
    return severity == other.severity && text == other.text;
  }
};

}  // namespace velmora
