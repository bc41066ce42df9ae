// The split of an argument and the naming of an output, by their
// properties: the parts make the argument again, only the directory part
// holds a separator and ends with one; an output name ends in .txt, keeps
// the name up to its last dot (or the whole name and a dot), replaces no
// dot, and names itself again.
#include "cli/run.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string argument(reinterpret_cast<const char*>(data), size);
    std::string directory;
    std::string pattern;
    split_argument(argument, directory, pattern);
    if (directory + pattern != argument || pattern.find_first_of("\\/") != std::string::npos)
        std::abort();
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/')
        std::abort();

    const std::string output = output_name_for(pattern);
    if (output.size() < 4 || output.compare(output.size() - 4, 4, ".txt") != 0)
        std::abort();
    // What stands before "txt": the name up to a dot of its own, or the
    // whole name with a dot added; what it replaced holds no dot.
    const std::string kept = output.substr(0, output.size() - 3);
    const bool own_dot = pattern.compare(0, kept.size(), kept) == 0;
    if (!own_dot && kept != pattern + ".")
        std::abort();
    if (own_dot && pattern.find('.', kept.size()) != std::string::npos)
        std::abort();
    if (output_name_for(output) != output)
        std::abort();
    return 0;
}
