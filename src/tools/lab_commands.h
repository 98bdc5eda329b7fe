// The lab's commands. Each returns the exit code; 2 means bad arguments (recorded in args.errors).
#pragma once

#include "tools/lab_args.h"
#include "tools/lab_session.h"

namespace lab {

// Reads --level/--seed/--width/--height/--scene/--data-dir into session options; false on a bad value.
bool session_options(Args& args, SessionOptions& out, bool level_required);

int cmd_generate(Args& args);
int cmd_drive(Args& args);
int cmd_solve(Args& args);
int cmd_play(Args& args);

} // namespace lab
