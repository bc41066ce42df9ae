// 64 bytes at a time: one two-table byte permute is the whole 128-entry
// lookup, and every output byte is placed in registers, whatever the block
// holds. A block with at most one special is placed without a branch, and so
// is one whose specials are deleted codes beside at most one line end or
// escape, after a compress packs the deleted codes out (most of random
// bytes). In a block with more, each byte is widened into a pair of bytes,
// (first, second) of what it gives, and the pairs are packed with a compress;
// one escape code among them gets its last three bytes put in by a permute.
// A block with two escapes or more gives each of 60 bytes five slots, all
// that one byte can become, and packs the slots that each byte fills.
#include "convert/kernel.hpp"
#include "convert/placing.hpp"
#include "convert/x86_kernels.hpp"

#include <immintrin.h>

#define ZODIDEZI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace {

constexpr std::size_t block = 64;

constexpr std::uint64_t even_bits = 0x5555555555555555;
constexpr std::uint64_t odd_bits = 0xAAAAAAAAAAAAAAAA;

// Pair k of a half of the block is (first byte, second byte) of byte k of
// that half: the second bytes are the permute's second operand.
constexpr std::array<unsigned char, 64> make_pair_index(unsigned half)
{
    std::array<unsigned char, 64> index{};
    for (unsigned k = 0; k < 64; ++k)
        index[k] = static_cast<unsigned char>(32 * half + k / 2 + (k % 2 == 0 ? 0 : 64));
    return index;
}

constexpr std::array<unsigned char, 64> pair_index_low = make_pair_index(0);
constexpr std::array<unsigned char, 64> pair_index_high = make_pair_index(1);

constexpr std::array<unsigned char, 64> make_counting()
{
    std::array<unsigned char, 64> index{};
    for (unsigned k = 0; k < 64; ++k)
        index[k] = static_cast<unsigned char>(k);
    return index;
}

constexpr std::array<unsigned char, 64> counting = make_counting();

// Byte k of what the escape code gives.
constexpr char escape_byte(unsigned k)
{
    return static_cast<char>(byte_of(action_table[zibol_escape], k));
}

// How a packed half takes in an escape's last three bytes after its first q
// bytes: byte j of the result is byte j + delta[j] of the half, where the
// escape's end is the permute's second operand (64 on). Both tables are read
// from 64 - q on, so that the bytes before q stay, the three at q are the
// escape's end, and the others move on by three. With q = 64 nothing moves.
constexpr std::array<unsigned char, 128> make_insert_delta()
{
    std::array<unsigned char, 128> delta{};
    for (unsigned k = 64; k < 128; ++k)
        delta[k] = static_cast<unsigned char>(k < 67 ? 64 : 256 - 3);
    return delta;
}

constexpr std::array<unsigned char, 128> insert_delta = make_insert_delta();

constexpr std::array<unsigned char, 128> make_escape_end()
{
    std::array<unsigned char, 128> end{};
    for (unsigned k = 0; k < 3; ++k)
        end[64 + k] = static_cast<unsigned char>(escape_byte(2 + k));
    return end;
}

constexpr std::array<unsigned char, 128> escape_end = make_escape_end();

// The five-slot layout: a group of 12 source bytes fills 60 of a register's
// 64 slots, five a byte, so a block gives five groups and leaves 4 bytes to
// the next block. A byte's slot 0 holds its first output byte, and slots 1
// to 4 its second (the line feed, or the escape's E), which the rest of the
// escape's action then overwrites in slots 2 to 4.
constexpr unsigned slots = max_output_per_byte;
constexpr unsigned group = block / slots;  // 12
constexpr unsigned groups = 5;
constexpr unsigned grouped = group * groups;  // 60

// Permute indexes for group g: slot 0 from the first bytes, the others from
// the second bytes (index 64 and up).
constexpr std::array<std::array<unsigned char, 64>, groups> make_slot_index()
{
    std::array<std::array<unsigned char, 64>, groups> index{};
    for (unsigned g = 0; g < groups; ++g) {
        for (unsigned s = 0; s < 64; ++s) {
            const unsigned owner = g * group + (s < grouped ? s / slots : 0);
            index[g][s] = static_cast<unsigned char>(s % slots == 0 ? owner : 64 + owner);
        }
    }
    return index;
}

constexpr std::array<std::array<unsigned char, 64>, groups> slot_index = make_slot_index();

// A slot is filled when its byte, ANDed with this, is not zero. The first
// and second bytes are zero where a byte gives none (no table entry and
// neither of the bytes of a line end is zero); slots 2 to 4 test a bit that
// the escape's E has and the line feed has not. The slots past the groups
// never fill.
constexpr std::array<unsigned char, 64> make_slot_test()
{
    static_assert((escape_byte(1) & 0x40) != 0 && (line_end[1] & 0x40) == 0, "E and LF differ in bit 6");
    std::array<unsigned char, 64> test{};
    for (unsigned s = 0; s < grouped; ++s)
        test[s] = s % slots < 2 ? 0xFF : 0x40;
    return test;
}

