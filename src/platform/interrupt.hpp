// A stop that the user asks for while the program runs: Ctrl+C or
// Ctrl+Break, a closed terminal or console window, a logoff or shutdown,
// kill. It is noticed at the next block, and it wakes a read, a write or a
// key wait that blocks; the run then puts the output in hand back to what it
// was and ends the way the stop would have ended it, printing nothing more.
#pragma once

// Starts watching, before anything is written. A signal that the process
// ignores at its start (under nohup, say) stays ignored.
void interrupt_watch();

// Whether a stop has come.
bool interrupt_requested();

// Ends the process as the stop would have ended it: on POSIX by the same
// signal with its default action, on Windows through the default handler
// (STATUS_CONTROL_C_EXIT). Called once the output is back to what it was.
[[noreturn]] void interrupt_finish();
