// Every kernel that this CPU runs against the scalar reference, on arbitrary
// bytes cut into pieces at arbitrary places, each piece written after an
// arbitrary prefix of output that must stay as it was. The first three bytes
// of the input choose the prefix, the cuts and how dense the specials are.
#include "convert/kernel.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> converted(convert_kernel kernel, const unsigned char* in, std::size_t size,
                                     std::size_t prefix)
{
    // Exactly the promised room after the prefix: the sanitizer's red zones
    // catch a store past it.
    auto* out = new unsigned char[prefix + size * max_output_per_byte];
    std::memset(out, 0xA5, prefix);
    const std::size_t written = kernel(in, size, out + prefix);
    for (std::size_t i = 0; i < prefix; ++i)
        if (out[i] != 0xA5)
            std::abort();  // the kernel wrote before its room
    if (written > size * max_output_per_byte)
        std::abort();
    std::vector<unsigned char> text(out + prefix, out + prefix + written);
    delete[] out;
    return text;
}

// The bytes that a vector kernel cannot write as one looked-up byte, and
// the space that shares its table entry with 0xA0.
constexpr unsigned char specials[] = {0x1B, 0x9B, 0x00, 0x80, 0x1E, 0x9E, 0xA0, 0x20};

// With a density d of 1 to 255, a byte below d becomes a special (picked by
// its value) and any other special a letter, so that the specials come at
// about d in 256 bytes: every density, none to all, is a byte away. With 0
// the bytes stay as they are.
void set_density(std::vector<unsigned char>& bytes, unsigned density)
{
    if (density == 0)
        return;
    for (unsigned char& byte : bytes) {
        if (byte < density)
            byte = specials[byte % sizeof specials];
        else if (std::memchr(specials, byte, sizeof specials) != nullptr)
            byte = static_cast<unsigned char>('a' + byte % 26);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t prefix = data[0] % 64;
    const unsigned cut_seed = data[1];
    std::vector<unsigned char> source(data + 3, data + size);
    set_density(source, data[2]);
    data = source.data();
    size = source.size();
    std::size_t count = 0;
    const named_kernel* kernels = usable_kernels(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<unsigned char> whole;
        std::size_t done = 0;
        unsigned seed = cut_seed;
        while (done < size) {
            // Pieces of 1 to 300 bytes, so that every block edge is met.
            seed = seed * 1103515245U + 12345U;
            std::size_t piece = 1 + (seed >> 16) % 300;
            if (piece > size - done)
                piece = size - done;
            // Each piece in memory of its own, so that reading past it is caught.
            std::vector<unsigned char> alone(data + done, data + done + piece);
            const std::vector<unsigned char> text = converted(kernels[k].convert, alone.data(), piece, prefix);
            whole.insert(whole.end(), text.begin(), text.end());
            done += piece;
        }
        const std::vector<unsigned char> reference = converted(convert_scalar, data, size, 0);
        if (whole != reference)
            std::abort();
    }
    return 0;
}
