#pragma once

#include "base/result.h"
#include "platform/win_path.h"

namespace rovendal::platform {

enum class KnownFolder {
  local_app_data,     // C:\Users\<user>\AppData\Local
  roaming_app_data,   // C:\Users\<user>\AppData\Roaming
  program_data,       // C:\ProgramData
  desktop,            // C:\Users\<user>\Desktop
  documents,          // C:\Users\<user>\Documents
  profile,            // C:\Users\<user>
  program_files,      // C:\Program Files
  program_files_x86,  // C:\Program Files (x86)
  temp,               // the temporary folder
  windows,            // C:\Windows
  system,             // C:\Windows\System32
};

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  virtual Result<WinPath> get(KnownFolder folder) = 0;
};

}  // namespace rovendal::platform
