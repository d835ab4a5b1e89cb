#pragma once

#include <istream>
#include <ostream>

#include "shell/app_context.h"

namespace rovendal::shell {

// The test harness of `rovendal-installer --ipc-stdio`, built only in test builds: the dispatcher
// without a window, so tests and the page's browser tests call the real commands.
//
// Each input line is one call, {"id":N,"cmd":"name","args":{...}} ("args" may be left out). Each
// output line is one answer, {"id":N,"ok":value} or {"id":N,"err":value}, or one event,
// {"event":"name","payload":value}, in the order the commands produced them. A line that is not a
// call answers {"id":null,"err":"..."} (the id when it could be read). At the end of the input it
// waits for the commands in flight and answers 0. A command that asks the application to exit ends
// the process with that code once no critical section runs.
int run_ipc_stdio(AppContext& app, std::istream& in, std::ostream& out);

}  // namespace rovendal::shell
