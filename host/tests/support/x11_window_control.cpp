// Test helper: does to the host window what a window manager would, which WebDriver cannot.
// usage: talvo_test_x11 close|focus|blur|exists TITLE        (uses $DISPLAY; exit 1 when no such window)
//        talvo_test_x11 drop TITLE PATH...                   drags the files onto the window (XDND)
//        talvo_test_x11 hover TITLE PATH...                  drags the files over the window, then away
//        talvo_test_x11 drop-text TITLE TEXT                 drops a piece of text (no file list)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cctype>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Depth-first search below parent for a viewable window whose WM_NAME equals title; returns 0 when
// there is none. A window with the right name but not viewable is passed over, and its children
// are still searched.
Window find_viewable(Display* display, Window parent, const std::string& title) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A failed XQueryTree counts as no match under this parent.
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
    // Descends into every child until a match is found, so a client window nested inside a
    // window-manager frame is still reached.
    if (found == 0) found = find_viewable(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Builds a format-32 ClientMessage carrying five longs and sends it with an empty event mask,
// which delivers it to the client that created target; the flush sends it at once.
void send_client_message(Display* display, Window target, Atom type, const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

std::string file_uri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// drop needs the window to accept; hover leaves after the first status; drop_anyway drops even
// after a refusal.
enum class Gesture { drop, hover, drop_anyway };

// The source side of XDND: enter, position, then drop (or leave), answering the target's requests for
// the data. `drop_anyway` drops even when the window said it would not take the data.
int drag(Display* display, Window target, const char* type_name, const std::string& data, Gesture gesture) {
  const Atom aware = XInternAtom(display, "XdndAware", False);
  const Atom selection = XInternAtom(display, "XdndSelection", False);
  const Atom offered = XInternAtom(display, type_name, False);
  const Atom enter = XInternAtom(display, "XdndEnter", False);
  const Atom position = XInternAtom(display, "XdndPosition", False);
  const Atom status = XInternAtom(display, "XdndStatus", False);
  const Atom drop_atom = XInternAtom(display, "XdndDrop", False);
  const Atom finished = XInternAtom(display, "XdndFinished", False);
  const Atom leave = XInternAtom(display, "XdndLeave", False);
  const Atom copy = XInternAtom(display, "XdndActionCopy", False);

  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* value = nullptr;
  // XdndAware holds the protocol version the window supports; without it the window takes no drops
  // at all.
  if (XGetWindowProperty(display, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &left, &value) !=
          Success ||
      items == 0) {
    std::fprintf(stderr, "talvo_test_x11: the window does not accept drops\n");
    return 1;
  }
  // The version is capped at 5 and later goes into the top byte of XdndEnter's second long.
  const long version = std::min(5L, static_cast<long>(*reinterpret_cast<unsigned long*>(value)));
  XFree(value);

  // A 1x1 window that is never mapped serves as the source id and as owner of XdndSelection, so
  // the window's requests for the data arrive here as SelectionRequest events.
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, source, CurrentTime);
  const long self = static_cast<long>(source);
  // XdndEnter: the second long carries the version in bits 24 to 31, and bit 0 clear says the
  // types are listed inline; only the one offered type is given.
  send_client_message(display, target, enter, {self, version << 24, static_cast<long>(offered), 0, 0});
  // XdndPosition packs x in the high 16 bits and y in the low 16, here x = 200, y = 200, and asks
  // for the copy action.
  send_client_message(display, target, position, {self, 0, (200L << 16) | 200L, CurrentTime, static_cast<long>(copy)});

  bool dropped = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // With nothing queued, poll waits up to 100 ms on the connection socket, so the 10-second
    // deadline is checked regularly.
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = None;
      // Only the offered type is served; any other target gets property None, which tells the
      // requestor the conversion failed.
      if (request.target == offered) {
        // Format 8 stores the data as plain bytes, replacing whatever the property held.
        XChangeProperty(display, request.requestor, request.property, offered, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
      if (gesture == Gesture::hover) {
        send_client_message(display, target, leave, {self, 0, 0, 0, 0});
        XDestroyWindow(display, source);
        XSync(display, False);
        return 0;
      }
      // Bit 0 of the status's second long is the window's answer to whether it will accept the
      // drop.
      if ((event.xclient.data.l[1] & 1) == 0 && gesture != Gesture::drop_anyway) {
        send_client_message(display, target, leave, {self, 0, 0, 0, 0});
        std::fprintf(stderr, "talvo_test_x11: the window refused the drop\n");
        return 1;
      }
      send_client_message(display, target, drop_atom, {self, 0, CurrentTime, 0, 0});
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
      // XSync makes sure the destroy has been processed before the caller closes the display and
      // exits.
      XDestroyWindow(display, source);
      XSync(display, False);
      return 0;
    }
  }
  std::fprintf(stderr, "talvo_test_x11: the drop did not finish\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  const bool dragging = action == "drop" || action == "hover" || action == "drop-text";
  // drop-text and has-class take exactly one value after the title, so argc must be 4 for them.
  const bool one_more = action == "drop-text" || action == "has-class";
  // Bad usage exits with 2, keeping it apart from exit 1, which means a failed action or a missing
  // window.
  if (argc < 3 || (argc > 3 && !dragging && !one_more) || (one_more && argc != 4)) {
    std::fprintf(stderr,
                 "usage: talvo_test_x11 close|focus|blur|exists TITLE | drop|hover TITLE PATH... | drop-text TITLE TEXT"
                 " | has-class TITLE CLASS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "talvo_test_x11: cannot open display\n");
    return 1;
  }
  const Window window = find_viewable(display, DefaultRootWindow(display), argv[2]);
  if (window == 0) {
    std::fprintf(stderr, "talvo_test_x11: no viewable window titled %s\n", argv[2]);
    XCloseDisplay(display);
    return 1;
  }
  if (dragging) {
    int result = 0;
    if (action == "drop-text") {
      result = drag(display, window, "text/plain", argv[3], Gesture::drop_anyway);
    } else {
      std::string uris;
      // text/uri-list puts one URI per line, each line ending in CRLF.
      for (int i = 3; i < argc; ++i) uris += file_uri(argv[i]) + "\r\n";
      result = drag(display, window, "text/uri-list", uris, action == "drop" ? Gesture::drop : Gesture::hover);
    }
    XCloseDisplay(display);
    return result;
  }
  if (action == "exists") {
    XCloseDisplay(display);
    return 0;
  }
  if (action == "has-class") {
    // Both parts of WM_CLASS, which docks match against a desktop entry's StartupWMClass.
    XClassHint hint{};
    bool same = false;
    // Both parts of WM_CLASS must equal the single CLASS argument; when they differ, both parts
    // are printed to help diagnose the failure.
    if (XGetClassHint(display, window, &hint) != 0) {
      same = hint.res_name != nullptr && hint.res_class != nullptr && std::string(hint.res_name) == argv[3] &&
             std::string(hint.res_class) == argv[3];
      if (!same) std::fprintf(stderr, "talvo_test_x11: WM_CLASS is %s, %s\n", hint.res_name, hint.res_class);
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    XCloseDisplay(display);
    return same ? 0 : 1;
  }
  if (action == "close") {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // A WM_DELETE_WINDOW message through WM_PROTOCOLS asks the client to close itself, as a window
    // manager's close button would, instead of destroying the window.
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  } else if (action == "focus") {
    // RevertToPointerRoot tells the server where focus goes if this window disappears.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  } else if (action == "blur") {
    // Not the root: with the pointer over the window, root focus would still count as the window's.
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
  } else {
    std::fprintf(stderr, "talvo_test_x11: unknown action %s\n", action.c_str());
    XCloseDisplay(display);
    return 2;
  }
  // XSync waits for the server to process the request before success is reported.
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
