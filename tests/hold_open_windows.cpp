// A viewer or a tail tool in miniature, for the end-to-end cases under wine,
// where only a Windows program's sharing binds the converter: it tries to
// open NAME for reading until it exists, sharing reading and writing, and
// deleting too with "rwd", and holds it open until its standard input ends.
// It tells on standard output what it did, a line each: "ready" once it
// runs, then "held" or "refused" at its first try that finds the file, and
// "held" should a later try get it after all.
//
// Usage: hold_open NAME rw|rwd
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// A holder that nobody ends goes by itself: a case never waits this long.
constexpr DWORD life_limit_ms = 120000;

// A line as it is, with no CR before its LF.
void tell(const char* what)
{
    const std::string line = std::string(what) + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The test ends the holder by closing its standard input.
DWORD WINAPI end_with_input(void*)
{
    char ignored[64];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &got, nullptr) && got > 0) {
    }
    ::ExitProcess(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "rw") != 0 && std::strcmp(argv[2], "rwd") != 0)) {
        std::fputs("usage: hold_open NAME rw|rwd\n", stderr);
        return 2;
    }
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (std::strcmp(argv[2], "rwd") == 0)
        share |= FILE_SHARE_DELETE;
    if (::CreateThread(nullptr, 0, end_with_input, nullptr, 0, nullptr) == nullptr)
        return 1;
    tell("ready");
    bool refused = false;
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < life_limit_ms; ::Sleep(1)) {
        const HANDLE file =
            ::CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            tell("held");
            ::Sleep(life_limit_ms);
            return 0;
        }
        if (::GetLastError() == ERROR_SHARING_VIOLATION && !refused) {
            tell("refused");
            refused = true;
        }
    }
    return 1;
}
