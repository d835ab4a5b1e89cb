// Does nothing: linked with the program's core libraries, it shows what loading them costs.
#include "base/sha256.h"

int main(int argc, char**) {
  // Keeps the core library referenced, so its shared libraries stay needed.
  if (argc > 100)
    rovendal::Sha256().hex_digest();
  return 0;
}
