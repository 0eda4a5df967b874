// Test helper: does to the host window what a window manager would, which WebDriver cannot.
// usage: talvo_test_x11 close|focus|blur|exists TITLE   (uses $DISPLAY; exit 1 when no such window)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

Window find_viewable(Display* display, Window parent, const std::string& title) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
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
    if (found == 0) found = find_viewable(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: talvo_test_x11 close|focus|blur|exists TITLE\n");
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
  const std::string action = argv[1];
  if (action == "exists") {
    XCloseDisplay(display);
    return 0;
  }
  if (action == "close") {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  } else if (action == "focus") {
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  } else if (action == "blur") {
    // Not the root: with the pointer over the window, root focus would still count as the window's.
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
  } else {
    std::fprintf(stderr, "talvo_test_x11: unknown action %s\n", action.c_str());
    XCloseDisplay(display);
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
