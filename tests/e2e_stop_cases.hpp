// The outputs that a stop can find in hand, for the stops by signal and by
// Ctrl+C under wine alike: one made new per source (a finished one before
// it), one opened for append (key 2), a merged one made new, and a merged
// one appended to (key 4). The source being converted when the stop comes
// stands as `big_source`; each kind of stop puts in a source as large as it
// needs for the stop to land while the output grows.
#pragma once

#include "e2e_transcript.hpp"
#include "test_files.hpp"

inline const std::string big_source = "<the big source>";

struct stop_case {
    const char* why;
    std::vector<std::string> args;
    tree files;  // the folder before; the run changes nothing else
    std::vector<std::string> keys;
    std::string grown;  // the output being written when the stop comes
    std::uintmax_t grown_from;
    lines console;  // after the banner, to the stop
    tree changed;   // what the run leaves different
    // What keeps a POSIX run busy when it is not the slow writes into the
    // output that the fault library makes by default.
    std::vector<std::string> faults = {};
};

inline void PrintTo(const stop_case& c, std::ostream* os)
{
    *os << c.why;
}

// `files` with `big` in place of big_source.
inline tree with_big(tree files, const std::string& big)
{
    for (auto& [name, content] : files)
        if (content == big_source)
            content = big;
    return files;
}

inline const stop_case stop_cases[] = {
    {"a new output is removed and a finished one stays",
     {"*.zib"},
     {{"a.zib", cast_zib}, {"b.zib", big_source}},
     {},
     "b.txt",
     0,
     per_file({"a.zib --> a.txt", "b.zib --> b.txt"}, false),
     {{"a.txt", cast_txt}}},
    {"an appended output is cut back",
     {"b.zib"},
     {{"b.zib", big_source}, {"b.txt", "old\x1A"}},
     {"2"},
     "b.txt",
     4,
     per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec."), false),
     {}},
    {"a new merged output is removed whole",
     {"*.zib", "vse.txt"},
     {{"a.zib", cast_zib}, {"b.zib", big_source}},
     {},
     "vse.txt",
     0,
     merged("vse.txt", {"a.zib --> vse.txt", "b.zib --> vse.txt"}, false),
     {}},
    {"an appended merged output is cut back to what it held",
     {"*.zib", "vse.txt"},
     {{"a.zib", cast_zib}, {"b.zib", big_source}, {"vse.txt", "old"}},
     {"4"},
     "vse.txt",
     3,
     merged("vse.txt", question("vse.txt", "Pripojit na konec.") + lines{"a.zib --> vse.txt", "b.zib --> vse.txt"},
            false),
     {}},
};

// Large files shown by their size and their start, so that a failure prints
// a readable tree.
inline tree shown_short(const tree& files)
{
    tree readable;
    for (const auto& [name, content] : files) {
        if (content.size() <= 64) {
            readable[name] = escaped(content);
            continue;
        }
        // Appended piece by piece: g++ 12 warns (-Wrestrict) of a chain of + on a literal.
        std::string& shown = readable[name];
        shown.append("<").append(std::to_string(content.size())).append(" bytes: ");
        shown.append(escaped(content.substr(0, 8))).append("...>");
    }
    return readable;
}

// Runs a case, `big` standing for its big source, with the stop that
// `options` plans, and checks what every stop must leave: the console as it
// was at the stop, no error output, the terminal's modes, an end within
// 100 ms, and the folder byte for byte. The exit status is the caller's to
// check: it tells how the stop ended the process.
inline run_result run_stopped(const stop_case& c, const std::string& big, run_options options)
{
    scratch_dir dir;
    const tree before = with_big(c.files, big);
    make_tree(dir.path, before);
    options.args = c.args;
    options.keys = c.keys;
    run_result result = run_converter(dir.path, options);
    tree expected = before;
    for (const auto& [name, content] : c.changed)
        expected[name] = content;
    EXPECT_TRUE(result.stop_sent) << describe(result);
    EXPECT_EQ(escaped(result.console), escaped(console_of(c.console)));
    EXPECT_EQ(escaped(result.errors), "");
    EXPECT_TRUE(result.modes_restored);
    EXPECT_TRUE(result.stop_to_end_ms >= 0 && result.stop_to_end_ms < 100) << result.stop_to_end_ms << " ms";
    EXPECT_EQ(shown_short(read_tree(dir.path)), shown_short(expected));
    return result;
}

inline std::string stop_case_name(const testing::TestParamInfo<stop_case>& tested)
{
    return case_name(tested.param.why);
}
