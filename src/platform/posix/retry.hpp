// A system call interrupted by a signal before it did anything is made again,
// unless the signal was a stop: then the call's failure stands, and what
// blocked (a pipe, a FIFO, the terminal) holds the stop no longer.
#pragma once

#include "platform/interrupt.hpp"

#include <cerrno>

template <typename Call>
auto retry_on_interrupt(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR && !interrupt_requested())
        result = call();
    return result;
}
