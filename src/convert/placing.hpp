// Writing actions into the output, shared by the kernels: a whole action
// word is stored and the output steps on by its count.
#pragma once

#include "convert/derived_tables.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Stores the whole word; returns where the next output goes.
inline unsigned char* put_action(unsigned char* out, std::uint64_t action)
{
    std::memcpy(out, &action, sizeof action);
    return out + length_of(action);
}

// The action of a block's one special, at `at` (`specials` has at most one
// bit). In a block without one `at` is the block's width: the byte after the
// block is read but the stand-in is taken, so that the block is placed the
// same way, with no branch, and the stand-in written over by the next block.
inline std::uint64_t lone_action(std::uint64_t specials, const unsigned char* block, std::size_t at)
{
    const unsigned code = block[at];
    return action_table[specials != 0 ? code : 256];
}

// The specials: the bytes that a vector kernel cannot write as one looked-up
// byte. They give five bytes (escape), two (line end) or none. This writes a
// block with the specials taken from action_table. `translated` holds the
// block's translation and `block` readable bytes after it; `specials` has a
// bit set at each special's offset.
template <std::size_t block>
inline unsigned char* write_with_specials(const unsigned char* in, const unsigned char* translated,
                                          std::uint64_t specials, unsigned char* out)
{
    std::size_t done = 0;
    while (specials != 0) {
        const auto at = static_cast<std::size_t>(__builtin_ctzll(specials));
        specials &= specials - 1;
        // The whole width is copied; what lies past the special is written over.
        std::memcpy(out, translated + done, block);
        out += at - done;
        out = put_action(out, action_table[in[at]]);
        done = at + 1;
    }
    std::memcpy(out, translated + done, block);
    return out + (block - done);
}
