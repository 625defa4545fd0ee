/*
 * Follows the focused window of sway or i3 over the compositor's IPC socket. Start() connects and
 * sends an event subscription and one tree request, then makes the socket non-blocking. Dispatch()
 * gathers incoming bytes in received_, cuts whole messages from them and passes each to Handle(),
 * which parses the JSON and calls the listener. The tree reply tells which window has the focus at
 * the start, the events tell of later changes.
 */
#include "watchers/sway_ipc_watcher.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tolvaren {
namespace {

constexpr std::string_view kMagic = "i3-ipc";
// The magic is followed by two 32-bit fields, payload length and type: 6 + 8 = 14 bytes.
constexpr std::size_t kHeaderSize = kMagic.size() + 8;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kGetTree = 4;
// Set in the type of events but not of replies, so the window event arrives as 0x80000003 and
// cannot be taken for a reply.
constexpr std::uint32_t kEventBit = 0x80000000u;
constexpr std::uint32_t kWindowEvent = kEventBit | 3;
// A message larger than this is a broken peer, not a tree.
constexpr std::uint32_t kMaxPayload = 64u << 20;

using Json = nlohmann::json;

void AddName(ForegroundApp& app, const Json& value) {
  // An X11 window under sway has a null app_id; it is skipped here like an empty string, so names
  // holds only non-empty strings.
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) app.names.push_back(value.get<std::string>());
}

ForegroundApp AppOfContainer(const Json& container) {
  ForegroundApp app;
  if (!container.is_object()) return app;
  if (const auto id = container.find("app_id"); id != container.end()) AddName(app, *id);
  if (const auto properties = container.find("window_properties");
      properties != container.end() && properties->is_object()) {
    if (const auto instance = properties->find("instance"); instance != properties->end()) AddName(app, *instance);
    if (const auto wmClass = properties->find("class"); wmClass != properties->end()) AddName(app, *wmClass);
  }
  return app;
}

// Depth-first search that returns a pointer into the tree passed in. A focused node counts only
// with app_id or window_properties, so a focused workspace is passed over and its children are
// still searched. The depth limit bounds the recursion on deeply nested input.
const Json* FindFocused(const Json& node, int depth = 0) {
  if (!node.is_object() || depth > 200) return nullptr;
  const auto focused = node.find("focused");
  const bool isWindow = node.contains("app_id") || node.contains("window_properties");
  if (focused != node.end() && focused->is_boolean() && focused->get<bool>() && isWindow) return &node;
  for (const char* children : {"nodes", "floating_nodes"}) {
    const auto list = node.find(children);
    if (list == node.end() || !list->is_array()) continue;
    for (const Json& child : *list) {
      if (const Json* found = FindFocused(child, depth + 1)) return found;
    }
  }
  return nullptr;
}

}  // namespace

ForegroundApp FocusedAppOfWindowEvent(std::string_view json) {
  // The false makes bad JSON give a discarded value instead of an exception; such a value is no
  // object, so the next check catches it.
  const Json event = Json::parse(json, nullptr, false);
  if (!event.is_object()) return {};
  const auto change = event.find("change");
  if (change == event.end() || *change != "focus") return {};
  const auto container = event.find("container");
  return container == event.end() ? ForegroundApp{} : AppOfContainer(*container);
}

ForegroundApp FocusedAppOfTree(std::string_view json) {
  const Json tree = Json::parse(json, nullptr, false);
  // The result points into tree, which must live until the names are copied out.
  const Json* focused = FindFocused(tree);
  return focused ? AppOfContainer(*focused) : ForegroundApp{};
}

SwayIpcWatcher::SwayIpcWatcher(std::string socketPath) : socketPath_(std::move(socketPath)) {
  if (socketPath_.empty()) {
    for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
      if (const char* value = std::getenv(name); value && *value) {
        socketPath_ = value;
        break;
      }
    }
  }
}

SwayIpcWatcher::~SwayIpcWatcher() {
  if (socket_ >= 0) ::close(socket_);
}

bool SwayIpcWatcher::Start(ForegroundListener& listener) {
  listener_ = &listener;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path: the copy below takes no terminator, and the zeroed
  // address supplies it.
  if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
  socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  // Subscribing before asking for the tree means a focus change just after the tree was taken
  // still arrives as an event. Both sends run while the socket blocks, so Send() needs no case for
  // a full buffer.
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !Send(kSubscribe, R"(["window"])") || !Send(kGetTree, "")) {
    ::close(socket_);
    socket_ = -1;
    return false;
  }
  // The replies and events are read as they come, by Dispatch().
  ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool SwayIpcWatcher::Send(std::uint32_t type, std::string_view payload) {
  std::string message(kMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message.append(reinterpret_cast<const char*>(&type), sizeof type);
  message.append(payload);
  std::size_t sent = 0;
  while (sent < message.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. One call may take only part of the message, hence the loop.
    const ssize_t n = ::send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

bool SwayIpcWatcher::Dispatch() {
  if (socket_ < 0) return false;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), 0);
    if (n > 0) {
      received_.append(buffer.data(), std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Closed by the compositor, or broken.
    ::close(socket_);
    // With -1, EventDescriptor() offers no descriptor, later calls return false at once and the
    // destructor does not close it again.
    socket_ = -1;
    return false;
  }
  // A read may bring several messages or part of one. With a length of 100, a message needs 114
  // bytes; until they are there, the rest stays in received_ for the next call.
  while (received_.size() >= kHeaderSize) {
    if (std::string_view(received_).substr(0, kMagic.size()) != kMagic) {
      ::close(socket_);
      socket_ = -1;
      return false;
    }
    std::uint32_t length = 0, type = 0;
    std::memcpy(&length, received_.data() + kMagic.size(), sizeof length);
    std::memcpy(&type, received_.data() + kMagic.size() + 4, sizeof type);
    if (length > kMaxPayload) {
      ::close(socket_);
      socket_ = -1;
      return false;
    }
    if (received_.size() < kHeaderSize + length) break;
    // The payload is a view into received_, so the message may be erased only after Handle()
    // returns.
    Handle(type, std::string_view(received_).substr(kHeaderSize, length));
    received_.erase(0, kHeaderSize + length);
  }
  return true;
}

void SwayIpcWatcher::Handle(std::uint32_t type, std::string_view payload) {
  if (!listener_) return;
  // The reply to the subscription has type 2 and matches neither branch, so it is dropped.
  if (type == kWindowEvent) {
    ForegroundApp app = FocusedAppOfWindowEvent(payload);
    if (app.Known()) listener_->ForegroundChanged(app);
  } else if (type == kGetTree) {
    ForegroundApp app = FocusedAppOfTree(payload);
    if (app.Known()) listener_->ForegroundChanged(app);
  }
}

}  // namespace tolvaren
