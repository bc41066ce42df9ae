// Windows files, the mapping of posix/file.cpp: create new is CREATE_NEW,
// overwrite and append open the existing file (or else create it new) and
// lock it before an overwrite cuts it to length 0; append asks for
// FILE_APPEND_DATA and not FILE_WRITE_DATA, so every write lands at the end
// and nothing looks for an end-of-file marker. The lock is LockFileEx on one
// byte far past any data: Windows' locks bind reads and writes, and this one
// binds none. Nobody is denied reading or writing. A folder of typed names is
// its path as typed, and each file is opened by that path and its bare name,
// as the Win32 rules read them. A folder of found names is the full path
// that its directory part names, taken once; each file in it is opened
// literally, in the extended form, so that a name with a last dot or blank,
// or a device's name (aux.zib, nul.zib, con.txt), is that file.
#include "platform/file.hpp"
#include "platform/windows/file_id.hpp"
#include "platform/windows/path.hpp"

#include <windows.h>

namespace {

// Sharing deleting too denies nothing, and lets a failed output be removed
// while it is still open.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FileDispositionInfoEx, which mingw-w64's headers hide behind a version
// test that no _WIN32_WINNT meets.
constexpr auto disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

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

// CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: a link of that name,
// whether its target exists or not, is a name that exists, so nothing is
// created through it. A file that this run creates may be deleted by it,
// so that no other program can keep it from going after a failure: one
// that does not share deleting cannot open it while it is written. Where
// deleting is not granted, the file is created without.
HANDLE create_exclusively(const folder& in, const std::string& name, DWORD access)
{
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE handle = open_in(in, name, access | DELETE, share_all, CREATE_NEW, flags);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED)
        return handle;
    return open_in(in, name, access, share_all, CREATE_NEW, flags);
}

// The existing file, a link to an existing file followed, or else a new one.
// A link whose target is missing is neither: it fails both ways. A name
// that comes or goes in between is looked at once more.
HANDLE open_or_create(const folder& in, const std::string& name, DWORD access, bool& created)
{
    for (int round = 0; round < 2; ++round) {
        HANDLE handle = open_in(in, name, access, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (handle != INVALID_HANDLE_VALUE) {
            created = false;
            return handle;
        }
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            return INVALID_HANDLE_VALUE;
        handle = create_exclusively(in, name, access);
        if (handle != INVALID_HANDLE_VALUE) {
            created = true;
            return handle;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// 0 when another run holds the output; a file system without byte-range
// locks lets it go unlocked.
int lock_output(HANDLE handle)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(lock_offset);
    at.OffsetHigh = static_cast<DWORD>(lock_offset >> 32);
    return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)
        || ::GetLastError() != ERROR_LOCK_VIOLATION;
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

int file_open_output(const folder& in, const std::string& name, open_way way, native_file& file, bool& created)
{
    // LockFileEx wants read or write access to the data: an append handle
    // may read, which leaves its writes at the end.
    const DWORD access = way == open_way::append ? FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE : GENERIC_WRITE;
    created = way == open_way::create_new;
    const HANDLE handle = created ? create_exclusively(in, name, access) : open_or_create(in, name, access, created);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    // A file that another run has locked is left as that run has it.
    if (disk && (!lock_output(handle) || (way == open_way::overwrite && !created && !::SetEndOfFile(handle)))) {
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

// The handle of a file that this run created has the right to delete it.
// The extended disposition takes the name away at once, also while another
// program still has the file open; before Windows 10 the name goes when the
// last handle closes.
int file_remove(const folder&, const std::string&, native_file file)
{
    FILE_DISPOSITION_INFO_EX at_once{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
    if (::SetFileInformationByHandle(handle_of(file), disposition_info_ex, &at_once, sizeof at_once))
        return 1;
    FILE_DISPOSITION_INFO on_close{};
    on_close.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(handle_of(file), FileDispositionInfo, &on_close, sizeof on_close) != 0;
}

// The append handle cannot set the end of its file: the name is opened again
// for writing, and cut only when it still names the same file.
int file_cut(const folder& in, const std::string& name, native_file file, std::uint64_t length)
{
    file_identity id;
    std::uint64_t ignored = 0;
    if (!file_identity_of(file, id, ignored))
        return 0;
    const HANDLE handle = open_in(in, name, GENERIC_WRITE, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    file_identity named;
    std::uint64_t now = 0;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    // A file that someone else has made shorter meanwhile is not made
    // longer; another file in its place is not touched.
    const int cut = file_identity_of(reinterpret_cast<native_file>(handle), named, now)
                 && (!same_file(id, named) || now <= length
                     || (::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle)));
    ::CloseHandle(handle);
    return cut;
}

int file_reopen_output(const folder& in, const std::string& name, const file_identity& id, native_file& file)
{
    HANDLE handle = open_in(in, name, GENERIC_WRITE | DELETE, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        handle = open_in(in, name, GENERIC_WRITE, share_all, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    file_identity opened;
    std::uint64_t length = 0;
    if (!file_identity_of(reinterpret_cast<native_file>(handle), opened, length) || !same_file(opened, id)
        || !lock_output(handle)) {
        ::CloseHandle(handle);
        return 0;
    }
    return take(handle, file);
}

std::size_t drive_prefix_length(const std::string& path)
{
    const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
