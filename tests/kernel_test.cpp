// Every kernel that this CPU runs, against a plain byte-by-byte reference
// written from the conversion rules. Inputs end at an inaccessible page and
// each output's room (five bytes a byte) ends at one, so a read or a store
// one byte too far faults.
#include "convert/kernel.hpp"
#include "convert/zibol_table.hpp"
#include "guarded_memory.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so it lives beside the type.
void PrintTo(const named_kernel& kernel, std::ostream* os);
void PrintTo(const named_kernel& kernel, std::ostream* os)
{
    *os << kernel.name;
}

namespace {

std::string reference(const std::string& source)
{
    std::string text;
    for (const char c : source) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1B)
            text += "<ESC>";
        else if (byte == 0x20)
            text += ' ';
        else if (byte == 0x9B)
            text += "\r\n";
        else if (zibol_table[byte & 0x7F] != 0x20)
            text += static_cast<char>(zibol_table[byte & 0x7F]);
    }
    return text;
}

// The bytes that are not translated one to one, and the space that shares
// its table entry with 0xA0.
const unsigned char specials[] = {0x1B, 0x9B, 0x00, 0x80, 0x1E, 0x9E, 0xA0, 0x20};

std::string converted(convert_kernel kernel, const std::string& source)
{
    guarded_memory in(source.size());
    if (!source.empty())
        std::memcpy(in.data, source.data(), source.size());
    guarded_memory out(source.size() * max_output_per_byte);
    const std::size_t written = kernel(in.data, in.size, out.data);
    EXPECT_LE(written, out.size);
    return std::string(reinterpret_cast<const char*>(out.data), written < out.size ? written : out.size);
}

// The bytes as \xHH, for messages about inputs that are mostly unprintable.
std::string hex(const std::string& bytes)
{
    std::string shown;
    for (const char c : bytes) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "\\x%02X", static_cast<unsigned char>(c));
        shown += digits;
    }
    return shown;
}

// Equal bytes, or where they first differ and the bytes around that place:
// a failure on a megabyte of output says what went wrong, and where.
testing::AssertionResult same_bytes(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const std::size_t from = at < 16 ? 0 : at - 16;
    return testing::AssertionFailure() << "first difference at byte " << at << " (" << got.size() << " bytes, "
                                       << expected.size() << " expected); from byte " << from << ":\n     got "
                                       << hex(got.substr(from, 48)) << "\nexpected " << hex(expected.substr(from, 48));
}

std::string random_text(std::mt19937& random, const std::vector<unsigned char>& alphabet, std::size_t size)
{
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(alphabet[pick(random)]);
    return text;
}

std::vector<named_kernel> kernels()
{
    std::size_t count = 0;
    const named_kernel* all = usable_kernels(count);
    return std::vector<named_kernel>(all, all + count);
}

class Kernel : public testing::TestWithParam<named_kernel> {};

TEST_P(Kernel, EveryByteValueAtEveryOffsetOfEveryLengthTo160)
{
    const convert_kernel kernel = GetParam().convert;
    for (std::size_t size = 1; size <= 160; ++size) {
        guarded_memory in(size);
        guarded_memory out(size * max_output_per_byte);
        for (std::size_t at = 0; at < size; ++at) {
            for (int value = 0; value < 256; ++value) {
                std::memset(in.data, 'a', size);
                in.data[at] = static_cast<unsigned char>(value);
                const std::string expected = std::string(at, 'a') + reference(std::string(1, static_cast<char>(value)))
                                           + std::string(size - at - 1, 'a');
                const std::size_t written = kernel(in.data, size, out.data);
                ASSERT_TRUE(written == expected.size() && std::memcmp(out.data, expected.data(), written) == 0)
                    << "byte 0x" << std::hex << value << std::dec << " at " << at << " of " << size;
            }
        }
    }
    guarded_memory out(0);
    EXPECT_EQ(kernel(out.data, 0, out.data), 0u);
}

