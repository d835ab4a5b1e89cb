/*
 * Maps each KnownFolder to an environment variable and, for some folders, a subfolder name, then
 * reads that variable from the Environment given at construction and joins the subfolder onto its
 * value. The Environment is held by reference, so it must outlive this object. Each get reads the
 * variable again, so a later set or unset on the Environment changes the answer.
 */
#include "platform/environment_known_folders.h"

#include <string>

namespace rovendal::platform {

namespace {

struct FolderSource {
  const char* variable;
  const char* below;  // a subfolder of the variable's folder, or nullptr
};

FolderSource source_of(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::local_app_data:
      return {"LOCALAPPDATA", nullptr};
    case KnownFolder::roaming_app_data:
      return {"APPDATA", nullptr};
    case KnownFolder::program_data:
      return {"ProgramData", nullptr};
    case KnownFolder::desktop:
      return {"USERPROFILE", "Desktop"};
    case KnownFolder::documents:
      return {"USERPROFILE", "Documents"};
    case KnownFolder::profile:
      return {"USERPROFILE", nullptr};
    case KnownFolder::program_files:
      return {"ProgramFiles", nullptr};
    case KnownFolder::program_files_x86:
      return {"ProgramFiles(x86)", nullptr};
    case KnownFolder::temp:
      return {"TEMP", nullptr};
    case KnownFolder::windows:
      return {"SystemRoot", nullptr};
    case KnownFolder::system:
      return {"SystemRoot", "System32"};
  }
  return {"", nullptr};
}

class EnvironmentKnownFolders final : public KnownFolders {
 public:
  explicit EnvironmentKnownFolders(Environment& environment) : environment_(environment) {}

  Result<WinPath> get(KnownFolder folder) override {
    const FolderSource source = source_of(folder);
    const std::optional<std::string> value = environment_.get(source.variable);
    // An empty value counts the same as an unset one: both make the folder unknown, with a
    // not_found error naming the variable, for example "(TEMP)".
    if (!value || value->empty()) {
      return Error(std::string("The known folder is not set (") + source.variable + ")",
                   ErrorKind::not_found);
    }
    WinPath path(*value);
    // Only desktop, documents and system add a name below the variable's folder; a USERPROFILE of
    // "C:\Users\a" gives "C:\Users\a\Desktop" for desktop.
    if (source.below != nullptr)
      path = path.join(source.below);
    return path;
  }

 private:
  Environment& environment_;
};

}  // namespace

std::unique_ptr<KnownFolders> make_environment_known_folders(Environment& environment) {
  return std::make_unique<EnvironmentKnownFolders>(environment);
}

}  // namespace rovendal::platform
