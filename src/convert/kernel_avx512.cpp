// 64 bytes at a time: one two-table byte permute is the whole 128-entry
// lookup, and every output byte is placed in registers. Nearly every block
// takes one path whose cost does not depend on where its specials fall: each
// byte is widened to a pair of bytes, (first, second) of what it gives, the
// pairs of each half of the block are packed with a compress, and a half's
// one escape code gets its last three bytes put in by a permute. A half with
// two escapes or more (text dense in escape sequences) sends its block to
// the other path, which gives each of 60 bytes five slots, all that one byte
// can become, and packs the slots that each byte fills.
#include "convert/derived_tables.hpp"
#include "convert/kernel.hpp"
#include "convert/x86_kernels.hpp"

#include <immintrin.h>

#define ZODIDEZI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace {

constexpr std::size_t block = 64;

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

// What an escape gives after its pair.
constexpr std::size_t escape_rest_length = slots - 2;

// A half of a block takes the pairs path with at most one escape, and with
// room for its last bytes: a half packs to at most its 32 bytes and one more
// for each line end or escape.
constexpr std::size_t most_wide_with_escape = block - block / 2 - escape_rest_length;

// Not 0 for a half of a block with two escapes or more, or with an escape
// and more line ends and escapes than leave it room.
ZODIDEZI_AVX512 inline std::uint64_t half_misfit(std::uint64_t escapes_in_half, std::uint64_t wide_in_half)
{
    const std::uint64_t crowded = count(wide_in_half) > most_wide_with_escape ? escapes_in_half : 0;
    return _blsr_u64(escapes_in_half) | crowded;
}

// Whether both halves take the pairs path, tested with one branch.
ZODIDEZI_AVX512 inline bool fits_pairs(std::uint64_t line_ends, std::uint64_t escapes)
{
    const std::uint64_t wide = line_ends | escapes;
    return (half_misfit(escapes & 0xFFFFFFFF, wide & 0xFFFFFFFF) | half_misfit(escapes >> 32, wide >> 32)) == 0;
}

// One packed half with an escape's last three bytes put in after its first
// q bytes (see insert_delta).
ZODIDEZI_AVX512 inline __m512i with_escape_end(__m512i packed, std::size_t q)
{
    const __m512i index = _mm512_add_epi8(load(counting), _mm512_loadu_si512(insert_delta.data() + 64 - q));
    return _mm512_permutex2var_epi8(packed, index, _mm512_loadu_si512(escape_end.data() + 64 - q));
}

// The constants of the loop, made once. Each is hidden from the optimizer,
// which would otherwise make it again from an immediate in every block.
struct constants {
    __m512i table_low;
    __m512i table_high;
    __m512i space_high;
    __m512i escape;
    __m512i line_end_code;
    // The first and second bytes that a line end and an escape give.
    __m512i line_end_first;
    __m512i line_end_second;
    __m512i escape_first;
    __m512i escape_second;
    // The first and the second byte of each pair.
    std::uint64_t even_bits;
    std::uint64_t odd_bits;
};

ZODIDEZI_AVX512 inline constants make_constants()
{
    constants made{_mm512_loadu_si512(vector_table.data()),
                   _mm512_loadu_si512(vector_table.data() + 64),
                   _mm512_set1_epi8(static_cast<char>(zibol_space | 0x80)),
                   _mm512_set1_epi8(static_cast<char>(zibol_escape)),
                   _mm512_set1_epi8(static_cast<char>(zibol_line_end)),
                   _mm512_set1_epi8(line_end[0]),
                   _mm512_set1_epi8(line_end[1]),
                   _mm512_set1_epi8(escape_byte(0)),
                   _mm512_set1_epi8(escape_byte(1)),
                   0x5555555555555555,
                   0xAAAAAAAAAAAAAAAA};
    __asm__(""
            : "+v"(made.space_high),
              "+v"(made.escape),
              "+v"(made.line_end_code),
              "+v"(made.line_end_first),
              "+v"(made.line_end_second),
              "+v"(made.escape_first),
              "+v"(made.escape_second),
              "+r"(made.even_bits),
              "+r"(made.odd_bits));
    return made;
}

// The packed bytes of a half up to and with its escape's pair; with no
// escape in the half, all of them.
ZODIDEZI_AVX512 inline std::size_t count_to_escape(std::uint64_t keep, std::uint64_t escapes_in_half)
{
    return count(_bzhi_u64(keep, static_cast<unsigned>(2 * _tzcnt_u64(escapes_in_half) + 2)));
}

