// The console: the process's standard output, the one place every message
// goes. Lines end in CR LF and are flushed when complete. After a failed
// write every later message is dropped and the run goes on.
#pragma once

#include <string_view>

// Adds text to the line being built; nothing is written yet.
void console_text(std::string_view text);

// Ends the line being built with CR LF and writes it out.
void console_end_line();

// A whole line of one or more pieces: their text, CR LF, written out at once.
template <typename... Pieces>
void console_line(std::string_view first, Pieces... rest)
{
    console_text(first);
    (console_text(rest), ...);
    console_end_line();
}
