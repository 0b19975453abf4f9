// Detached start of xdg-open by double fork: the grandchild execs, the child exits at once and
// is reaped here, so the browser belongs to init and nothing waits on it.
#include "platform/browser.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {

bool launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(args[0], args.data());
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void open_in_browser(const std::string& url) {
  launch_detached({"xdg-open", url});
}

}  // namespace velmora
