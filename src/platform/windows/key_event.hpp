// Windows only: what one console key event answers, apart from the wait for
// it (see key.hpp).
#pragma once

#include <windows.h>

// 1 and the code of a key press (a character code, or one of key.hpp's); 0
// for a release, and for a modifier or lock key pressed alone, which the
// read passes over.
int key_event_code(const KEY_EVENT_RECORD& key, int& code);