constexpr std::array<unsigned char, 64> slot_test = make_slot_test();

// The escape's last three bytes in slots 2 to 4 of every byte, and the mask
// of those slots.
constexpr std::array<unsigned char, 64> make_escape_rest()
{
    std::array<unsigned char, 64> rest{};
    for (unsigned s = 0; s < grouped; ++s)
        rest[s] = static_cast<unsigned char>(s % slots < 2 ? 0 : escape_byte(s % slots));
    return rest;
}

constexpr std::array<unsigned char, 64> escape_rest = make_escape_rest();

constexpr std::uint64_t make_rest_slots()
{
    std::uint64_t mask = 0;
    for (unsigned s = 0; s < grouped; ++s)
        mask |= std::uint64_t{s % slots >= 2} << s;
    return mask;
}

constexpr std::uint64_t rest_slots = make_rest_slots();
static_assert(length_of(action_table[zibol_escape]) == slots, "the escape fills all five slots");

ZODIDEZI_AVX512 inline std::size_t count(std::uint64_t bits)
{
    return static_cast<std::size_t>(_mm_popcnt_u64(bits));
}

ZODIDEZI_AVX512 inline __m512i load(const std::array<unsigned char, 64>& bytes)
{
    return _mm512_loadu_si512(bytes.data());
}

// The first `length` bytes of `bytes`, with an action over the byte at `at`:
// the bytes, the action, and the bytes after `at` moved on by a permute,
// with no branch. Past `length` the stand-in action is written over later.
ZODIDEZI_AVX512 inline unsigned char* put_in_action(__m512i bytes, std::size_t length, std::size_t at,
                                                    std::uint64_t action, unsigned char* out)
{
    // (The zero-masking form: GCC 12's plain one reads an undefined vector.)
    const __m512i rest = _mm512_maskz_permutexvar_epi8(
        ~std::uint64_t{0}, _mm512_add_epi8(load(counting), _mm512_set1_epi8(static_cast<char>(at + 1))), bytes);
    _mm512_storeu_si512(out, bytes);
    put_action(out + at, action);
    _mm512_storeu_si512(out + at + length_of(action), rest);
    return out + length - 1 + length_of(action);
}

// At most one special: the block with the special's action.
ZODIDEZI_AVX512 inline unsigned char* place_lone(const unsigned char* in, __m512i result, std::uint64_t specials,
                                                 unsigned char* out)
{
    const std::size_t at = _tzcnt_u64(specials);
    return put_in_action(result, block, at, lone_action(specials, in, at), out);
}

// Deleted codes and at most one line end or escape: the deleted codes are
// packed out with a compress, and the rest placed as with one special.
ZODIDEZI_AVX512 inline unsigned char* place_packed(const unsigned char* in, __m512i result, std::uint64_t specials,
                                                   std::uint64_t wide, unsigned char* out)
{
    const std::uint64_t kept = ~(specials & ~wide);
    const std::size_t at = _tzcnt_u64(wide);
    return put_in_action(_mm512_maskz_compress_epi8(kept, result),
                         count(kept),
                         count(_bzhi_u64(kept, static_cast<unsigned>(at))),
                         lone_action(wide, in, at),
                         out);
}

// One packed half with an escape's last three bytes put in after its first
// q bytes (see insert_delta).
ZODIDEZI_AVX512 inline __m512i with_escape_end(__m512i packed, std::size_t q)
{
    const __m512i index = _mm512_add_epi8(load(counting), _mm512_loadu_si512(insert_delta.data() + 64 - q));
    return _mm512_permutex2var_epi8(packed, index, _mm512_loadu_si512(escape_end.data() + 64 - q));
}

// Line ends, deleted codes and, when `one_escape`, one escape with room for
// it: each byte is widened to a pair, (its first byte, its second), the
// pairs are packed with the bytes given kept, and the escape's other three
// bytes are put in after its pair.
template <bool one_escape>
ZODIDEZI_AVX512 inline unsigned char* place_pairs(__m512i result, std::uint64_t specials, std::uint64_t line_ends,
                                                  std::uint64_t escapes, unsigned char* out)
{
    // Every byte but a deleted one keeps its first byte: a line end's CR, an
    // escape's <. Only those two keep their second, LF or E.
    const std::uint64_t wide = line_ends | escapes;
    const std::uint64_t firsts = ~(specials & ~wide);
    __m512i heads = _mm512_mask_mov_epi8(result, line_ends, _mm512_set1_epi8(line_end[0]));
    __m512i seconds = _mm512_set1_epi8(line_end[1]);
    if constexpr (one_escape) {
        heads = _mm512_mask_mov_epi8(heads, escapes, _mm512_set1_epi8(escape_byte(0)));
        seconds = _mm512_mask_mov_epi8(seconds, escapes, _mm512_set1_epi8(escape_byte(1)));
    }
    const std::uint64_t keep_low = _pdep_u64(firsts, even_bits) | _pdep_u64(wide, odd_bits);
    const std::uint64_t keep_high = _pdep_u64(firsts >> 32, even_bits) | _pdep_u64(wide >> 32, odd_bits);
    __m512i low = _mm512_maskz_compress_epi8(keep_low, _mm512_permutex2var_epi8(heads, load(pair_index_low), seconds));
    __m512i high =
        _mm512_maskz_compress_epi8(keep_high, _mm512_permutex2var_epi8(heads, load(pair_index_high), seconds));
    std::size_t length_low = count(keep_low);
    std::size_t length_high = count(keep_high);
    if constexpr (one_escape) {
        // The half with the escape takes in its end after the bytes up to
        // its pair; the other half is left as it is (q = 64).
        const std::size_t at = _tzcnt_u64(escapes);
        const bool in_low = at < 32;
        const std::size_t q_low = count(_bzhi_u64(keep_low, static_cast<unsigned>(2 * at + 2)));
        const std::size_t q_high = in_low ? 64 : count(_bzhi_u64(keep_high, static_cast<unsigned>(2 * at - 62)));
        low = with_escape_end(low, in_low ? q_low : 64);
        high = with_escape_end(high, q_high);
        length_low += in_low ? 3 : 0;
        length_high += in_low ? 0 : 3;
    }
    _mm512_storeu_si512(out, low);
    _mm512_storeu_si512(out + length_low, high);
    return out + length_low + length_high;
}

