// POSIX files: create new is O_CREAT|O_EXCL, overwrite an ftruncate once the
// lock is held, append O_APPEND; new files get 0666 less the umask. An output
// is locked with an open-file-description lock (F_OFD_SETLK), which reaches
// NFS and goes with the descriptor, not with the process. Files are opened
// relative to their folder's descriptor, so no path is ever longer than one
// name.
#include "platform/file.hpp"
#include "platform/interrupt.hpp"
#include "platform/posix/path.hpp"
#include "platform/posix/retry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int descriptor(native_file file)
{
    return static_cast<int>(file);
}

void identity_from(const struct stat& status, file_identity& id)
{
    id.volume = static_cast<std::uint64_t>(status.st_dev);
    id.index_low = static_cast<std::uint64_t>(status.st_ino);
}

int open_in(const folder& in, const char* name, int flags)
{
    if (!in.open)
        return -1;
    return retry_on_interrupt([&] { return ::openat(descriptor(in.handle), name, flags | O_CLOEXEC, 0666); });
}

// O_NONBLOCK keeps a FIFO from holding the open. A regular file under a
// lease (Samba's, say) refuses such an open; it is opened again as usual,
// waiting until the lease is given up, as any reader would.
int open_unblocked(const folder& in, const char* name, int flags)
{
    const int fd = open_in(in, name, flags | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EWOULDBLOCK)
        return open_in(in, name, flags | O_NOCTTY);
    return fd;
}

// O_NONBLOCK is taken off again, so that reads and writes wait as usual.
int open_without_blocking(const folder& in, const std::string& name, int flags, native_file& file)
{
    const int fd = open_unblocked(in, name.c_str(), flags);
    if (fd < 0)
        return 0;
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return 0;
    }
    file = fd;
    return 1;
}

// The existing file, opened as it is (a link to an existing file is followed),
// or else a new one, created exclusively: O_EXCL creates nothing through a
// link whose target is missing. A name that comes or goes in between is
// looked at once more.
int open_or_create(const folder& in, const std::string& name, int flags, int& fd, bool& created)
{
    for (int round = 0; round < 2; ++round) {
        native_file opened = no_file;
        if (open_without_blocking(in, name, flags, opened)) {
            fd = descriptor(opened);
            created = false;
            return 1;
        }
        if (errno != ENOENT)
            return 0;
        fd = open_in(in, name.c_str(), flags | O_CREAT | O_EXCL | O_NOCTTY);
        if (fd >= 0) {
            created = true;
            return 1;
        }
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}

// 0 when another run holds the output; a file system without such locks
// (or without any) lets it go unlocked.
int lock_output(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(lock_offset);
    lock.l_len = 1;
    if (retry_on_interrupt([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); }) == 0)
        return 1;
    return errno != EAGAIN && errno != EACCES;
}

