// Buffered binary streams over the OS files: a source read in large blocks,
// and an output written in blocks of exactly write_block bytes, which the
// page cache takes fastest. Bytes reach the file as they are given.
#pragma once

#include "platform/file.hpp"
#include "stream/line_end.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

constexpr std::size_t read_block = std::size_t{256} * 1024;
constexpr std::size_t write_block = std::size_t{256} * 1024;
// The room that output_room() always offers.
constexpr std::size_t output_room_size = std::size_t{80} * 1024;

struct source_stream {
    native_file file = no_file;
    file_identity id;        // of the open file
    std::size_t filled = 0;  // bytes of the current block
    bool failed = false;     // a read failed: the end came early
    std::unique_ptr<unsigned char[]> buffer{new unsigned char[read_block]};

    source_stream() = default;
    source_stream(const source_stream&) = delete;
    source_stream& operator=(const source_stream&) = delete;
    ~source_stream();
};

// 1 when `name` in `in` opened as a source; an open stream is not opened
// again.
int source_open(source_stream& source, const folder& in, const std::string& name);
void source_close(source_stream& source);

// 1 and the next block in buffer[0, filled); 0 at the end of the source,
// when a read failed, which sets `failed`, or once a stop has come.
int source_fill(source_stream& source);

// The block that the last fill brought.
inline const unsigned char* source_bytes(const source_stream& source)
{
    return source.buffer.get();
}

inline std::size_t source_size(const source_stream& source)
{
    return source.filled;
}

// Whether a read failed, so that the end came early.
inline bool source_failed(const source_stream& source)
{
    return source.failed;
}

// Which file the open source is.
inline const file_identity& source_identity(const source_stream& source)
{
    return source.id;
}

struct output_stream {
    native_file file = no_file;
    // Set by a failed open or write and kept until cleared; while it is set
    // the buffer is thrown away instead of written.
    bool failed = false;
    std::size_t used = 0;  // below write_block between calls
    std::unique_ptr<unsigned char[]> buffer{new unsigned char[write_block + output_room_size]};
    // Where, how and which file was opened, so that a failed output can go
    // back to what it was, also after its close. `in` is set from the open
    // until the output is closed whole or abandoned.
    const folder* in = nullptr;
    std::string name;
    open_way way = open_way::create_new;
    bool created = false;  // by this run's own open, in whichever way
    // A device that the user named (con, nul) has none: there is nothing of
    // it to remove or to cut.
    bool identified = false;
    file_identity id;
    std::uint64_t length_before = 0;  // of a file opened for append

    output_stream() = default;
    output_stream(const output_stream&) = delete;
    output_stream& operator=(const output_stream&) = delete;
    ~output_stream();  // closes, writing out the buffer first, or as it is
};

// 1 when the stream opened on `name` in `in` (which outlives it) in the
// given way; otherwise the failure state is set. Opening a stream that holds
// an output fails without touching any file.
int output_open(output_stream& output, const folder& in, const std::string& name, open_way way);

// Clears the failure state that a failed open or write set.
void output_clear_failure(output_stream& output);

// Whether an open or a write failed since the state was last cleared. Once
// a stop has come (see interrupt.hpp) every write fails: no byte reaches an
// output after it.
inline bool output_failed(const output_stream& output)
{
    return output.failed;
}

// Which file the open output is.
inline const file_identity& output_identity(const output_stream& output)
{
    return output.id;
}

// Writes out what the buffer holds: 1 when every write since the open
// reached the file.
int output_flush(output_stream& output);

// 1 when every write since the open reached the file and the close
// succeeded. An output whose write failed stays open, and so this run's
// alone, for output_abandon. Some file systems (NFS, SMB) report a refused
// write only at the close: an output that fails so can still be abandoned.
int output_close(output_stream& output);

// How an abandoned output was left.
enum class put_back {
    as_before,    // back to what it was, or no longer at its name: moved or removed by someone else
    emptied,      // made by this run and not removable: cut to length 0
    not_removed,  // made by this run, and neither removable nor emptied
    not_cut,      // opened for append, and not cut back
};

// Puts an output whose writing, close or source failed, or whose run was
// stopped, back to what it was before, open or closed, while it is still
// this run's alone: one that this run's open created is removed; an existing
// one opened for append is cut back to its old length. An overwritten
// output gave its old content up with the answer, and keeps what reaches
// it.
put_back output_abandon(output_stream& output);

// Writes out the whole blocks that the buffer holds.
void output_write_blocks(output_stream& output);

// Where the next bytes go: room for output_room_size bytes, to be taken with
// output_commit.
inline unsigned char* output_room(output_stream& output)
{
    return output.buffer.get() + output.used;
}

// Takes `count` bytes written at output_room().
inline void output_commit(output_stream& output, std::size_t count)
{
    output.used += count;
    if (output.used >= write_block)
        output_write_blocks(output);
}

void output_write(output_stream& output, std::string_view bytes);
