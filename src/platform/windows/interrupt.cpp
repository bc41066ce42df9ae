// The stop on Windows. (A first form: the console's default handler ends the
// process; the run's own handling comes next.)
#include "platform/interrupt.hpp"

#include <windows.h>

void interrupt_watch() {}

bool interrupt_requested()
{
    return false;
}

void interrupt_finish()
{
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}
