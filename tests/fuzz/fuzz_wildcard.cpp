// The wildcard matcher and the name order against plain references written
// from the rules: a pattern and a name, split at the first zero byte.
#include "platform/posix/upcase_table.hpp"
#include "platform/posix/wildcard.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// NTFS's upper case, run by run.
unsigned upper(unsigned unit)
{
    for (const upcase_run& run : upcase_runs)
        if (unit >= run.first && unit <= run.last && (unit - run.first) % run.stride == 0)
            return static_cast<unsigned>(static_cast<int>(unit) + run.offset);
    return unit;
}

// The UTF-16 code units of UTF-8 `text`; false when it is not UTF-8.
bool utf16_of(const std::string& text, std::vector<unsigned>& units)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
        if (length == 0 || text.size() - i < length)
            return false;
        unsigned code = length == 1 ? lead : lead & (0x7FU >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next >> 6 != 2)
                return false;
            code = code << 6 | (next & 0x3FU);
        }
        const unsigned shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        if (code < 0x10000) {
            units.push_back(code);
        } else {
            units.push_back(0xD800 + ((code - 0x10000) >> 10));
            units.push_back(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return true;
}

// The characters compared, in upper case: UTF-16 code units when `as_text`
// and the text is UTF-8, else bytes with A to Z in upper case.
std::vector<unsigned> folded(const std::string& text, bool as_text)
{
    std::vector<unsigned> units;
    if (as_text && utf16_of(text, units)) {
        for (unsigned& unit : units)
            unit = upper(unit);
        return units;
    }
    units.clear();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units.push_back(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    }
    return units;
}

bool is_utf8(const std::string& text)
{
    std::vector<unsigned> units;
    return utf16_of(text, units);
}

// Windows' rules, one character at a time, remembering what is known. The
// characters are UTF-16 code units when both are UTF-8, else bytes.
struct reference_match {
    std::vector<unsigned> pattern;
    std::vector<unsigned> name;
    std::size_t last_dot;
    std::vector<signed char> known;

    reference_match(const std::string& p, const std::string& n) : reference_match(p, n, is_utf8(p) && is_utf8(n)) {}

    reference_match(const std::string& p, const std::string& n, bool as_text)
        : pattern(folded(p, as_text)), name(folded(n, as_text)), last_dot(std::string::npos),
          known((pattern.size() + 1) * (name.size() + 1), -1)
    {
        for (std::size_t j = 0; j < name.size(); ++j)
            if (name[j] == '.')
                last_dot = j;
    }

    bool at(std::size_t i, std::size_t j)
    {
        signed char& memo = known[i * (name.size() + 1) + j];
        if (memo < 0)
            memo = matches(i, j) ? 1 : 0;
        return memo == 1;
    }

    bool matches(std::size_t i, std::size_t j)
    {
        if (i == pattern.size())
            return j == name.size();
        const unsigned c = pattern[i];
        const bool last = i + 1 == pattern.size();
        const unsigned next = last ? 0 : pattern[i + 1];
        const bool more = j < name.size();
        if (c == '*') {
            // Before a dot a star never takes the name's last dot.
            if (at(i + 1, j))
                return true;
            if (!more || (next == '.' && j == last_dot))
                return false;
            return at(i, j + 1);
        }
        if (c == '?')
            return more && name[j] != '.' ? at(i + 1, j + 1) : at(i + 1, j);
        if (c == '.' && (next == '?' || next == '*' || last))
            return more ? name[j] == '.' && at(i + 1, j + 1) : at(i + 1, j);
        return more && name[j] == c && at(i + 1, j + 1);
    }
};

// The upper-case characters compared as numbers, then the bytes.
int reference_order(const std::string& a, const std::string& b)
{
    const std::vector<unsigned> upper_a = folded(a, true);
    const std::vector<unsigned> upper_b = folded(b, true);
    if (upper_a != upper_b)
        return upper_a < upper_b ? -1 : 1;
    return a.compare(b);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string pattern = input.substr(0, cut);
    const std::string name = cut == std::string::npos ? "" : input.substr(cut + 1);
    if (pattern.size() > 200 || name.size() > 300)
        return 0;

    reference_match reference(pattern, name);
    if (wildcard_match(pattern, name) != (reference.at(0, 0) ? 1 : 0))
        std::abort();
    // Prepared once and used for several names, as the search does.
    wildcard prepared;
    wildcard_prepare(prepared, pattern);
    for (const std::string& other : {name, pattern, std::string("."), name + name})
        if (wildcard_matches(prepared, other) != (reference_match(pattern, other).at(0, 0) ? 1 : 0))
            std::abort();

    if (sign(directory_order(pattern, name)) != sign(reference_order(pattern, name))
        || sign(directory_order(pattern, name)) != -sign(directory_order(name, pattern)))
        std::abort();
    return 0;
}
