// The existing-file question: its keys, where the key comes from, and the
// terminal's state after it.
#include "e2e_transcript.hpp"
#include "test_files.hpp"

#include <csignal>
#include <unistd.h>

namespace {

// Each case gives its name, the arguments, the folder before the run, the console lines after the
// banner, the files the run leaves different, and the keys and console setup. With key 3 or 4, one
// key is supplied for several existing outputs, and the answer holds for every later one. Key 2
// keeps the old content whole, a trailing 0x1A included. The redirected-input case puts "2" on
// standard input but expects the overwrite of key 1, so that byte must stay unread. With no
// console the question declines and a.txt keeps "old".
const e2e_case existing_output_cases[] = {
    e2e_case{"1 overwrites",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "old text"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.")),
             {{"a.txt", cast_txt}},
             {.keys = {"1"}}},
    e2e_case{"2 appends after a last 0x1A",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "old\x1A"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Pripojit na konec.")),
             {{"a.txt", "old\x1A" + cast_txt}},
             {.keys = {"2"}}},
    e2e_case{
        "3 overwrites all and asks once",
        {"*.zib"},
        {{"a.zib", cast_zib}, {"a.txt", "1"}, {"b.zib", ruze_zib}, {"b.txt", "2"}, {"c.zib", pes_zib}, {"c.txt", "3"}},
        per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.") + lines{"b.zib --> b.txt"}
                 + question("b.txt", "Prepsat.") + lines{"c.zib --> c.txt"} + question("c.txt", "Prepsat.")),
        {{"a.txt", cast_txt}, {"b.txt", ruze_txt}, {"c.txt", pes_txt}},
        {.keys = {"3"}}},
    e2e_case{"4 appends to all and asks once",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "1"}, {"b.zib", ruze_zib}, {"c.zib", pes_zib}, {"c.txt", "3"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Pripojit na konec.")
                      + lines{"b.zib --> b.txt", "c.zib --> c.txt"} + question("c.txt", "Pripojit na konec.")),
             {{"a.txt", "1" + cast_txt}, {"b.txt", ruze_txt}, {"c.txt", "3" + pes_txt}},
             {.keys = {"4"}}},
    e2e_case{"1 is asked again at the next file",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "1"}, {"b.zib", ruze_zib}, {"b.txt", "2"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.") + lines{"b.zib --> b.txt"}
                      + question("b.txt", "Pripojit na konec.")),
             {{"a.txt", cast_txt}, {"b.txt", "2" + ruze_txt}},
             {.keys = {"1", "2"}}},
    e2e_case{"declined at the second file",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", ruze_zib}, {"b.txt", "keep"}, {"c.zib", pes_zib}},
             per_file(lines{"a.zib --> a.txt", "b.zib --> b.txt"} + question("b.txt", "decline"), false),
             {{"a.txt", cast_txt}},
             {.keys = {"n"}}},
    e2e_case{"output is a folder, 1",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "<dir>"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.") + lines{"Chyba. Nelze prepsat."}, false),
             {},
             {.keys = {"1"}}},
    e2e_case{"output is a folder, 2",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "<dir>"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Pripojit na konec.")
                          + lines{"Chyba. Nelze pripojit na konec."},
                      false),
             {},
             {.keys = {"2"}}},
    e2e_case{"a key typed ahead answers at once",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "old"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Pripojit na konec.")),
             {{"a.txt", "old" + cast_txt}},
             {.typed_ahead = "2"}},
    e2e_case{"the key comes from the console when standard input is redirected",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "old"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.")),
             {{"a.txt", cast_txt}},
             {.keys = {"1"}, .console_is = console_kind::stdin_redirected, .stdin_bytes = "2"}},
    e2e_case{"no console declines",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"a.txt", "old"}},
             per_file(lines{"a.zib --> a.txt"} + question("a.txt", "decline"), false),
             {},
             {.console_is = console_kind::none}},
};

// name_of turns each case's name into the name of its test.
INSTANTIATE_TEST_SUITE_P(ExistingOutput, Transcript, testing::ValuesIn(existing_output_cases), name_of);

// Every other key declines, and keys without a character are taken whole.
// A key's bytes stay out of the test names, which tools show as text.
struct declining_key {
    // Goes into the test name and into PrintTo, so it must be a valid test name.
    const char* name;
    // Sent as one key, however many bytes it has.
    const char* bytes;
};

// Prints only the name, so a failure message never carries the raw key bytes.
void PrintTo(const declining_key& key, std::ostream* os)
{
    *os << key.name;
}

class DecliningKey : public testing::TestWithParam<declining_key> {};

TEST_P(DecliningKey, LeavesTheFileAndEndsTheRun)
{
    // Only Ctrl+C is skipped under wine; the other keys run there too.
    if (under_wine() && std::string(GetParam().bytes) == "\x03")
        GTEST_SKIP() << "wine leaves signals on at the terminal, so Ctrl+C interrupts instead of arriving as a key";
    scratch_dir dir;
    // b.zib is there to show that the run ends at the declined question: b.txt must not appear.
    const tree files = {{"a.zib", cast_zib}, {"a.txt", "old"}, {"b.zib", pes_zib}};
    make_tree(dir.path, files);
    run_options options;
    options.args = {"*.zib"};
    // One entry holding the whole sequence, for example the four bytes of F1 on the Linux console,
    // so it arrives as a single key.
    options.keys = {GetParam().bytes};
    const run_result result = run_converter(dir.path, options);
    EXPECT_EQ(escaped(result.console),
              escaped(console_of(per_file(lines{"a.zib --> a.txt"} + question("a.txt", "decline"), false))))
        << describe(result);
    // Exit status 1 for every key here. For Ctrl+C this means it was read as a key and was not an
    // interrupt, which would give a different status.
    EXPECT_EQ(result.exit_status, 1) << "declined, and Ctrl+C is a key, not an interrupt";
    // Every byte of a multi-byte key is used up. For an arrow key, "[A" must not be left behind
    // for the shell after the escape.
    EXPECT_EQ(escaped(result.unread_keys), "");
    // The terminal's modes, changed for reading one key, are set back after the decline.
    EXPECT_TRUE(result.modes_restored);
    // The whole folder is unchanged, a.txt included.
    EXPECT_EQ(shown(read_tree(dir.path)), shown(files));
}

