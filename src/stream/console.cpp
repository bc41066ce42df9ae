/*
 * Builds each console line in one buffer and writes it whole when it ends; after a failed write,
 * every later line is dropped.
 */
#include "stream/console.hpp"

#include "platform/console.hpp"
#include "platform/interrupt.hpp"
#include "stream/line_end.hpp"

#include <string>

namespace {

std::string pending_line;
bool console_lost = false;

}  // namespace

void console_text(std::string_view text)
{
    pending_line += text;
}

void console_end_line()
{
    pending_line += line_end;
    // After a stop nothing more is said.
    if (!console_lost && !interrupt_requested() && !console_write(pending_line.data(), pending_line.size()))
        console_lost = true;
    // Cleared even when nothing was written, so a dropped line never carries into the next one.
    pending_line.clear();
}
