/*
 * Follows the active window of an X11 desktop through property-change events. Start() connects,
 * selects events on the root window and reads the present state. Dispatch() then drains the
 * events: a new active window goes through ReadActiveWindow(), which moves the event selection to
 * it, and a changed class goes straight to ReportActiveClass(). That method calls the listener
 * only when the names differ from reported_.
 */
#include "watchers/x11_watcher.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace tolvaren {
namespace {

// xcb allocates replies and events with malloc and leaves it to the caller to free them.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Longest WM_CLASS read, in 32-bit units.
constexpr std::uint32_t kMaxClassUnits = 256;

}  // namespace

ForegroundApp AppOfWmClass(std::string_view value) {
  ForegroundApp app;
  while (!value.empty()) {
    const std::size_t end = value.find('\0');
    // When no zero is left, end is npos and substr takes the whole rest; the loop then stops after
    // this part.
    const std::string_view part = value.substr(0, end);
    if (!part.empty()) app.names.emplace_back(part);
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
  // The class names the application, as a desktop file's StartupWMClass does;
  // the instance may name only one of its windows ("Navigator"), so the class
  // is the name shown and offered for a new rule.
  if (app.names.size() >= 2) std::swap(app.names[0], app.names[1]);
  return app;
}

X11Watcher::X11Watcher(std::string display) : display_(std::move(display)) {}

X11Watcher::~X11Watcher() {
  if (connection_) xcb_disconnect(connection_);
}

bool X11Watcher::Start(ForegroundListener& listener) {
  listener_ = &listener;
  int screenNumber = 0;
  // xcb_connect returns an object even when it fails, and that too needs xcb_disconnect. Since
  // connection_ is set before the first return, the destructor takes care of it.
  connection_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection_)) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return false;
  root_ = screens.data->root;

  constexpr std::string_view name = "_NET_ACTIVE_WINDOW";
  // The 0 for only_if_exists creates the atom if no window manager has done so yet, so one that
  // starts later can still be noticed.
  Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  if (!atom) return false;
  activeAtom_ = atom->atom;
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Events are selected before the first read: a change between the two then sends an event, while
  // the other order could lose it.
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
  ReadActiveWindow();
  xcb_flush(connection_);
  return !xcb_connection_has_error(connection_);
}

int X11Watcher::EventDescriptor() const { return connection_ ? xcb_get_file_descriptor(connection_) : -1; }

bool X11Watcher::Dispatch() {
  if (!connection_ || xcb_connection_has_error(connection_)) return false;
  // Waiting for a reply inside the loop can queue further events without leaving anything to read
  // on the descriptor, so the loop polls until the queue is empty.
  while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
    Reply<xcb_generic_event_t> event(raw);
    // The top bit marks events sent by another client; masking it accepts both kinds. Errors of
    // unchecked requests come with type 0 and are skipped here too.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
    if (change->window == root_ && change->atom == activeAtom_) ReadActiveWindow();
    else if (change->window == activeWindow_ && change->atom == XCB_ATOM_WM_CLASS) ReportActiveClass();
  }
  xcb_flush(connection_);
  return !xcb_connection_has_error(connection_);
}

void X11Watcher::ReadActiveWindow() {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // Stays 0, meaning no active window, when the property is missing or has another format.
  std::uint32_t window = 0;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
    window = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  if (window == activeWindow_) return;
  // The old window's class no longer matters; the new one's may be set later.
  if (activeWindow_ != 0) {
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    // The old window may already be destroyed; the error then reaches Dispatch(), which ignores
    // it.
    xcb_change_window_attributes(connection_, activeWindow_, XCB_CW_EVENT_MASK, &none);
  }
  activeWindow_ = window;
  if (window != 0) {
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
  }
  // The class is read only after its events are selected, so one set in between is not missed.
  ReportActiveClass();
}

void X11Watcher::ReportActiveClass() {
  ForegroundApp app;
  if (activeWindow_ != 0) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, activeWindow_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxClassUnits),
        nullptr));
    if (reply && reply->format == 8) {
      app = AppOfWmClass(std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                          std::size_t(xcb_get_property_value_length(reply.get()))));
    }
  }
  // A window without a class (or none active) is an application nothing is known of.
  if (app == reported_) return;
  reported_ = app;
  if (listener_) listener_->ForegroundChanged(app);
}

}  // namespace tolvaren
