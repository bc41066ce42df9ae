/*
 * Converts one source into one output: each block the source fills is cut into pieces, and the
 * chosen kernel writes each piece straight into the output's room, which is then committed.
 */
#include "convert/convert.hpp"

#include "convert/kernel.hpp"

namespace {

// The most source bytes whose output always fits the output's room.
constexpr std::size_t piece = output_room_size / max_output_per_byte;

}  // namespace

int convert_file(source_stream& source, output_stream& output)
{
    while (source_fill(source)) {
        const unsigned char* const block = source_bytes(source);
        const std::size_t filled = source_size(source);
        for (std::size_t done = 0; done < filled; done += piece) {
            // The last piece of a block may be short: a room of 5000 bytes gives pieces of 1000,
            // so a 2500-byte block converts as 1000, 1000 and 500.
            const std::size_t size = filled - done < piece ? filled - done : piece;
            output_commit(output, convert_block(block + done, size, output_room(output)));
        }
    }
    return 1;
}
