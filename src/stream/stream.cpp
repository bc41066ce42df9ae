/*
 * Reads and writes native files through fixed buffers, and puts back an output whose writing
 * failed. A source_stream is opened once; each source_fill then replaces its buffer with the next
 * read until it returns 0. An output_stream gathers bytes through output_room with output_commit,
 * or through output_write, and writes them out only in whole write_block pieces; output_flush and
 * output_close write the shorter tail. output_open records the folder, name, way, created flag and
 * identity, and output_abandon uses them to remove or cut back the file. A failed output_close
 * leaves `in` set, so output_abandon can still act afterwards.
 */
#include "stream/stream.hpp"

#include "platform/interrupt.hpp"

#include <cstring>

// Going through source_close means the destructor does nothing for a stream that was never opened
// or is already closed.
source_stream::~source_stream()
{
    source_close(*this);
}

int source_open(source_stream& source, const folder& in, const std::string& name)
{
    // An open stream keeps its file, block and state, and the 0 tells the caller that nothing was
    // opened.
    if (source.file != no_file)
        return 0;
    // These are reset even when the open then fails, so an earlier file's block or read error
    // never carries over.
    source.filled = 0;
    source.failed = false;
    return file_open_source(in, name, source.file, source.id);
}

void source_close(source_stream& source)
{
    if (source.file == no_file)
        return;
    file_close(source.file);
    // Marking the stream closed lets source_close and the destructor run again without closing the
    // handle twice.
    source.file = no_file;
}

int source_fill(source_stream& source)
{
    // filled is zeroed first, so every 0 return also leaves an empty block, whatever its cause.
    source.filled = 0;
    if (source.file == no_file || source.failed || interrupt_requested())
        return 0;
    const std::ptrdiff_t got = file_read(source.file, source.buffer.get(), read_block);
    // A negative count is a read error. failed is latched, so later fills return 0 without
    // reading, and source_failed tells an early end from a true one.
    if (got < 0) {
        source.failed = true;
        return 0;
    }
    source.filled = static_cast<std::size_t>(got);
    // A read of zero bytes is the end of the source and returns 0; any positive count returns 1.
    return got != 0;
}

output_stream::~output_stream()
{
    // output_close returns 0 for an output it left open, for example after a failed flush; that
    // handle is closed here, without the undo that output_abandon would do.
    if (!output_close(*this) && file != no_file)
        file_close(file);
}

int output_open(output_stream& output, const folder& in, const std::string& name, open_way way)
{
    // `in` is tested first, so file_open_output is never called while the stream holds an output;
    // either failure sets failed.
    if (output.in != nullptr || !file_open_output(in, name, way, output.file, output.created)) {
        output.failed = true;
        return 0;
    }
    // length_before is taken at the open, so an append can later be cut back to exactly what the
    // file held before this run.
    output.identified = file_identity_of(output.file, output.id, output.length_before);
    // The default id keeps an earlier output's identity from being matched later; identified false
    // also turns the undo in output_abandon off.
    if (!output.identified)
        output.id = file_identity{};
    output.used = 0;
    // `in` is set only after the open has succeeded, and from here on it marks the stream as
    // holding an output.
    output.in = &in;
    output.name = name;
    output.way = way;
    return 1;
}

void output_clear_failure(output_stream& output)
{
    output.failed = false;
}

namespace {

void write_out(output_stream& output, std::size_t count)
{
    // Once failed is set, no write is tried again and buffered bytes are dropped. A closed file or
    // a requested interrupt counts as a failed write.
    if (!output.failed
        && (output.file == no_file || interrupt_requested() || !file_write(output.file, output.buffer.get(), count)))
        output.failed = true;
}

}  // namespace

void output_write_blocks(output_stream& output)
{
    std::size_t written = 0;
    // Example: with used at 300000, one block of 262144 is written, and the remaining 37856 bytes
    // move to the front.
    for (; output.used - written >= write_block; written += write_block)
        write_out(output, write_block);
    // The rest moves to the front, so that every write is a whole block.
    if (written != 0)
        std::memmove(output.buffer.get(), output.buffer.get() + written, output.used - written);
    output.used -= written;
}

void output_write(output_stream& output, std::string_view bytes)
{
    while (!bytes.empty()) {
        // Each piece is capped at output_room_size. output_commit writes whole blocks, so used is
        // below write_block before the next copy and stays within the buffer's write_block +
        // output_room_size bytes.
        const std::size_t part = bytes.size() < output_room_size ? bytes.size() : output_room_size;
        std::memcpy(output_room(output), bytes.data(), part);
        output_commit(output, part);
        bytes.remove_prefix(part);
    }
}

int output_flush(output_stream& output)
{
    // The tail is written as it is, shorter than a block; used is cleared even when that write was
    // skipped or failed.
    if (output.used != 0)
        write_out(output, output.used);
    output.used = 0;
    return !output.failed;
}

int output_close(output_stream& output)
{
    // With no output held, only the latched failure is reported, so a repeated close just gives
    // the same answer.
    if (output.in == nullptr)
        return !output.failed;
    // Kept open, it stays this run's alone: closed, another run could take
    // it, or a viewer hold it and keep it from going, before output_abandon
    // had it again.
    if (!output_flush(output))
        return 0;
    // A failed close still gives up the handle, but `in` stays set, so output_abandon reopens the
    // file by name to undo it.
    if (output.file != no_file && !file_close(output.file))
        output.failed = true;
    output.file = no_file;
    if (output.failed)
        return 0;
    // Only a close that fully succeeds clears `in` and ends what output_abandon can undo.
    output.in = nullptr;
    return 1;
}

namespace {

// Undoes what this run did to the file in hand, through the open and locked
// file.
put_back undo(const output_stream& output)
{
    // A file that already existed is cut back to length_before instead of being removed.
    if (!output.created)
        return file_cut(*output.in, output.name, output.file, output.length_before) ? put_back::as_before
                                                                                    : put_back::not_cut;
    // A file that this run created is removed, and if that fails, it is at least cut to length 0.
    if (file_remove(*output.in, output.name, output.file))
        return put_back::as_before;
    return file_cut(*output.in, output.name, output.file, 0) ? put_back::emptied : put_back::not_removed;
}

}  // namespace

put_back output_abandon(output_stream& output)
{
    if (output.in == nullptr)
        return put_back::as_before;
    // An existing file that was overwritten keeps what reaches it, so its buffered tail is still
    // written; in every other case the buffer is dropped.
    if (!output.created && output.way == open_way::overwrite)
        output_flush(output);
    output.used = 0;
    put_back result = put_back::as_before;
    // Only a created file or an append has something to put back; an overwritten existing file or
    // an output without an identity is left alone and reported as as_before.
    const bool to_undo = output.identified && (output.created || output.way == open_way::append);
    // A close that failed let the lock go with the file: it is taken again,
    // where the name still names it.
    file_identity named{};
    // When the name now names another file or nothing, no reopen is tried and the result stays
    // as_before. A failed reopen reports not_removed for a created file and not_cut for an append.
    if (to_undo && output.file == no_file && name_identity(*output.in, output.name, named)
        && same_file(named, output.id) && !file_reopen_output(*output.in, output.name, output.id, output.file))
        result = output.created ? put_back::not_removed : put_back::not_cut;
    // undo works on the file in hand, which may be the one just reopened.
    if (to_undo && output.file != no_file)
        result = undo(output);
    // The handle is closed whatever undo reported; clearing `in` then makes a later close or
    // abandon do nothing.
    if (output.file != no_file)
        file_close(output.file);
    output.file = no_file;
    output.in = nullptr;
    return result;
}