// Any mix of specials, escapes among them: the first 60 bytes of the block,
// five slots each, packed group by group with the slots that each byte fills.
ZODIDEZI_AVX512 inline unsigned char* place_slots(__m512i result, std::uint64_t specials, std::uint64_t line_ends,
                                                  std::uint64_t escapes, unsigned char* out)
{
    const std::uint64_t deleted = specials & ~line_ends & ~escapes;
    const __m512i firsts = _mm512_mask_mov_epi8(
        _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(~deleted, result), line_ends, _mm512_set1_epi8(line_end[0])),
        escapes,
        _mm512_set1_epi8(escape_byte(0)));
    const __m512i seconds = _mm512_mask_mov_epi8(
        _mm512_maskz_mov_epi8(line_ends, _mm512_set1_epi8(line_end[1])), escapes, _mm512_set1_epi8(escape_byte(1)));
    const __m512i test = load(slot_test);
    const __m512i rest = load(escape_rest);
    for (unsigned g = 0; g < groups; ++g) {
        const __m512i bytes = _mm512_permutex2var_epi8(firsts, load(slot_index[g]), seconds);
        const std::uint64_t filled = _mm512_test_epi8_mask(bytes, test);
        const __m512i spelled = _mm512_mask_mov_epi8(bytes, rest_slots, rest);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(filled, spelled));
        out += count(filled);
    }
    return out;
}

}  // namespace

ZODIDEZI_AVX512 std::size_t convert_avx512(const unsigned char* in, std::size_t size, unsigned char* out)
{
    const __m512i table_low = _mm512_loadu_si512(vector_table.data());
    const __m512i table_high = _mm512_loadu_si512(vector_table.data() + 64);
    const __m512i space_high = _mm512_set1_epi8(static_cast<char>(zibol_space | 0x80));
    const __m512i escape = _mm512_set1_epi8(static_cast<char>(zibol_escape));
    const __m512i line_end_code = _mm512_set1_epi8(static_cast<char>(zibol_line_end));

    unsigned char* const start = out;
    std::size_t done = 0;
    // A whole block more must follow: the lone path reads the byte after the
    // block, and every path stores a whole register past its last byte.
    while (size - done >= 2 * block) {
        const __m512i bytes = _mm512_loadu_si512(in + done);
        // The permute reads the low seven bits of each byte.
        const __m512i result = _mm512_permutex2var_epi8(table_low, bytes, table_high);
        const std::uint64_t specials =
            _mm512_testn_epi8_mask(result, result) | _mm512_cmpeq_epi8_mask(bytes, space_high);
        if ((specials & (specials - 1)) == 0) {
            // Nine blocks in ten of text.
            out = place_lone(in + done, result, specials, out);
            done += block;
            continue;
        }
        const std::uint64_t line_ends = _mm512_cmpeq_epi8_mask(bytes, line_end_code);
        const std::uint64_t escapes = _mm512_cmpeq_epi8_mask(bytes, escape);
        const std::uint64_t wide = line_ends | escapes;
        if ((wide & (wide - 1)) == 0) {
            out = place_packed(in + done, result, specials, wide, out);
            done += block;
            continue;
        }
        if (escapes == 0) {
            out = place_pairs<false>(result, specials, line_ends, escapes, out);
            done += block;
            continue;
        }
        // A packed half has room for an escape beside 28 line ends.
        if ((escapes & (escapes - 1)) == 0 && count(line_ends) <= 28) {
            out = place_pairs<true>(result, specials, line_ends, escapes, out);
            done += block;
            continue;
        }
        out = place_slots(result, specials, line_ends, escapes, out);
        done += grouped;
    }
    return static_cast<std::size_t>(out - start) + convert_scalar(in + done, size - done, out);
}
