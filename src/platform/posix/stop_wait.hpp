// POSIX only: a wait that a stop always ends (see interrupt.hpp), also one
// that came just before the wait began.
#pragma once

#include <poll.h>

// poll() on one descriptor, for at most `wait_ms` (a negative wait has no
// limit): -1 with errno EINTR once a stop has come.
int poll_unless_stopped(struct pollfd& ready, int wait_ms);