const declining_key declining_keys[] = {
    {"Enter", "\r"},
    {"Escape", "\x1B"},
    {"Space", " "},
    {"Letter", "x"},
    {"Five", "5"},
    {"Zero", "0"},
    {"CtrlC", "\x03"},
    {"ArrowUp", "\x1B[A"},
    {"F5", "\x1B[15~"},
    {"F1", "\x1BOP"},
    {"F1OnTheLinuxConsole", "\x1B[[A"},
    {"AltOne",
     "\x1B"
     "1"},
    {"Utf8Letter", "\xC5\x99"},  // a letter in UTF-8 is one key of several bytes
};

INSTANTIATE_TEST_SUITE_P(Keys, DecliningKey, testing::ValuesIn(declining_keys),
                         [](const testing::TestParamInfo<declining_key>& key) { return std::string(key.param.name); });

// A POSIX signal is sent while the program waits at the question, once for each signal whose
// default action ends a process.
TEST(KeyRead, SignalWhileWaitingRestoresTheTerminal)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals";
    // Every signal whose default action ends the process.
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
        scratch_dir dir;
        make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
        run_options options;
        options.args = {"a.zib"};
        options.signal_at_question = signal;
        const run_result result = run_converter(dir.path, options);
        // The status of a process killed by that signal, 128 plus its number. SIGTERM, 15, gives
        // 143.
        EXPECT_EQ(result.exit_status, 128 + signal) << describe(result);
        // The console ends with the question's message and its choices. No decision line appears,
        // since no key was read.
        EXPECT_EQ(
            escaped(result.console),
            escaped(console_of(per_file(
                {"a.zib --> a.txt", "Nelze vytvorit vystupni soubor a.txt nebo takovy soubor jiz existuje.", choices},
                false))))
            << "signal " << signal;
        // Checked for every signal, so the modes set for the key read are undone before the
        // process dies.
        EXPECT_TRUE(result.modes_restored) << "signal " << signal;
        // Checked after each signal: the existing output is left as it was.
        EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old");
    }
}

// A signal ignored when the program starts must stay ignored while it waits for a key.
TEST(KeyRead, IgnoredSignalStaysIgnored)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX signals";
    scratch_dir dir;
    make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
    run_options options;
    options.args = {"a.zib"};
    // Set before the program starts, so the program inherits SIGQUIT as ignored.
    options.ignored_signal = SIGQUIT;  // as in a background job of a script
    options.signal_at_question = SIGQUIT;
    options.keys = {"1"};
    // The key after the lost signal still answers the question.
    const run_result result = run_converter(dir.path, options);
    EXPECT_EQ(escaped(result.console),
              escaped(console_of(per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.")))))
        << describe(result);
    // Status 0: the signal did not end the run.
    EXPECT_EQ(result.exit_status, 0);
    // a.txt holds the new text, so key 1's overwrite went through after the signal.
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), cast_txt);
}

TEST(ExistingOutput, ReadOnlyFileIsNotReplacedOrExtended)
{
    // Root writes read-only files, so as root the program runs as nobody.
    const bool as_root = ::geteuid() == 0;
    if (as_root && under_wine())
        GTEST_SKIP() << "wine writes read-only files for root, and nobody has no wine prefix";
    // The numeric user and group id given to the run as root; chown below uses it for both.
    constexpr int nobody = 65534;
    struct row {
        const char* key;
        const char* decision;
        const char* failure;
    };
    // One pass for the overwrite key and one for the append key, each with the decision and
    // failure lines it must print.
    for (const row r : {row{"1", "Prepsat.", "Chyba. Nelze prepsat."},
                        row{"2", "Pripojit na konec.", "Chyba. Nelze pripojit na konec."}}) {
        scratch_dir dir;
        make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
        // Leaves only the owner's read bit, so no user but root may write a.txt.
        std::filesystem::permissions(dir.path / "a.txt", std::filesystem::perms::owner_read);
        run_options options;
        if (as_root) {
            options.user = nobody;
            // The empty name is the folder itself. Nobody then owns the folder and both files, so
            // the run as nobody can read a.zib, and writing a.txt is refused only by its mode.
            for (const char* name : {"", "a.zib", "a.txt"})
                ASSERT_EQ(::chown((dir.path / name).c_str(), nobody, nobody), 0);
        }
        options.args = {"a.zib"};
        options.keys = {r.key};
        const run_result result = run_converter(dir.path, options);
        // Status 127 with nothing printed means the program never started as nobody. That says
        // nothing about the converter, so the test is skipped.
        if (as_root && result.exit_status == 127 && result.console.empty())
            GTEST_SKIP() << "nobody may not run the program from this folder";
        EXPECT_EQ(escaped(result.console),
                  escaped(console_of(
                      per_file(lines{"a.zib --> a.txt"} + question("a.txt", r.decision) + lines{r.failure}, false))))
            << describe(result);
        // Neither key changed a byte of the read-only output.
        EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old");
    }
}

}  // namespace
