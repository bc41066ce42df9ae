// The 128-entry table is eight 16-entry byte shuffles over XOR-chained rows.
// Each 64-byte unit is translated without a branch some units ahead of the
// one being placed, so that the shuffles of one overlap the stores of the
// other, and the placing reads the translation from a small ring. A unit
// with at most one special is placed without a branch (in text most units
// hold one line end, some none, and no predictor guesses which); a unit with
// more is written special by special, one 32-byte move a run.
#include "convert/derived_tables.hpp"
#include "convert/kernel.hpp"
#include "convert/placing.hpp"
#include "convert/x86_kernels.hpp"

#include <immintrin.h>

#define ZODIDEZI_AVX2 __attribute__((target("avx2,bmi,bmi2")))

namespace {

constexpr std::size_t unit = 64;
// Units translated ahead of the one placed, and the ring that holds them;
// the ring's slots are followed by two units that a unit's copies read past
// its end (what they read lands past the output and is written over).
constexpr std::size_t ahead_units = 8;
constexpr std::size_t ring_units = 16;
constexpr std::size_t read_past = 2;
static_assert((ring_units & (ring_units - 1)) == 0 && ahead_units < ring_units, "a unit's slot is free when it comes");

// 32 translated bytes in one move.
ZODIDEZI_AVX2 inline void copy_move(unsigned char* out, const unsigned char* text)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)));
}

// A unit's width of translated bytes, in two moves.
ZODIDEZI_AVX2 inline void copy_unit(unsigned char* out, const unsigned char* text)
{
    copy_move(out, text);
    copy_move(out + 32, text + 32);
}

// A unit with two specials or more, from the action table: each run of
// translated bytes is copied with one 32-byte move, up to the next special,
// the special's action over it, and what lies past is written over. The byte
// in the middle of the unit is taken as a special too (its action gives its
// own byte), so that no run is longer than a move. (A call of its own:
// inlined, it kept its mask in memory for want of registers.)
ZODIDEZI_AVX2 __attribute__((noinline)) unsigned char* place_specials(const unsigned char* in,
                                                                      const unsigned char* text, std::uint64_t specials,
                                                                      unsigned char* out)
{
    constexpr std::size_t move = 32;
    specials |= std::uint64_t{1} << (move - 1);
    // Translated byte k goes to ahead + k - unit until the next special:
    // kept a unit ahead, this never points before the output, even after
    // deleted bytes.
    unsigned char* ahead = out + unit;
    std::size_t done = 0;
    while (specials != 0) {
        const std::size_t at = _tzcnt_u64(specials);
        specials = _blsr_u64(specials);
        copy_move(ahead + done - unit, text + done);
        const std::uint64_t action = action_table[in[at]];
        put_action(ahead + at - unit, action);
        ahead += static_cast<std::ptrdiff_t>(length_of(action)) - 1;
        done = at + 1;
    }
    copy_move(ahead + done - unit, text + done);
    return ahead;
}

// A unit with at most one special, without a branch.
ZODIDEZI_AVX2 inline unsigned char* place_lone(const unsigned char* in, const unsigned char* text,
                                               std::uint64_t specials, unsigned char* out)
{
    const std::size_t at = _tzcnt_u64(specials);
    const std::uint64_t action = lone_action(specials, in, at);
    const std::size_t length = length_of(action);
    copy_unit(out, text);
    put_action(out + at, action);
    copy_unit(out + at + length, text + at + 1);
    return out + unit - 1 + length;
}

// The lookup: the rows of the table, each in both halves of a register.
struct lookup {
    __m256i rows[8];
    __m256i next_row;
};

ZODIDEZI_AVX2 inline lookup make_lookup()
{
    lookup made{};
    for (std::size_t row = 0; row < 8; ++row)
        made.rows[row] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(chained_rows.data() + 16 * row)));
    made.next_row = _mm256_set1_epi8(16);
    return made;
}

// The translation of 32 bytes, and the mask of their specials.
ZODIDEZI_AVX2 inline std::uint32_t translate(const lookup& table, __m256i next_row, const unsigned char* in,
                                             unsigned char* text)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // A shuffle gives 0 where the index has its top bit set: for the rows
    // above the code's own, the subtraction has set it.
    __m256i index = _mm256_and_si256(bytes, _mm256_set1_epi8(0x7F));
    __m256i result = _mm256_shuffle_epi8(table.rows[0], index);
    for (int row = 1; row < 8; ++row) {
        index = _mm256_sub_epi8(index, next_row);
        result = _mm256_xor_si256(result, _mm256_shuffle_epi8(table.rows[row], index));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(text), result);
    const __m256i marked = _mm256_cmpeq_epi8(result, _mm256_set1_epi8(static_cast<char>(special_mark)));
    const __m256i space_high = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(zibol_space | 0x80)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(marked, space_high)));
}

}  // namespace

ZODIDEZI_AVX2 std::size_t convert_avx2(const unsigned char* in, std::size_t size, unsigned char* out)
{
    // A whole unit more must follow the units taken here: a unit reads the
    // byte after it, and its spill stays inside the room of the bytes after it.
    const std::size_t units = size >= 2 * unit ? size / unit - 1 : 0;
    if (units == 0)
        return convert_scalar(in, size, out);
    const lookup table = make_lookup();
    __m256i next_row = table.next_row;
    // Hidden from the optimizer, which would otherwise fold the chain of
    // subtractions into eight constants and run out of registers.
    __asm__("" : "+x"(next_row));
    alignas(32) unsigned char ring[(ring_units + read_past) * unit];
    for (std::size_t at = ring_units * unit; at < sizeof ring; at += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(ring + at), _mm256_setzero_si256());
    std::uint64_t specials[ring_units];
    const auto translate_unit = [&](std::size_t u) ZODIDEZI_AVX2 {
        unsigned char* const text = ring + (u % ring_units) * unit;
        const std::uint64_t low = translate(table, next_row, in + u * unit, text);
        const std::uint64_t high = translate(table, next_row, in + u * unit + 32, text + 32);
        specials[u % ring_units] = low | high << 32;
    };

    unsigned char* const start = out;
    for (std::size_t u = 0; u < ahead_units && u < units; ++u)
        translate_unit(u);
    for (std::size_t u = 0; u < units; ++u) {
        if (u + ahead_units < units)
            translate_unit(u + ahead_units);
        const unsigned char* const bytes = in + u * unit;
        const unsigned char* const text = ring + (u % ring_units) * unit;
        const std::uint64_t mask = specials[u % ring_units];
        out = (mask & (mask - 1)) != 0 ? place_specials(bytes, text, mask, out) : place_lone(bytes, text, mask, out);
    }
    const std::size_t done = units * unit;
    return static_cast<std::size_t>(out - start) + convert_scalar(in + done, size - done, out);
}
