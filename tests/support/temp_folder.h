#pragma once

#include <string>
#include <string_view>

namespace rovendal::test_support {

// A new, empty host folder under the system's temporary folder, removed with everything inside
// when the object goes.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "rovendal-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes a host file at `relative` below the folder (its parent folder must exist).
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::string path_;
};

}  // namespace rovendal::test_support
