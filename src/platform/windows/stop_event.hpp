// Windows only: the stop as a waitable event, for the waits that must wake
// when it comes (see interrupt.hpp). Set once a stop has come, never reset.
#pragma once

#include <windows.h>

HANDLE stop_event();