// The directory one name at a time: each step is short, however long the
// whole path is.
int open_step_by_step(const std::string& directory)
{
    std::size_t at = 0;
    int current = AT_FDCWD;
    if (directory[0] == '/') {
        current = retry_on_interrupt([] { return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        at = 1;
    }
    while (current != -1 && at < directory.size()) {
        std::size_t end = directory.find('/', at);
        if (end == std::string::npos)
            end = directory.size();
        const std::string step = directory.substr(at, end - at);
        at = end + 1;
        if (step.empty())
            continue;
        const int next =
            retry_on_interrupt([&] { return ::openat(current, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (current != AT_FDCWD)
            ::close(current);
        current = next;
    }
    return current;
}

}  // namespace

// Names are bytes here, whoever gave them: found and typed names are read
// alike.
int folder_open(const std::string& directory, names_are names, folder& opened)
{
    folder_close(opened);
    opened.names = names;
    opened.path = directory;
    opened.handle = AT_FDCWD;
    opened.open = true;
    if (directory.empty())
        return 1;
    const std::string native = native_path(directory);
    int fd = retry_on_interrupt([&] { return ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd == -1 && errno == ENAMETOOLONG)
        fd = open_step_by_step(native);
    opened.open = fd != -1;
    opened.handle = fd == -1 ? no_file : fd;
    return opened.open;
}

void folder_close(folder& opened)
{
    if (opened.open && opened.handle != AT_FDCWD)
        ::close(descriptor(opened.handle));
    opened.open = false;
    opened.handle = no_file;
}

int file_open_source(const folder& in, const std::string& name, native_file& file, file_identity& id)
{
    // On the regular files that are kept, O_NONBLOCK changes nothing.
    const int fd = open_unblocked(in, name.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return 0;
    }
    identity_from(status, id);
    file = fd;
    return 1;
}

int file_open_output(const folder& in, const std::string& name, open_way way, native_file& file, bool& created)
{
    int fd = -1;
    created = way == open_way::create_new;
    if (created) {
        // Only a new regular file comes of it: nothing that could block.
        fd = open_in(in, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY);
    } else if (!open_or_create(in, name, way == open_way::append ? O_WRONLY | O_APPEND : O_WRONLY, fd, created)) {
        return 0;
    }
    if (fd < 0)
        return 0;
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // A file that another run has locked is left as that run has it.
    if (regular && (!lock_output(fd) || (way == open_way::overwrite && !created && ::ftruncate(fd, 0) != 0))) {
        ::close(fd);
        return 0;
    }
    file = fd;
    return 1;
}

std::ptrdiff_t file_read(native_file file, unsigned char* buffer, std::size_t size)
{
    return retry_on_interrupt([&] { return ::read(descriptor(file), buffer, size); });
}

int file_write(native_file file, const unsigned char* bytes, std::size_t size)
{
    while (size != 0) {
        const ssize_t put = retry_on_interrupt([&] { return ::write(descriptor(file), bytes, size); });
        // A signal that cuts a write to a pipe short leaves it partly done:
        // after a stop the rest is not waited for.
        if (put <= 0 || (static_cast<std::size_t>(put) < size && interrupt_requested()))
            return 0;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return 1;
}

int file_close(native_file file)
{
    // An interrupted close has closed the descriptor all the same on Linux.
    return ::close(descriptor(file)) == 0 || errno == EINTR;
}

int file_identity_of(native_file file, file_identity& id, std::uint64_t& length)
{
    struct stat status;
    if (::fstat(descriptor(file), &status) != 0)
        return 0;
    identity_from(status, id);
    length = static_cast<std::uint64_t>(status.st_size);
    return 1;
}

int name_identity(const folder& in, const std::string& name, file_identity& id)
{
    struct stat status;
    if (!in.open || ::fstatat(descriptor(in.handle), name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode))
        return 0;
    identity_from(status, id);
    return 1;
}

int file_remove(const folder& in, const std::string& name, native_file file)
{
    // Only the file that this run created: not whatever has taken its name.
    struct stat named;
    file_identity named_id, opened_id;
    std::uint64_t length = 0;
    if (!in.open || !file_identity_of(file, opened_id, length))
        return 0;
    if (::fstatat(descriptor(in.handle), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    identity_from(named, named_id);
    return !same_file(named_id, opened_id) || ::unlinkat(descriptor(in.handle), name.c_str(), 0) == 0;
}

int file_cut(const folder&, const std::string&, native_file file, std::uint64_t length)
{
    struct stat status;
    if (::fstat(descriptor(file), &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size) <= length
        || ::ftruncate(descriptor(file), static_cast<off_t>(length)) == 0;
}

int file_reopen_output(const folder& in, const std::string& name, const file_identity& id, native_file& file)
{
    const int fd = open_in(in, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    file_identity opened{};
    std::uint64_t length = 0;
    if (!file_identity_of(fd, opened, length) || !same_file(opened, id) || !lock_output(fd)) {
        ::close(fd);
        return 0;
    }
    file = fd;
    return 1;
}

std::size_t drive_prefix_length(const std::string&)
{
    return 0;
}