TEST_P(Kernel, RunsOfEachSpecialCode)
{
    std::vector<std::size_t> lengths;
    for (std::size_t size = 1; size <= 200; ++size)
        lengths.push_back(size);
    for (std::size_t size : {255U, 256U, 257U, 16383U, 16384U, 16385U, 65535U, 65536U, 65537U})
        lengths.push_back(size);
    for (const unsigned char code : specials) {
        const std::string one = reference(std::string(1, static_cast<char>(code)));
        for (const std::size_t size : lengths) {
            std::string expected;
            for (std::size_t i = 0; i < size; ++i)
                expected += one;
            ASSERT_TRUE(same_bytes(converted(GetParam().convert, std::string(size, static_cast<char>(code))), expected))
                << "a run of " << size << " bytes 0x" << std::hex << int{code};
        }
    }
}

TEST_P(Kernel, RandomTextFromSpecialHeavyAlphabets)
{
    std::vector<unsigned char> every_byte(256);
    for (int value = 0; value < 256; ++value)
        every_byte[static_cast<std::size_t>(value)] = static_cast<unsigned char>(value);
    const std::vector<std::vector<unsigned char>> alphabets = {
        {0x1B, 0x9B, 'a'},                         // escapes and line ends among letters
        {0x00, 0xA0, 0x20, 0x9B, 0xC1, 0x27},      // deletions next to spaces and line ends
        {0x1B, 0x9B},                              // nothing one to one at all
        {'a', 'b', 0x2A, 0x27, 0x29, 0x20, 0x9B},  // text
        every_byte,
    };
    std::mt19937 random(20261211);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    for (const auto& alphabet : alphabets) {
        for (int round = 0; round < 200; ++round) {
            const std::string source = random_text(random, alphabet, length(random));
            ASSERT_TRUE(same_bytes(converted(GetParam().convert, source), reference(source)))
                << "source " << hex(source);
        }
    }
}

// A vector kernel places a block by how many specials it holds and which:
// every density from none to every byte, for each kind of special alone and
// all mixed, at random places among one-to-one letters.
TEST_P(Kernel, SpecialsAtEveryDensity)
{
    const std::vector<unsigned char> letters = {'a', 'Z', '9', 0x20, 0x27, 0x2A, 0xC1, 0xFF, 0x8A};
    const std::vector<std::vector<unsigned char>> kinds = {
        {0x1B},                                  // escapes: five bytes
        {0x9B},                                  // line ends: two bytes
        {0x00, 0x80, 0x1E, 0x9E, 0xA0},          // nothing at all
        {specials, specials + sizeof specials},  // all of them
    };
    const std::size_t densities[] = {0, 1, 2, 3, 5, 8, 13, 24, 40, 60, 63, 64};
    std::mt19937 random(852);
    std::uniform_int_distribution<std::size_t> length(0, 2000);
    std::vector<std::size_t> places(64);
    for (const auto& kind : kinds) {
        std::uniform_int_distribution<std::size_t> pick(0, kind.size() - 1);
        for (const std::size_t per_block : densities) {
            for (int round = 0; round < 20; ++round) {
                std::string source = random_text(random, letters, length(random));
                for (std::size_t block = 0; block < source.size(); block += 64) {
                    for (std::size_t i = 0; i < 64; ++i)
                        places[i] = block + i;
                    std::shuffle(places.begin(), places.end(), random);
                    for (std::size_t i = 0; i < per_block; ++i)
                        if (places[i] < source.size())
                            source[places[i]] = static_cast<char>(kind[pick(random)]);
                }
                ASSERT_TRUE(same_bytes(converted(GetParam().convert, source), reference(source)))
                    << per_block << " specials a block; source " << hex(source);
            }
        }
    }
}

