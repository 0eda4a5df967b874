#pragma once
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace talvo {

// The paths the save dialog returned in this run: download_file writes nowhere else, so a page
// cannot pick its own destination. Each answer of the dialog allows one download to that path.
// Thread-safe.
class SaveTargets {
 public:
  void grant(std::string path);

  // Uses up one grant of exactly this path; false when there is none.
  bool take(std::string_view path);

 private:
  std::mutex mutex_;
  std::map<std::string, unsigned, std::less<>> grants_;
};

}  // namespace talvo
