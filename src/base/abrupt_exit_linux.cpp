#include "base/abrupt_exit.h"

#include <signal.h>
#include <unistd.h>

namespace rovendal {

void end_process_as_if_killed() {
  raise(SIGKILL);
  _exit(137);  // the status a kill leaves, should the signal not end the process
}

}  // namespace rovendal
