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
// (The index is put together by hand: compilers make a branch of the choice.)
inline std::uint64_t lone_action(std::uint64_t specials, const unsigned char* block, std::size_t at)
{
    const std::size_t none = specials == 0 ? 1 : 0;
    return action_table[(block[at] & (none - 1)) | none << 8];
}
