/*
 * Builds the launcher-entry signal for a desktop id: an object path made from the id, an
 * application URI, and the count with "count-visible" true only when the count is above 0.
 */
#include "attention/launcher_entry.hpp"


namespace talvo::attention {
namespace {

// "com.TALVO.mobile" -> "/com/TALVO/mobile/LauncherEntry": object path elements are [A-Za-z0-9_].
std::string object_path_for(std::string_view desktop_id) {
  std::string path = "/";
  for (char c : desktop_id) {
    if (c == '.') {
      path += '/';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      path += c;
    } else {
      // Any other byte becomes one underscore, including each byte of a multibyte UTF-8 character,
      // so "my-app" gives "/my_app/LauncherEntry".
      path += '_';
    }
  }
  return path + "/LauncherEntry";
}

}  // namespace

LauncherUpdate LauncherEntry::update_for(std::string_view desktop_id, std::int64_t count) {
  return LauncherUpdate{object_path_for(desktop_id),
                        "application://" + std::string(desktop_id) + ".desktop",
                        {{"count", count}, {"count-visible", count > 0}}};
}

}  // namespace talvo::attention
