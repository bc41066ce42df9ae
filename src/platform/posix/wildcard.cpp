#include "platform/posix/wildcard.hpp"

#include "platform/posix/upcase_table.hpp"

#include <algorithm>
#include <iterator>

namespace {

// The pattern is rewritten into the DOS wildcards that Windows itself
// matches with, as negative tokens; a letter's token is its index among the
// pattern's letters.
constexpr int any_run = -1;   // *
constexpr int dos_star = -2;  // * before a dot: never takes the name's last dot
constexpr int dos_qm = -3;    // ?: one character, or none before a dot or the end
constexpr int dos_dot = -4;   // a dot, or the end of the name

std::uint16_t ascii_upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<std::uint16_t>(c - 'a' + 'A') : c;
}

std::uint16_t upcase(std::uint16_t unit)
{
    const upcase_run* const run = std::lower_bound(std::begin(upcase_runs),
                                                   std::end(upcase_runs),
                                                   unit,
                                                   [](const upcase_run& r, std::uint16_t u) { return r.last < u; });
    if (run == std::end(upcase_runs) || unit < run->first || (unit - run->first) % run->stride != 0)
        return unit;
    return static_cast<std::uint16_t>(unit + run->offset);
}

// The length of the UTF-8 sequence at `at`, beyond ASCII, with its code
// point; 0 when the bytes there are not one (overlong, a surrogate, beyond
// U+10FFFF, cut off).
std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        code = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0U) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3FU);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool is_utf8(std::string_view text)
{
    char32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence(text, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// A name read as the characters that are compared, in upper case, one at a
// time: UTF-16 code units when it is UTF-8 (and `as_text` allows it), else
// bytes.
struct folded_characters {
    std::string_view text;
    bool utf16;
    std::size_t at = 0;
    std::uint16_t low_half = 0;  // of a surrogate pair, still to come

    explicit folded_characters(std::string_view name, bool as_text = true) : text(name), utf16(as_text && is_utf8(name))
    {}

    bool next(std::uint16_t& unit)
    {
        if (low_half != 0) {
            unit = low_half;
            low_half = 0;
            return true;
        }
        if (at == text.size())
            return false;
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!utf16 || byte < 0x80) {
            unit = ascii_upper(byte);
            ++at;
            return true;
        }
        char32_t code = 0;
        at += utf8_sequence(text, at, code);
        if (code < 0x10000) {
            unit = upcase(static_cast<std::uint16_t>(code));
            return true;
        }
        code -= 0x10000;
        unit = static_cast<std::uint16_t>(0xD800 + (code >> 10));
        low_half = static_cast<std::uint16_t>(0xDC00 + (code & 0x3FFU));
        return true;
    }
};

bool is_star(int token)
{
    return token == any_run || token == dos_star;
}

// The sets of name positions 0 to n (n + 1 bits) that a match moves
// through, `words` words each.
struct position_sets {
    std::uint64_t* reached;
    std::uint64_t* next;
    std::uint64_t* dots;            // positions of a dot
    std::uint64_t* up_to_last_dot;  // positions 0 to the last dot, if any
    std::size_t words;
    std::size_t end;  // n: the position after the last character
};

bool has(const std::uint64_t* set, std::size_t position)
{
    return (set[position / 64] >> (position % 64)) & 1U;
}

void put(std::uint64_t* set, std::size_t position)
{
    set[position / 64] |= std::uint64_t{1} << (position % 64);
}

void take(std::uint64_t* set, std::size_t position)
{
    set[position / 64] &= ~(std::uint64_t{1} << (position % 64));
}

// `to` = `from` moved one position on (each bit from j to j + 1).
void step(const std::uint64_t* from, std::uint64_t* to, std::size_t words)
{
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t word = from[w];
        to[w] = (word << 1) | carry;
        carry = word >> 63;
    }
}

// Every position from the first one in `set` on, up to `end`.
void from_first_on(std::uint64_t* set, std::size_t words, std::size_t end)
{
    std::size_t w = 0;
    while (w < words && set[w] == 0)
        ++w;
    if (w == words)
        return;
    set[w] |= ~(set[w] - 1);  // the lowest bit and all above it
    for (++w; w < words; ++w)
        set[w] = ~std::uint64_t{0};
    const std::size_t used = (end + 1) % 64;
    if (used != 0)
        set[words - 1] &= (std::uint64_t{1} << used) - 1;
}

void advance(int token, const std::uint64_t* by_letter, position_sets& s)
{
    const std::size_t words = s.words;
    switch (token) {
    case any_run: from_first_on(s.reached, words, s.end); return;
    case dos_star: {
        // From before the last dot it runs up to that dot; from after it, to
        // the end.
        for (std::size_t w = 0; w < words; ++w) {
            s.next[w] = s.reached[w] & s.up_to_last_dot[w];
            s.reached[w] &= ~s.up_to_last_dot[w];
        }
        from_first_on(s.next, words, s.end);
        from_first_on(s.reached, words, s.end);
        for (std::size_t w = 0; w < words; ++w)
            s.reached[w] |= s.next[w] & s.up_to_last_dot[w];
        return;
    }
    case dos_qm:
    case dos_dot: {
        // Steps over any character but a dot (?) or over a dot (.); stays
        // at a dot (?) or at the end (both).
        const bool question = token == dos_qm;
        const bool at_end = has(s.reached, s.end);
        for (std::size_t w = 0; w < words; ++w) {
            s.next[w] = s.reached[w] & (question ? ~s.dots[w] : s.dots[w]);
            s.reached[w] &= question ? s.dots[w] : 0;
        }
        take(s.next, s.end);
        step(s.next, s.next, words);
        for (std::size_t w = 0; w < words; ++w)
            s.reached[w] |= s.next[w];
        if (at_end)
            put(s.reached, s.end);
        return;
    }
    default:
        for (std::size_t w = 0; w < words; ++w)
            s.next[w] = s.reached[w] & by_letter[static_cast<std::size_t>(token) * words + w];
        step(s.next, s.reached, words);
    }
}

