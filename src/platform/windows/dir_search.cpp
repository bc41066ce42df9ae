// The platform's own wildcard search: names, letter case and order are
// Windows', including "." and "..". Folders of found names are full paths
// (see file.cpp).
#include "platform/dir_search.hpp"
#include "platform/windows/path.hpp"

#include <windows.h>

std::vector<std::string> find_entries(const folder& in, const std::string& pattern)
{
    std::vector<std::string> names;
    if (!in.open)
        return names;
    WIN32_FIND_DATAW found;
    // A name without wildcards is first looked for as it stands, so that a
    // file aux.zib or nul.zib is found, not the device of its stem; the name
    // comes back as the folder spells it.
    HANDLE position = INVALID_HANDLE_VALUE;
    if (in.names == names_are::found && pattern.find_first_of("*?") == std::string::npos)
        position = ::FindFirstFileW(literal_path(wide_from_utf8(in.path + pattern)).c_str(), &found);
    if (position != INVALID_HANDLE_VALUE) {
        names.push_back(utf8_from_wide(found.cFileName));
        ::FindClose(position);
        return names;
    }
    position = ::FindFirstFileW(system_path(in.path + pattern).c_str(), &found);
    if (position == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(utf8_from_wide(found.cFileName));
    while (::FindNextFileW(position, &found));
    ::FindClose(position);
    return names;
}
