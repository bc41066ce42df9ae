// Windows files, the mapping of posix/file.cpp: create new is CREATE_NEW,
// overwrite OPEN_ALWAYS and a cut to length 0, append OPEN_ALWAYS with
// FILE_APPEND_DATA only, so every write lands at the end and nothing looks
// for an end-of-file marker. Nobody is denied reading or writing. A folder of
// typed names is its path as typed, and each file is opened by that path and
// its bare name, as the Win32 rules read them. A folder of found names is the
// full path that its directory part names, taken once; each file in it is
// opened literally, in the extended form, so that a name with a last dot or
// blank, or a device's name (aux.zib, nul.zib, con.txt), is that file.
#include "platform/file.hpp"
#include "platform/windows/file_id.hpp"
#include "platform/windows/path.hpp"

#include <windows.h>

namespace {

// Sharing deleting too denies nothing, and lets a failed output be removed
// while it is still open.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(native_file file)
{
    return reinterpret_cast<HANDLE>(file);
}

int take(HANDLE handle, native_file& file)
{
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    file = reinterpret_cast<native_file>(handle);
    return 1;
}

// The 128-bit id where the system gives it; the 64-bit index where it
// refuses (before Windows 8, and on some file systems), the same for every
// file of a volume.
int identity_of_handle(HANDLE handle, file_identity& id)
{
    FILE_ID_INFO info;
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        id = identity_from_id_info(info);
        return 1;
    }
    BY_HANDLE_FILE_INFORMATION old;
    if (!::GetFileInformationByHandle(handle, &old))
        return 0;
    id.volume = old.dwVolumeSerialNumber;
    id.index_low = (static_cast<std::uint64_t>(old.nFileIndexHigh) << 32) | old.nFileIndexLow;
    id.index_high = 0;
    return 1;
}

HANDLE open_in(const folder& in, const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    if (!in.open)
        return INVALID_HANDLE_VALUE;
    const std::wstring path =
        in.names == names_are::found ? literal_path(wide_from_utf8(in.path + name)) : system_path(in.path + name);
    return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

}  // namespace

file_identity identity_from_id_info(const FILE_ID_INFO& info)
{
    file_identity id;
    id.volume = info.VolumeSerialNumber;
    for (int i = 7; i >= 0; --i) {
        id.index_low = (id.index_low << 8) | info.FileId.Identifier[i];
        id.index_high = (id.index_high << 8) | info.FileId.Identifier[8 + i];
    }
    return id;
}

// Nothing is opened: a path that names no directory makes every open in it
// fail, and the search in it find nothing. The directory part of found names
// is read once, by the Win32 rules: "" is the current folder, "C:" drive C:'s
// current folder.
int folder_open(const std::string& directory, names_are names, folder& opened)
{
    opened.names = names;
    opened.handle = no_file;
    opened.path = directory;
    opened.open = true;
    if (names == names_are::typed)
        return 1;
    std::wstring full = full_path(wide_from_utf8(directory.empty() ? "." : directory));
    if (full.empty()) {
        opened.open = false;
        return 0;
    }
    if (full.back() != L'\\')
        full += L'\\';
    opened.path = utf8_from_wide(full);
    return 1;
}

void folder_close(folder& opened)
{
    opened.open = false;
}

int file_open_source(const folder& in, const std::string& name, native_file& file, file_identity& id)
{
    // Without backup semantics a directory does not open at all.
    const HANDLE handle =
        open_in(in, name, GENERIC_READ, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !identity_of_handle(handle, id)) {
        ::CloseHandle(handle);
        return 0;
    }
    return take(handle, file);
}

int file_open_output(const folder& in, const std::string& name, open_way way, native_file& file)
{
    DWORD access = GENERIC_WRITE;
    DWORD disposition = CREATE_NEW;
    switch (way) {
    case open_way::create_new: break;
    // CREATE_ALWAYS would refuse hidden and system files; they are cut below.
    case open_way::overwrite: disposition = OPEN_ALWAYS; break;
    case open_way::append:
        access = FILE_APPEND_DATA | SYNCHRONIZE;
        disposition = OPEN_ALWAYS;
        break;
    }
    const HANDLE handle = open_in(in, name, access, share_all, disposition, FILE_ATTRIBUTE_NORMAL);
    if (handle != INVALID_HANDLE_VALUE && way == open_way::overwrite && !::SetEndOfFile(handle)) {
        ::CloseHandle(handle);
        return 0;
    }
    return take(handle, file);
}

std::ptrdiff_t file_read(native_file file, unsigned char* buffer, std::size_t size)
{
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (::ReadFile(handle_of(file), buffer, wanted, &got, nullptr))
        return got;
    const DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : -1;
}

int file_write(native_file file, const unsigned char* bytes, std::size_t size)
{
    while (size != 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!::WriteFile(handle_of(file), bytes, chunk, &put, nullptr) || put == 0)
            return 0;
        bytes += put;
        size -= put;
    }
    return 1;
}

int file_close(native_file file)
{
    return ::CloseHandle(handle_of(file)) != 0;
}

int file_identity_of(native_file file, file_identity& id, std::uint64_t& length)
{
    LARGE_INTEGER size;
    if (!identity_of_handle(handle_of(file), id) || !::GetFileSizeEx(handle_of(file), &size))
        return 0;
    length = static_cast<std::uint64_t>(size.QuadPart);
    return 1;
}

int name_identity(const folder& in, const std::string& name, file_identity& id)
{
    // No access asked for: the file is only looked at, and shares everything.
    const HANDLE handle = open_in(in, name, 0, share_all, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const int regular = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info)
                     && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && identity_of_handle(handle, id);
    ::CloseHandle(handle);
    return regular;
}

// Asked for only now, so that writing a new output needs no DELETE access,
// which would make every other reader share deleting. The name is marked
// for deletion only when it still names the output; the file goes when the
// last handle closes.
int file_remove(const folder& in, const std::string& name, const file_identity& id)
{
    const HANDLE handle =
        open_in(in, name, DELETE | FILE_READ_ATTRIBUTES, share_all, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    file_identity named;
    std::uint64_t ignored = 0;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const int removed = file_identity_of(reinterpret_cast<native_file>(handle), named, ignored) && same_file(id, named)
                     && ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    ::CloseHandle(handle);
    return removed;
}

// The append handle cannot set the end of its file: the name is opened again
// for writing, and cut only when it still names the same file.
int file_cut(const folder& in, const std::string& name, const file_identity& id, std::uint64_t length)
{
    const HANDLE handle = open_in(in, name, GENERIC_WRITE, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    file_identity named;
    std::uint64_t now = 0;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    // A file that someone else has made shorter meanwhile is not made longer.
    const int cut = file_identity_of(reinterpret_cast<native_file>(handle), named, now) && same_file(id, named)
                 && (now <= length || (::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle)));
    ::CloseHandle(handle);
    return cut;
}

std::size_t drive_prefix_length(const std::string& path)
{
    const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
