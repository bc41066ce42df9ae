// The key read on the Windows console. "CONIN$" is the keyboard even when
// standard input is redirected. The wait is for a key or a stop, whichever
// comes first.
#include "platform/key.hpp"
#include "platform/interrupt.hpp"
#include "platform/windows/key_event.hpp"
#include "platform/windows/stop_event.hpp"

#include <windows.h>

namespace {

HANDLE console_input = INVALID_HANDLE_VALUE;

bool is_lone_modifier(WORD key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
    }
}

// The digit of a key labelled 1 to 4, on the top row or the number pad; 0
// for any other key. The layout does not count (the Czech one gives a plus
// and three letters with a caron there without Shift), and neither does
// Shift; with Alt or Ctrl held it is another key, as before.
int digit_of(const KEY_EVENT_RECORD& key)
{
    const DWORD alt_or_ctrl = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
    if (key.dwControlKeyState & alt_or_ctrl)
        return 0;
    const WORD virtual_key = key.wVirtualKeyCode;
    if (virtual_key >= '1' && virtual_key <= '4')
        return virtual_key;
    if (virtual_key >= VK_NUMPAD1 && virtual_key <= VK_NUMPAD4)
        return '1' + (virtual_key - VK_NUMPAD1);
    return 0;
}

int character_of(const KEY_EVENT_RECORD& key)
{
    const DWORD alt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
    const DWORD ctrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
    const auto character = static_cast<unsigned char>(key.uChar.AsciiChar);
    // Alt with a key is no character, as the old console read had it and as
    // on a terminal; AltGr (Alt and Ctrl together) types characters.
    const bool alt_only = (key.dwControlKeyState & alt) && !(key.dwControlKeyState & ctrl);
    if (character != 0 && !alt_only)
        return character;
    return (key.dwControlKeyState & ENHANCED_KEY) ? key_extended : key_without_character;
}

}  // namespace

int key_event_code(const KEY_EVENT_RECORD& key, int& code)
{
    if (!key.bKeyDown || is_lone_modifier(key.wVirtualKeyCode))
        return 0;
    const int digit = digit_of(key);
    code = digit != 0 ? digit : character_of(key);
    return 1;
}

int read_console_key()
{
    if (console_input == INVALID_HANDLE_VALUE)
        console_input = ::CreateFileA("CONIN$",
                                      GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr,
                                      OPEN_EXISTING,
                                      0,
                                      nullptr);
    DWORD saved_mode = 0;
    if (console_input == INVALID_HANDLE_VALUE || !::GetConsoleMode(console_input, &saved_mode))
        return key_no_console;
    // With input processing off, Ctrl+C is the key 3 and interrupts nothing.
    ::SetConsoleMode(console_input, 0);
    int result = key_no_console;
    // The stop comes first, so that it wins over keys typed ahead.
    const HANDLE awaited[] = {stop_event(), console_input};
    for (;;) {
        if (::WaitForMultipleObjects(2, awaited, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        INPUT_RECORD event;
        DWORD count = 0;
        if (!::ReadConsoleInputA(console_input, &event, 1, &count))
            break;
        if (count == 1 && event.EventType == KEY_EVENT && key_event_code(event.Event.KeyEvent, result))
            break;
    }
    ::SetConsoleMode(console_input, saved_mode);
    return interrupt_requested() ? key_interrupted : result;
}
