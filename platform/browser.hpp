// Opening a web address in the system web browser: xdg-open started with an argument vector.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora {

// Something that opens a web address; pages take one so that tests can record the calls.
using UrlOpener = std::function<void(const std::string& url)>;

// Starts argv[0] (searched on PATH) with these arguments, detached: no shell, the outcome is
// ignored and no zombie is left behind (the child is started from a reaped intermediate).
// Returns false only when the intermediate process could not be made.
bool launch_detached(const std::vector<std::string>& argv);

// xdg-open with the address as its one argument.
void open_in_browser(const std::string& url);

}  // namespace velmora