// Runs of escape codes that start before a block's edge and end after it:
// among letters, next to line ends and deleted codes, and beside 28 or 29
// line ends at the start of either half of every 64 bytes, where an escape's
// five bytes fill a packed half of a block or would overflow it.
TEST_P(Kernel, EscapeRunsAcrossBlockEdges)
{
    std::string mixed(330, 'a');
    for (std::size_t at = 5; at < mixed.size(); at += 23)
        mixed[at] = static_cast<char>(at % 2 == 0 ? 0x9B : 0x80);
    std::vector<std::string> backgrounds = {std::string(330, 'a'), mixed};
    for (const std::size_t half : {0U, 32U}) {
        for (const std::size_t line_ends : {28U, 29U}) {
            std::string background(330, 'a');
            for (std::size_t at = 0; at < background.size(); ++at)
                if (at % 64 >= half && at % 64 < half + line_ends)
                    background[at] = '\x9B';
            backgrounds.push_back(background);
        }
    }
    for (const std::string& background : backgrounds) {
        for (std::size_t run = 1; run <= 20; ++run) {
            for (std::size_t start = 0; start + run <= 210; ++start) {
                std::string source = background;
                source.replace(start, run, run, '\x1B');
                ASSERT_TRUE(same_bytes(converted(GetParam().convert, source), reference(source)))
                    << run << " escapes from byte " << start << "; source " << hex(source);
            }
        }
    }
}

TEST_P(Kernel, AWholeFileFedInRandomPieces)
{
    std::mt19937 random(1250);
    std::vector<unsigned char> mixed(256);
    for (int value = 0; value < 256; ++value)
        mixed[static_cast<std::size_t>(value)] = static_cast<unsigned char>(value);
    for (const unsigned char code : specials)
        mixed.insert(mixed.end(), 16, code);
    const std::string whole = random_text(random, mixed, 1 << 20);
    std::uniform_int_distribution<std::size_t> piece(1, 70000);
    std::string pieces;
    for (std::size_t done = 0; done < whole.size();) {
        const std::size_t size = std::min(piece(random), whole.size() - done);
        pieces += converted(GetParam().convert, whole.substr(done, size));
        done += size;
    }
    EXPECT_TRUE(same_bytes(pieces, reference(whole)));
}

INSTANTIATE_TEST_SUITE_P(Usable, Kernel, testing::ValuesIn(kernels()),
                         [](const testing::TestParamInfo<named_kernel>& tested) { return tested.param.name; });

// The kernels that the CPU and the system offer, asked of the compiler's own
// CPU check rather than of the dispatch, narrowest first.
std::vector<std::string> offered_kernels()
{
    std::vector<std::string> names = {"scalar"};
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                     && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")
                     && __builtin_cpu_supports("avx512vbmi2");
    if (avx2)
        names.emplace_back("avx2");
    if (avx2 && avx512)
        names.emplace_back("avx512");
#endif
    return names;
}

TEST(KernelChoice, TheUsableKernelsAreTheOnesOffered)
{
    std::vector<std::string> usable;
    for (const named_kernel& kernel : kernels())
        usable.emplace_back(kernel.name);
    EXPECT_EQ(usable, offered_kernels());
}

TEST(KernelChoice, TheWidestUsableKernelUnderTheBuildsCap)
{
    const std::vector<std::string> offered = offered_kernels();
    const std::string cap = kernel_cap;
    const std::vector<std::string> order = {"scalar", "avx2", "avx512"};
    ASSERT_TRUE(cap == "auto" || std::find(order.begin(), order.end(), cap) != order.end()) << "cap " << cap;
    std::string widest = "scalar";
    for (const std::string& name : order) {
        if (std::find(offered.begin(), offered.end(), name) != offered.end())
            widest = name;
        if (name == cap)
            break;
    }
    std::string chosen = "none of them";
    for (const named_kernel& kernel : kernels())
        if (kernel.convert == convert_block)
            chosen = kernel.name;
    EXPECT_EQ(chosen, widest) << "cap " << cap;
}

}  // namespace
