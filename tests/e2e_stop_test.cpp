// A run stopped halfway (Ctrl+C, a closed terminal, kill): the output in
// hand goes back to what it was, outputs finished before stay, nothing more
// is printed, and the process ends by the signal that stopped it. Writes are
// slowed down by the fault library, so that the stop comes while the output
// grows; the stop is sent once it has.
#include "e2e_stop_cases.hpp"

#include <csignal>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Eight blocks of the program's 256 KiB: eight slow writes.
const std::string big_zib = std::string(2 * 1024 * 1024 - 1, 'A') + "\x9B";
const std::string big_txt = std::string(2 * 1024 * 1024 - 1, 'A') + "\r\n";

class Stopped : public testing::TestWithParam<stop_case> {};

TEST_P(Stopped, PutsTheOutputBackAndEndsByTheSignal)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals and the fault library; Ctrl+C under wine is a case of its own";
    const stop_case& c = GetParam();
    for (const int signal : stop_signals) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        run_options options;
        options.environment = with_faults(
            c.faults.empty() ? std::vector<std::string>{"ZODIDEZI_FAULT_SLOW=" + c.grown + "@40"} : c.faults);
        options.stop = stop_plan{c.grown, c.grown_from + 1, signal};
        EXPECT_EQ(run_stopped(c, big_zib, options).exit_status, 128 + signal);
    }
}

INSTANTIATE_TEST_SUITE_P(Run, Stopped, testing::ValuesIn(stop_cases), stop_case_name);

// Calls that block until the stop wakes them.
const stop_case blocked_cases[] = {
    // The harness holds the FIFO open and never reads it: the pipe fills and
    // the program's write waits.
    {"a write that blocks on a FIFO ends at once",
     {"b.zib"},
     {{"b.zib", big_source}, {"b.txt", "<fifo>"}},
     {"1"},
     "b.txt",
     65535,
     per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Prepsat."), false),
     {}},
    // The source stalls after its first block, which reaches the output.
    {"a read that blocks, as a stalled network file's does, ends at once",
     {"b.zib"},
     {{"b.zib", big_source}, {"b.txt", "old"}},
     {"2"},
     "b.txt",
     3,
     per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec."), false),
     {},
     {"ZODIDEZI_FAULT_STALL=b.zib@300000"}},
};

INSTANTIATE_TEST_SUITE_P(Blocked, Stopped, testing::ValuesIn(blocked_cases), stop_case_name);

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
    EXPECT_EQ(kept.size() % (std::size_t{256} * 1024), 0u) << "whole blocks, and not a byte after the stop";
    EXPECT_TRUE(big_txt.compare(0, kept.size(), kept) == 0) << "the converted text from its start";
}

// The stop comes while the question is written (to a pipe that nobody
// reads), before the key wait begins: the wait must not begin.
TEST(StoppedRun, AStopBeforeTheKeyWaitEndsTheRun)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals and the fault library";
    const std::string before_question = console_of(per_file({"a.zib --> a.txt"}, false));
    for (const int signal : stop_signals) {
        scratch_dir dir;
        make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
        run_options options;
        options.args = {"a.zib"};
        options.environment = with_faults({"ZODIDEZI_FAULT_CONSOLE_STALL=" + std::to_string(before_question.size())});
        options.stop = stop_plan{"", before_question.size(), signal};
        const run_result result = run_converter(dir.path, options);
        EXPECT_FALSE(result.timed_out) << "signal " << signal << "\n" << describe(result);
        EXPECT_EQ(result.exit_status, 128 + signal) << describe(result);
        EXPECT_GE(result.stop_to_end_ms, 0);
        EXPECT_LT(result.stop_to_end_ms, 100) << "signal " << signal;
        EXPECT_TRUE(result.modes_restored) << "signal " << signal;
        EXPECT_EQ(escaped(result.console), escaped(before_question));
        EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old");
    }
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

// Two runs at once on one output. The second comes while the first writes
// (slowed down by the fault library), is refused at the open that its
// answer asks for, and changes nothing; the first then ends, stopped or
// complete, and leaves its output as if it had run alone: a stop of the
// first undoes nothing of the second's, and no blocks interleave.
struct two_runs_case {
    const char* why;
    tree files;
    std::vector<std::string> first, first_keys;
    std::string grown;  // the first run's output
    std::uintmax_t grown_from;
    std::vector<std::string> second, second_keys;
    lines second_console;  // after the banner
    tree after_end;        // what the first run, complete, leaves different
};