// The pattern's characters as tokens, its letters once each.
void prepare_form(wildcard_form& form, std::string_view text, bool as_text)
{
    std::vector<std::uint16_t> units;
    folded_characters in(text, as_text);
    for (std::uint16_t unit = 0; in.next(unit);)
        units.push_back(unit);

    // Letters stand as themselves (>= 0) until their indexes are known.
    form.tokens.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool last = i + 1 == units.size();
        const std::uint16_t next = last ? 0 : units[i + 1];
        int token = units[i];
        if (units[i] == '?')
            token = dos_qm;
        else if (units[i] == '*')
            token = next == '.' ? dos_star : any_run;
        else if (units[i] == '.' && (next == '?' || next == '*' || last))
            token = dos_dot;
        // A run of stars is one star: two or more take any run.
        if (is_star(token) && !form.tokens.empty() && is_star(form.tokens.back()))
            form.tokens.back() = any_run;
        else
            form.tokens.push_back(token);
    }
    form.letters.clear();
    for (const int token : form.tokens)
        if (token >= 0)
            form.letters.push_back(static_cast<std::uint16_t>(token));
    std::sort(form.letters.begin(), form.letters.end());
    form.letters.erase(std::unique(form.letters.begin(), form.letters.end()), form.letters.end());
    for (int& token : form.tokens)
        if (token >= 0)
            token = static_cast<int>(
                std::lower_bound(form.letters.begin(), form.letters.end(), static_cast<std::uint16_t>(token))
                - form.letters.begin());
}

}  // namespace

void wildcard_prepare(wildcard& pattern, std::string_view text)
{
    pattern.utf8 = is_utf8(text);
    prepare_form(pattern.bytes, text, false);
    prepare_form(pattern.units, pattern.utf8 ? text : std::string_view(), true);
    pattern.words = 0;  // the scratch is laid out again for these letters
}

int wildcard_matches(wildcard& pattern, std::string_view name)
{
    folded_characters in(name, pattern.utf8);
    const wildcard_form& form = in.utf16 ? pattern.units : pattern.bytes;
    pattern.characters.clear();
    for (std::uint16_t unit = 0; in.next(unit);)
        pattern.characters.push_back(unit);
    const std::uint16_t* const characters = pattern.characters.data();

    const std::size_t end = pattern.characters.size();
    const std::size_t words = end / 64 + 1;
    if (words > pattern.words) {
        pattern.words = words;
        pattern.by_letter.assign(std::max(pattern.bytes.letters.size(), pattern.units.letters.size()) * words, 0);
        pattern.sets.assign(4 * words, 0);
    }
    // The scratch is laid out with `words` words a set for this name.
    std::uint64_t* const by_letter = pattern.by_letter.data();
    position_sets s{pattern.sets.data(),
                    pattern.sets.data() + words,
                    pattern.sets.data() + 2 * words,
                    pattern.sets.data() + 3 * words,
                    words,
                    end};
    std::fill_n(pattern.sets.begin(), 4 * words, 0);
    std::fill_n(pattern.by_letter.begin(), form.letters.size() * words, 0);
    std::size_t last_dot = end;
    for (std::size_t j = 0; j < end; ++j) {
        const auto letter = std::lower_bound(form.letters.begin(), form.letters.end(), characters[j]);
        if (letter != form.letters.end() && *letter == characters[j])
            put(by_letter + static_cast<std::size_t>(letter - form.letters.begin()) * words, j);
        if (characters[j] == '.') {
            put(s.dots, j);
            last_dot = j;
        }
    }
    if (last_dot != end)
        for (std::size_t j = 0; j <= last_dot; ++j)
            put(s.up_to_last_dot, j);
    put(s.reached, 0);

    bool alive = true;
    for (const int token : form.tokens) {
        advance(token, by_letter, s);
        alive = false;
        for (std::size_t w = 0; w < words; ++w)
            alive = alive || s.reached[w] != 0;
        if (!alive)
            break;
    }
    return alive && has(s.reached, end);
}

int wildcard_match(std::string_view pattern, std::string_view name)
{
    wildcard prepared;
    wildcard_prepare(prepared, pattern);
    return wildcard_matches(prepared, name);
}

std::u16string directory_key(std::string_view name)
{
    std::u16string key;
    folded_characters in(name);
    for (std::uint16_t unit = 0; in.next(unit);)
        key.push_back(unit);
    return key;
}

int directory_order(std::string_view a, std::string_view b)
{
    const int by_key = directory_key(a).compare(directory_key(b));
    return by_key != 0 ? by_key : a.compare(b);
}
