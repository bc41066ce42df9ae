// The conversion kernels alone, in memory: every kernel that this CPU runs
// converts each input in the pieces that the program hands it, into an
// output buffer laid out as the program's, with no file and no system call.
// Every kernel's whole output is first checked against the scalar kernel's.
//
// Usage: kernel_bench [--passes N] [--mib M] [--kernel NAME] [--raw] NAME=FILE...
//
// The first M MiB of each FILE (default 32; a shorter file is repeated) are
// timed N times (default 15, at least 1) after one pass that is not counted;
// within a pass every kernel takes every input in turn, so that all see the
// same machine. The table gives the median of the passes in GB/s of input
// (10^9 bytes a second). --raw prints one line a timed conversion instead,
// "kernel input seconds", for a script that takes medians over several runs.
// --kernel times that kernel alone (under callgrind, say, whose count per
// function leaves out the check).
#include "convert/kernel.hpp"
#include "stream/stream.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The program converts a read block in pieces whose output always fits the
// output's room.
constexpr std::size_t piece = output_room_size / max_output_per_byte;

struct input {
    std::string name;
    std::vector<unsigned char> bytes;
};

struct options {
    int passes = 15;
    std::size_t mib = 32;
    std::string kernel;
    bool raw = false;
    std::vector<input> inputs;
};

[[noreturn]] void usage()
{
    std::fputs("usage: kernel_bench [--passes N] [--mib M] [--kernel NAME] [--raw] NAME=FILE...\n", stderr);
    std::exit(2);
}

// The file's first `size` bytes, repeated if it has fewer.
std::vector<unsigned char> repeated(const std::string& path, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "kernel_bench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> bytes(size);
    const std::size_t got = std::fread(bytes.data(), 1, size, file);
    std::fclose(file);
    if (got == 0) {
        std::fprintf(stderr, "kernel_bench: %s is empty\n", path.c_str());
        std::exit(1);
    }
    for (std::size_t at = got; at < size; ++at)
        bytes[at] = bytes[at - got];
    return bytes;
}

options parse(int argc, char** argv)
{
    options parsed;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        const std::size_t equals = arg.find('=');
        if (arg == "--passes" && has_value)
            parsed.passes = std::atoi(argv[++i]);
        else if (arg == "--mib" && has_value)
            parsed.mib = static_cast<std::size_t>(std::atoi(argv[++i]));
        else if (arg == "--kernel" && has_value)
            parsed.kernel = argv[++i];
        else if (arg == "--raw")
            parsed.raw = true;
        else if (equals != std::string::npos && arg[0] != '-') {
            parsed.inputs.push_back({arg.substr(0, equals), {}});
            paths.push_back(arg.substr(equals + 1));
        } else
            usage();
    }
    if (parsed.passes < 1 || parsed.mib < 1 || parsed.inputs.empty())
        usage();
    for (std::size_t i = 0; i < paths.size(); ++i)
        parsed.inputs[i].bytes = repeated(paths[i], parsed.mib << 20);
    return parsed;
}

// The whole input in pieces, written one after another.
std::vector<unsigned char> converted_whole(convert_kernel kernel, const std::vector<unsigned char>& in)
{
    std::vector<unsigned char> out(in.size() * max_output_per_byte);
    std::size_t written = 0;
    for (std::size_t done = 0; done < in.size(); done += piece)
        written += kernel(in.data() + done, std::min(piece, in.size() - done), out.data() + written);
    out.resize(written);
    return out;
}

// As the program converts: each read block copied into the source's buffer
// (untimed, as the read is not the kernel's), then converted piece by piece,
// each piece into the room after what the output holds, and a write block's
// worth taken away whenever that much is there. Returns the seconds taken.
double timed(convert_kernel kernel, const std::vector<unsigned char>& in, unsigned char* block, unsigned char* output)
{
    std::chrono::steady_clock::duration taken{};
    std::size_t used = 0;
    for (std::size_t start = 0; start < in.size(); start += read_block) {
        const std::size_t filled = std::min(read_block, in.size() - start);
        std::memcpy(block, in.data() + start, filled);
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t done = 0; done < filled; done += piece) {
            used += kernel(block + done, std::min(piece, filled - done), output + used);
            if (used >= write_block)
                used -= write_block;
        }
        taken += std::chrono::steady_clock::now() - begin;
    }
    return std::chrono::duration<double>(taken).count();
}

// The copy that the kernels are measured against: the piece's bytes as they are.
std::size_t copy(const unsigned char* in, std::size_t size, unsigned char* out)
{
    std::memcpy(out, in, size);
    return size;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const options chosen = parse(argc, argv);
    std::size_t count = 0;
    const named_kernel* usable = usable_kernels(count);
    // In the table's order: the copy, as a yardstick (not checked), then the
    // widest kernel first.
    std::vector<named_kernel> kernels = {{"memcpy", copy}};
    for (std::size_t k = count; k-- > 0;)
        kernels.push_back(usable[k]);
    if (!chosen.kernel.empty()) {
        const auto named = std::find_if(
            kernels.begin(), kernels.end(), [&](const named_kernel& kernel) { return chosen.kernel == kernel.name; });
        if (named == kernels.end()) {
            std::fprintf(stderr, "kernel_bench: this CPU does not run the kernel %s\n", chosen.kernel.c_str());
            return 1;
        }
        kernels = {*named};
    }

    for (const input& source : chosen.inputs) {
        const std::vector<unsigned char> reference = converted_whole(convert_scalar, source.bytes);
        for (const named_kernel& kernel : kernels) {
            if (kernel.convert == copy)
                continue;
            const std::vector<unsigned char> text = converted_whole(kernel.convert, source.bytes);
            if (text != reference) {
                const auto differ = std::mismatch(text.begin(), text.end(), reference.begin(), reference.end());
                std::fprintf(stderr,
                             "kernel_bench: %s differs from scalar on %s at output byte %zu\n",
                             kernel.name,
                             source.name.c_str(),
                             static_cast<std::size_t>(differ.first - text.begin()));
                return 1;
            }
        }
    }

    std::vector<unsigned char> block(read_block);
    std::vector<unsigned char> output(write_block + output_room_size);
    // seconds[kernel][input] over the passes.
    std::vector<std::vector<std::vector<double>>> seconds(kernels.size(),
                                                          std::vector<std::vector<double>>(chosen.inputs.size()));
    for (int pass = -1; pass < chosen.passes; ++pass) {
        for (std::size_t i = 0; i < chosen.inputs.size(); ++i) {
            for (std::size_t k = 0; k < kernels.size(); ++k) {
                const double taken = timed(kernels[k].convert, chosen.inputs[i].bytes, block.data(), output.data());
                if (pass < 0)
                    continue;
                seconds[k][i].push_back(taken);
                if (chosen.raw)
                    std::printf("%s %s %.9f\n", kernels[k].name, chosen.inputs[i].name.c_str(), taken);
            }
        }
    }
    if (chosen.raw)
        return 0;

    std::printf("| kernel |");
    for (const input& source : chosen.inputs)
        std::printf(" %s GB/s |", source.name.c_str());
    std::printf("\n|---|");
    for (std::size_t i = 0; i < chosen.inputs.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        std::printf("| %s |", kernels[k].name);
        for (std::size_t i = 0; i < chosen.inputs.size(); ++i)
            std::printf(" %.2f |", static_cast<double>(chosen.inputs[i].bytes.size()) / median(seconds[k][i]) / 1e9);
        std::printf("\n");
    }
    return 0;
}