void PrintTo(const two_runs_case& c, std::ostream* os)
{
    *os << c.why;
}

const two_runs_case two_runs_cases[] = {
    {"merged append",
     {{"big.zib", big_zib}, {"b.zib", cast_zib}, {"log.txt", "old"}},
     {"big.zib", "log.txt"},
     {"2"},
     "log.txt",
     3,
     {"b.zib", "log.txt"},
     {"2"},
     merged("log.txt", question("log.txt", "Pripojit na konec.") + lines{"Chyba. Nelze pripojit na konec."}, false),
     {{"log.txt", "old" + big_txt}}},
    {"per-file overwrite",
     {{"big.zib", big_zib}},
     {"big.zib"},
     {},
     "big.txt",
     0,
     {"big.zib"},
     {"1"},
     per_file(lines{"big.zib --> big.txt"} + question("big.txt", "Prepsat.") + lines{"Chyba. Nelze prepsat."}, false),
     {{"big.txt", big_txt}}},
};

class TwoRuns : public testing::TestWithParam<two_runs_case> {};

TEST_P(TwoRuns, TheSecondIsRefusedAndTheFirstEndsAsIfAlone)
{
    if (under_wine())
        GTEST_SKIP() << "the fault library keeps the first run busy; under wine the cases are TwoRunsUnderWine";
    const two_runs_case& c = GetParam();
    for (const int signal : {SIGTERM, 0}) {
        SCOPED_TRACE(signal == 0 ? "the first completes" : "the first is stopped");
        scratch_dir dir;
        make_tree(dir.path, c.files);
        run_result second;
        const std::function<void()> second_run = [&] {
            run_options options;
            options.args = c.second;
            options.keys = c.second_keys;
            second = run_converter(dir.path, options);
        };
        run_options options;
        options.args = c.first;
        options.keys = c.first_keys;
        options.environment = with_faults({"ZODIDEZI_FAULT_SLOW=" + c.grown + "@40"});
        options.stop = stop_plan{c.grown, c.grown_from + 1, signal, "", second_run};
        const run_result first = run_converter(dir.path, options);
        EXPECT_EQ(escaped(second.console), escaped(console_of(c.second_console))) << describe(second);
        EXPECT_EQ(second.exit_status, 1);
        EXPECT_EQ(first.exit_status, signal == 0 ? 0 : 128 + signal) << describe(first);
        tree expected = c.files;
        if (signal == 0)
            for (const auto& [name, content] : c.after_end)
                expected[name] = content;
        EXPECT_EQ(shown_short(read_tree(dir.path)), shown_short(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Output, TwoRuns, testing::ValuesIn(two_runs_cases),
                         [](const testing::TestParamInfo<two_runs_case>& tested) {
                             return case_name(tested.param.why);
                         });

// The output stood at the question but was gone when the key came: the
// answer's open made it anew, so a stop or a failure removes it, whichever
// way the answer opened it.
TEST(StoppedRun, AnOutputThatTheAnswerMadeAnewIsRemoved)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals and the fault library";
    const std::string failed = "Chyba pri zapisu do vystupniho souboru b.txt.";
    for (const char* key : {"1", "2"}) {
        for (const bool stopped : {true, false}) {
            SCOPED_TRACE(std::string("key ") + key + (stopped ? ", stopped" : ", a write fails"));
            scratch_dir dir;
            make_tree(dir.path, {{"b.zib", big_zib}, {"b.txt", "old"}});
            run_options options;
            options.args = {"b.zib"};
            options.keys = {key};
            options.at_question = [&] { fs::remove(dir.path / "b.txt"); };
            if (stopped) {
                options.environment = with_faults({"ZODIDEZI_FAULT_SLOW=b.txt@40"});
                // Beyond the old text: once the new file has grown.
                options.stop = stop_plan{"b.txt", 4, SIGTERM};
            } else {
                options.environment = with_faults({"ZODIDEZI_FAULT_WRITE=b.txt@300000"});
            }
            const run_result result = run_converter(dir.path, options);
            const lines answered = lines{"b.zib --> b.txt"}
                                 + question("b.txt", key == std::string("1") ? "Prepsat." : "Pripojit na konec.");
            EXPECT_EQ(escaped(result.console),
                      escaped(console_of(per_file(stopped ? answered : answered + lines{failed}, false))));
            EXPECT_EQ(result.exit_status, stopped ? 128 + SIGTERM : 1) << describe(result);
            EXPECT_EQ(shown_short(read_tree(dir.path)), shown_short({{"b.zib", big_zib}}));
        }
    }
}

}  // namespace
