// Files as the converter sees them. Sources and outputs are opened by bare
// name in a folder: a directory part that the user typed, opened once, in
// which either slash separates directories. A name that the directory search
// delivered, and an output name made from one, is used byte for byte and
// names exactly that file; a name that the user typed keeps the system's
// usual reading. Sources are read whole and never created; outputs are
// opened in one of three ways. Open files deny nobody reading or writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// A file descriptor on POSIX, a HANDLE on Windows; -1 is "none" on both.
using native_file = std::intptr_t;
constexpr native_file no_file = -1;

enum class open_way {
    create_new,  // fails if anything at all exists at the path
    overwrite,   // creates, or cuts an existing file to length 0
    append,      // creates, or keeps the content; every write lands at the end
};

// Which file a path or an open file is, across links and spellings. Some
// file systems (ReFS) number their files with 128 bits.
struct file_identity {
    std::uint64_t volume = 0;
    std::uint64_t index_low = 0;
    std::uint64_t index_high = 0;
};

inline bool same_file(const file_identity& a, const file_identity& b)
{
    return a.volume == b.volume && a.index_low == b.index_low && a.index_high == b.index_high;
}

// An order of identities, for sorting and searching them.
inline bool identity_before(const file_identity& a, const file_identity& b)
{
    if (a.volume != b.volume)
        return a.volume < b.volume;
    return a.index_high != b.index_high ? a.index_high < b.index_high : a.index_low < b.index_low;
}

// How the names opened in a folder are read.
enum class names_are {
    found,  // delivered by the directory search, or made from such a name: taken literally
    typed,  // as the user typed them: on Windows "nul" is the device, a last dot or blank falls away
};

// A directory that files are opened in. POSIX holds it open, so that paths
// longer than the system takes at once still work; Windows keeps its path.
// It closes when it goes away.
struct folder {
    native_file handle = no_file;
    // As typed, with its separator at the end; "" is the current directory.
    // Windows keeps a folder of found names as the full path that it names.
    std::string path;
    bool open = false;
    names_are names = names_are::typed;

    folder() = default;
    folder(folder&& other) noexcept;
    folder& operator=(folder&& other) noexcept;
    folder(const folder&) = delete;
    folder& operator=(const folder&) = delete;
    ~folder();
};

// 1 when `directory` (as typed; "" for the current one) names a directory
// that opens. A folder that was open is closed first.
int folder_open(const std::string& directory, names_are names, folder& opened);
void folder_close(folder& opened);

inline folder::folder(folder&& other) noexcept
    : handle(other.handle), path(std::move(other.path)), open(other.open), names(other.names)
{
    other.handle = no_file;
    other.open = false;
}

inline folder& folder::operator=(folder&& other) noexcept
{
    if (this != &other) {
        folder_close(*this);
        handle = other.handle;
        path = std::move(other.path);
        open = other.open;
        names = other.names;
        other.handle = no_file;
        other.open = false;
    }
    return *this;
}

inline folder::~folder()
{
    folder_close(*this);
}

// 1, the file and its identity when `name` is a regular file that opens for
// reading. Directories, FIFOs and devices are refused, and the open never
// blocks.
int file_open_source(const folder& in, const std::string& name, native_file& file, file_identity& id);

// 1 and the file when `name` opens for writing only, in the given way, as
// this run's alone: a regular file is locked before any byte of it changes
// (an overwrite cuts it to length 0 only then), and a second run that wants
// it meanwhile is refused, not kept waiting. The lock lies on one byte at
// `lock_offset`, where no data lies, so that other programs still read and
// write the file. A device, a FIFO or a file system without locks goes
// unlocked. No open creates a file through a symbolic link: an overwrite or
// an append of a link whose target is missing fails. `created` tells whether
// this open made the file; one made so is readable and writable by its
// owner.
int file_open_output(const folder& in, const std::string& name, open_way way, native_file& file, bool& created);

// The byte that outputs are locked on: the top of the offset space, which no
// file reaches.
constexpr std::uint64_t lock_offset = 0x7FFF'FFFF'FFFF'FFFE;

// The count of bytes read into `buffer`: 0 at the end of the file, -1 when
// the read failed.
std::ptrdiff_t file_read(native_file file, unsigned char* buffer, std::size_t size);

// 1 when every byte was written.
int file_write(native_file file, const unsigned char* bytes, std::size_t size);

// 1 when the file closed cleanly.
int file_close(native_file file);

// 1 and the open file's identity and length.
int file_identity_of(native_file file, file_identity& id, std::uint64_t& length);

// 1 and the identity of what `name` names, links followed, when it is a
// regular file.
int name_identity(const folder& in, const std::string& name, file_identity& id);

// Putting back an output that failed, through its open and locked file, so
// that no other run can have taken it in between. 1 when `file`, which this
// run created as `name`, is removed, or when the name no longer names it
// (someone else removed it, or put another file in its place, which stays);
// 0 when the system refuses.
int file_remove(const folder& in, const std::string& name, native_file file);

// 1 when `file`, opened as `name` (for append), is cut back to `length`
// bytes, or needs no cut; 0 when the system refuses. A file that someone
// else has made shorter meanwhile stays so.
int file_cut(const folder& in, const std::string& name, native_file file, std::uint64_t length);

// 1 and the file, open for writing and locked again, when `name` still names
// the file `id`: an output whose close failed, and so let its lock go, to be
// put back.
int file_reopen_output(const folder& in, const std::string& name, const file_identity& id, native_file& file);

// The length of the drive prefix that a typed path begins with, which
// belongs to its directory part even with no separator after it: "C:" on
// Windows, where C:dopis.zib is dopis.zib in drive C:'s current folder.
// None on POSIX, where a colon is part of a name.
std::size_t drive_prefix_length(const std::string& path);
