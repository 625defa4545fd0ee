// window_map_wait: starts a program and prints the milliseconds until the X
// server maps a top-level window of a given title, and the program's process
// id; the program is left running, its output going to standard error.
//
//   window_map_wait TITLE TIMEOUT_MS PROGRAM [ARGS...]
//
// It watches the root window's structure events, so it learns of the map as
// it happens. A loop that polls with a new xwininfo every few milliseconds
// takes a share of the processor from the program it times, and more from a
// program that starts longer; this takes none until the event arrives.
// Prints "-1 PID" when no such window came in time. Exit status 2 when there
// is no display or the program could not be started.
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window's title as Qt sets it: _NET_WM_NAME in UTF-8, else WM_NAME.
std::string Title(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmName, xcb_atom_t utf8) {
  const std::pair<xcb_atom_t, xcb_atom_t> properties[] = {{netWmName, utf8}, {XCB_ATOM_WM_NAME, XCB_ATOM_STRING}};
  for (const auto& [property, type] : properties) {
    if (property == XCB_ATOM_NONE) continue;
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (reply && xcb_get_property_value_length(reply.get()) > 0)
      return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: window_map_wait TITLE TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string title = argv[1];
  const auto timeout = std::chrono::milliseconds(std::atol(argv[2]));

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "window_map_wait: no X display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Checked, so that the watch is in place before the program starts.
  if (const Reply<xcb_generic_error_t> error(
          xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
      error) {
    std::fprintf(stderr, "window_map_wait: cannot watch the root window\n");
    return 2;
  }
  const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    close(xcb_get_file_descriptor(connection));
    // The program writes to this one's standard error, so that a caller
    // reading the answer from standard output does not wait for it to end.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[3], argv + 3);
    std::fprintf(stderr, "window_map_wait: cannot start %s: %s\n", argv[3], std::strerror(errno));
    _exit(127);
  }

  long elapsedMs = -1;
  pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
  while (elapsedMs < 0) {
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
      if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
      const Clock::time_point mapped = Clock::now();
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (Title(connection, map->window, netWmName, utf8) == title) {
        elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(mapped - start).count());
        break;
      }
    }
    if (elapsedMs >= 0) break;
    if (xcb_connection_has_error(connection)) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;  // it ended without the window
    const auto left = timeout - (Clock::now() - start);
    if (left <= Clock::duration::zero()) break;
    poll(&watch, 1, static_cast<int>(std::min<long>(50, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1)));
  }
  std::printf("%ld %d\n", elapsedMs, static_cast<int>(child));
  xcb_disconnect(connection);
  return 0;
}
