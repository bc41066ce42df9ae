// A run stopped halfway (Ctrl+C, a closed terminal, kill): the output in
// hand goes back to what it was, outputs finished before stay, nothing more
// is printed, and the process ends by the signal that stopped it. Writes are
// slowed down by the fault library, so that the stop comes while the output
// grows; the stop is sent once it has.
#include "e2e_transcript.hpp"
#include "test_files.hpp"

#include <csignal>

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Eight blocks of the program's 256 KiB: eight slow writes.
const std::string big_zib = std::string(2 * 1024 * 1024 - 1, 'A') + "\x9B";
const std::string big_txt = std::string(2 * 1024 * 1024 - 1, 'A') + "\r\n";

struct stop_case {
    const char* why;
    std::vector<std::string> args;
    tree files;  // the folder before; the run changes nothing else
    std::vector<std::string> keys;
    std::string grown;  // the output being written when the stop comes
    std::uintmax_t grown_from;
    lines console;  // after the banner, to the stop
    tree changed;   // what the run leaves different
    // What keeps the run busy: slow writes, mostly.
    std::vector<std::string> faults;
};

void PrintTo(const stop_case& c, std::ostream* os)
{
    *os << c.why;
}

run_options options_for(const stop_case& c, int signal)
{
    run_options options;
    options.args = c.args;
    options.keys = c.keys;
    if (!c.faults.empty())
        options.environment = with_faults(c.faults);
    options.stop = stop_plan{c.grown, c.grown_from + 1, signal};
    return options;
}

class Stopped : public testing::TestWithParam<stop_case> {};

TEST_P(Stopped, PutsTheOutputBackAndEndsByTheSignal)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals and the fault library; Ctrl+C under wine is a case of its own";
    const stop_case& c = GetParam();
    for (const int signal : stop_signals) {
        scratch_dir dir;
        make_tree(dir.path, c.files);
        const run_result result = run_converter(dir.path, options_for(c, signal));
        tree expected = c.files;
        for (const auto& [name, content] : c.changed)
            expected[name] = content;
        EXPECT_TRUE(result.stop_sent) << "signal " << signal << "\n" << describe(result);
        EXPECT_EQ(result.exit_status, 128 + signal) << "signal " << signal << "\n" << describe(result);
        EXPECT_EQ(escaped(result.console), escaped(console_of(c.console))) << "signal " << signal;
        EXPECT_EQ(escaped(result.errors), "");
        EXPECT_TRUE(result.modes_restored);
        EXPECT_LT(result.stop_to_end_ms, 100) << "signal " << signal;
        EXPECT_EQ(shown(read_tree(dir.path)), shown(expected)) << "signal " << signal;
    }
}

const stop_case stop_cases[] = {
    {"a new output is removed and a finished one stays",
     {"*.zib"},
     {{"a.zib", cast_zib}, {"b.zib", big_zib}},
     {},
     "b.txt",
     0,
     per_file({"a.zib --> a.txt", "b.zib --> b.txt"}, false),
     {{"a.txt", cast_txt}},
     {"ZODIDEZI_FAULT_SLOW=b.txt@40"}},
    {"an appended output is cut back",
     {"b.zib"},
     {{"b.zib", big_zib}, {"b.txt", "old\x1A"}},
     {"2"},
     "b.txt",
     4,
     per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec."), false),
     {},
     {"ZODIDEZI_FAULT_SLOW=b.txt@40"}},
    {"a new merged output is removed whole",
     {"*.zib", "vse.txt"},
     {{"a.zib", cast_zib}, {"b.zib", big_zib}},
     {},
     "vse.txt",
     0,
     merged("vse.txt", {"a.zib --> vse.txt", "b.zib --> vse.txt"}, false),
     {},
     {"ZODIDEZI_FAULT_SLOW=vse.txt@40"}},
    {"an appended merged output is cut back to what it held",
     {"*.zib", "vse.txt"},
     {{"a.zib", cast_zib}, {"b.zib", big_zib}, {"vse.txt", "old"}},
     {"4"},
     "vse.txt",
     3,
     merged("vse.txt", question("vse.txt", "Pripojit na konec.") + lines{"a.zib --> vse.txt", "b.zib --> vse.txt"},
            false),
     {},
     {"ZODIDEZI_FAULT_SLOW=vse.txt@40"}},
    // The harness holds the FIFO open and never reads it: the pipe fills and
    // the program's write waits.
    {"a write that blocks on a FIFO ends at once",
     {"b.zib"},
     {{"b.zib", big_zib}, {"b.txt", "<fifo>"}},
     {"1"},
     "b.txt",
     65535,
     per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Prepsat."), false),
     {},
     {}},
    {"a read that blocks, as a stalled network file's does, ends at once",
     {"b.zib"},
     {{"b.zib", big_zib}, {"b.txt", "old"}},
     {"2"},
     "b.txt",
     3,
     per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec."), false),
     {},
     // The source stalls after its first block, which reaches the output.
     {"ZODIDEZI_FAULT_STALL=b.zib@300000"}},
};

INSTANTIATE_TEST_SUITE_P(Run, Stopped, testing::ValuesIn(stop_cases),
                         [](const testing::TestParamInfo<stop_case>& tested) { return case_name(tested.param.why); });

TEST(StoppedRun, AnOverwrittenOutputKeepsWhatReachedIt)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals and the fault library";
    scratch_dir dir;
    make_tree(dir.path, {{"b.zib", big_zib}, {"b.txt", "old"}});
    run_options options;
    options.args = {"b.zib"};
    options.keys = {"1"};
    options.environment = with_faults({"ZODIDEZI_FAULT_SLOW=b.txt@40"});
    options.stop = stop_plan{"b.txt", 4, SIGTERM};  // once more than the old text is there
    const run_result result = run_converter(dir.path, options);
    EXPECT_EQ(result.exit_status, 128 + SIGTERM) << describe(result);
    const std::string kept = read_bytes(dir.path / "b.txt");
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), big_txt.size()) << "the run stopped before its end";
    EXPECT_EQ(kept.size() % (256 * 1024), 0u) << "whole blocks, and not a byte after the stop";
    EXPECT_TRUE(big_txt.compare(0, kept.size(), kept) == 0) << "the converted text from its start";
}

TEST(StoppedRun, ASignalIgnoredAtTheStartStaysIgnored)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals and the fault library";
    for (const int signal : stop_signals) {
        scratch_dir dir;
        make_tree(dir.path, {{"b.zib", big_zib}});
        run_options options;
        options.args = {"b.zib"};
        options.ignored_signal = signal;  // as under nohup, or in a script's background job
        options.environment = with_faults({"ZODIDEZI_FAULT_SLOW=b.txt@5"});
        options.stop = stop_plan{"b.txt", 1, signal};
        const run_result result = run_converter(dir.path, options);
        EXPECT_EQ(result.exit_status, 0) << describe(result);
        EXPECT_EQ(escaped(result.console), escaped(console_of(per_file({"b.zib --> b.txt"}))));
        EXPECT_TRUE(read_bytes(dir.path / "b.txt") == big_txt);
    }
}

}  // namespace
