// File-name patterns as Windows matches them, for systems that lack it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A pattern made ready to match many names. * matches any run of characters
// and ? any one character. As on Windows, ? also matches nothing before a dot
// or at the end, a dot before * or ? (or ending the pattern) may match the
// end of the name, and a * before a dot stops at the name's last dot: so *.*
// matches every name and *. the names without a dot.
//
// The characters are those that Windows compares: in a name that is UTF-8,
// its UTF-16 code units (one for each letter of the Basic Multilingual Plane,
// two for a character beyond it), with letter case ignored as NTFS ignores
// it; in a name that is not UTF-8 (or against a pattern that is not), its
// bytes, with letter case ignored for A to Z only. The work is linear in the
// pattern for each name, and matching allocates nothing once the longest
// name has been seen.
struct wildcard_form {
    std::vector<int> tokens;             // a letter is its index in `letters`
    std::vector<std::uint16_t> letters;  // the pattern's letters in upper case, sorted, each once
};

struct wildcard {
    wildcard_form bytes;  // for names that are not UTF-8
    wildcard_form units;  // for UTF-8 names, when the pattern is UTF-8 too
    bool utf8 = false;
    // Scratch for one name: its characters, then sets of its positions, one
    // bit per position.
    std::vector<std::uint16_t> characters;
    std::vector<std::uint64_t> by_letter;  // for each of the pattern's letters: where it stands
    std::vector<std::uint64_t> sets;       // the reached positions, dots, ends
    std::size_t words = 0;
};

void wildcard_prepare(wildcard& pattern, std::string_view text);

// 1 when `name` matches the prepared pattern.
int wildcard_matches(wildcard& pattern, std::string_view name);

// The same, for one name.
int wildcard_match(std::string_view pattern, std::string_view name);

// What an NTFS directory sorts a name by: its characters as above, in upper
// case, compared as numbers one by one.
std::u16string directory_key(std::string_view name);

// Negative, 0 or positive as `a` sorts before, with or after `b` in the order
// of an NTFS directory: by their keys, ties broken by the raw bytes.
int directory_order(std::string_view a, std::string_view b);
