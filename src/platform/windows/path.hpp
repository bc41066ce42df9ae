// Windows only: every path goes to the wide calls, converted from the UTF-8
// that names are inside. A path that the user typed keeps the Win32 reading:
// a device name is the device, a last dot or blank falls away. One whose full
// form, the current directory counted, reaches MAX_PATH goes in the extended
// form (\\?\ and the full path), which has no such limit and which the
// system takes literally; a shorter one goes as typed.
#pragma once

#include "platform/windows/unicode.hpp"

#include <string>
#include <windows.h>

// The full path that the Win32 rules make of `path`, the current directory
// (of its drive, for "C:") counted; "" when they make none.
inline std::wstring full_path(const std::wstring& path)
{
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD written = needed == 0 ? 0 : ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return {};
    full.resize(written);
    return full;
}

// The extended form of a full path: \\?\ before it, \\?\UNC\ for a share's.
// A device path (\\.\) becomes one too, and one already extended stays.
inline std::wstring literal_path(const std::wstring& full)
{
    if (full.rfind(L"\\\\?\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return L"\\\\?\\" + full.substr(4);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

inline std::wstring system_path(const std::string& path)
{
    std::wstring wide = wide_from_utf8(path);
    std::wstring full = full_path(wide);
    if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return wide;
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    return literal_path(full);
}