// Line ends, deleted codes and, when `with_escapes`, at most one escape in
// each half with room for it: each byte is widened to a pair, (its first
// byte, its second), the pairs of each half are packed with the bytes given
// kept, and an escape's other three bytes are put in after its pair. A half
// without an escape puts them in after its end, where the next bytes are
// written over them.
template <bool with_escapes>
ZODIDEZI_AVX512 inline unsigned char* place_pairs(const constants& is, __m512i result, std::uint64_t specials,
                                                  std::uint64_t line_ends, std::uint64_t escapes, unsigned char* out)
{
    // Every byte but a deleted one keeps its first byte: a line end's CR, an
    // escape's <. Only those two keep their second, LF or E.
    const std::uint64_t wide = line_ends | escapes;
    const std::uint64_t firsts = ~(specials & ~wide);
    __m512i heads = _mm512_mask_mov_epi8(result, line_ends, is.line_end_first);
    __m512i seconds = is.line_end_second;
    if constexpr (with_escapes) {
        heads = _mm512_mask_mov_epi8(heads, escapes, is.escape_first);
        seconds = _mm512_mask_mov_epi8(seconds, escapes, is.escape_second);
    }
    const std::uint64_t keep_low = _pdep_u64(firsts, is.even_bits) | _pdep_u64(wide, is.odd_bits);
    const std::uint64_t keep_high = _pdep_u64(firsts >> 32, is.even_bits) | _pdep_u64(wide >> 32, is.odd_bits);
    __m512i low = _mm512_maskz_compress_epi8(keep_low, _mm512_permutex2var_epi8(heads, load(pair_index_low), seconds));
    __m512i high =
        _mm512_maskz_compress_epi8(keep_high, _mm512_permutex2var_epi8(heads, load(pair_index_high), seconds));
    std::size_t length_low = count(keep_low);
    std::size_t length_high = count(keep_high);
    if constexpr (with_escapes) {
        const std::uint64_t escapes_low = escapes & 0xFFFFFFFF;
        const std::uint64_t escapes_high = escapes >> 32;
        low = with_escape_end(low, count_to_escape(keep_low, escapes_low));
        high = with_escape_end(high, count_to_escape(keep_high, escapes_high));
        length_low += escape_rest_length * count(escapes_low);
        length_high += escape_rest_length * count(escapes_high);
    }
    _mm512_storeu_si512(out, low);
    _mm512_storeu_si512(out + length_low, high);
    return out + length_low + length_high;
}

// Any mix of specials, escapes among them: the first 60 bytes of the block,
// five slots each, packed group by group with the slots that each byte fills.
ZODIDEZI_AVX512 inline unsigned char* place_slots(const constants& is, __m512i result, std::uint64_t specials,
                                                  std::uint64_t line_ends, std::uint64_t escapes, unsigned char* out)
{
    const std::uint64_t deleted = specials & ~line_ends & ~escapes;
    const __m512i firsts = _mm512_mask_mov_epi8(
        _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(~deleted, result), line_ends, is.line_end_first),
        escapes,
        is.escape_first);
    const __m512i seconds =
        _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(line_ends, is.line_end_second), escapes, is.escape_second);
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
    const constants is = make_constants();

    unsigned char* const start = out;
    std::size_t done = 0;
    // Either path stores at most two registers past its output, which the
    // room of a whole block's bytes holds.
    while (size - done >= block) {
        const __m512i bytes = _mm512_loadu_si512(in + done);
        // The permute reads the low seven bits of each byte.
        const __m512i result = _mm512_permutex2var_epi8(is.table_low, bytes, is.table_high);
        const std::uint64_t specials =
            _mm512_testn_epi8_mask(result, result) | _mm512_cmpeq_epi8_mask(bytes, is.space_high);
        const std::uint64_t line_ends = _mm512_cmpeq_epi8_mask(bytes, is.line_end_code);
        const std::uint64_t escapes = _mm512_cmpeq_epi8_mask(bytes, is.escape);
        // Text and most blocks of random bytes hold no escape; text dense in
        // escape sequences holds several in each half.
        if (escapes == 0) {
            out = place_pairs<false>(is, result, specials, line_ends, escapes, out);
            done += block;
        } else if (fits_pairs(line_ends, escapes)) {
            out = place_pairs<true>(is, result, specials, line_ends, escapes, out);
            done += block;
        } else {
            out = place_slots(is, result, specials, line_ends, escapes, out);
            done += grouped;
        }
    }
    return static_cast<std::size_t>(out - start) + convert_scalar(in + done, size - done, out);
}
