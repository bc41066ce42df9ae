// What the Win32 rules and the Windows console do to a run: names that the
// search found are those files, whatever the Win32 rules would make of them;
// a drive letter with no separator after it is that drive's current folder;
// Ctrl+C typed on the console stops a run and puts the output in hand back.
// The names run on both builds; the drive and Ctrl+C cases need the Windows
// build under wine, whose drive C: is its prefix's drive_c and which hands
// Ctrl+C typed on its terminal to the program as CTRL_C_EVENT.
#include "e2e_stop_cases.hpp"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const e2e_case found_name_cases[] = {
    // By the Win32 rules aux and nul are devices and con the console, also
    // with an extension; Linux shares and archives hold such files.
    e2e_case{"device names are files",
             {"*.zib"},
             {{"aux.zib", cast_zib}, {"con.zib", pes_zib}, {"nul.zib", ruze_zib}},
             per_file({"aux.zib --> aux.txt", "con.zib --> con.txt", "nul.zib --> nul.txt"}),
             {{"aux.txt", cast_txt}, {"con.txt", pes_txt}, {"nul.txt", ruze_txt}}},
    // The Win32 rules drop a last blank or dot, which names the other file.
    e2e_case{"a last blank names its own file",
             {"zprava*", "vse.txt"},
             {{"zprava.zib", pes_zib}, {"zprava.zib ", cast_zib}},
             merged("vse.txt", {"zprava.zib --> vse.txt", "zprava.zib  --> vse.txt"}),
             {{"vse.txt", pes_txt + separator + cast_txt}}},
    e2e_case{"a last dot names its own file",
             {"dopis*", "vse.txt"},
             {{"dopis", pes_zib}, {"dopis.", ruze_zib}},
             merged("vse.txt", {"dopis --> vse.txt", "dopis. --> vse.txt"}),
             {{"vse.txt", pes_txt + separator + ruze_txt}}},
};

INSTANTIATE_TEST_SUITE_P(FoundNames, Transcript, testing::ValuesIn(found_name_cases), name_of);

// A typed name of a file that exists exactly is that file, also where the
// Win32 rules would read its stem as a device and the search would answer
// with the device, or with a file of the stem's name.
const e2e_case typed_name_cases[] = {
    e2e_case{"a typed aux.zib is the file",
             {"aux.zib"},
             {{"aux.zib", cast_zib}},
             per_file({"aux.zib --> aux.txt"}),
             {{"aux.txt", cast_txt}}},
    e2e_case{"a typed nul.zib is the file, not the file nul",
             {"nul.zib"},
             {{"nul", pes_zib}, {"nul.zib", ruze_zib}},
             per_file({"nul.zib --> nul.txt"}),
             {{"nul.txt", ruze_txt}}},
    e2e_case{"a typed con.zib in a folder is the file, into a merged output",
             {"texty\\con.zib", "vse.txt"},
             {{"texty/con.zib", cast_zib}},
             merged("vse.txt", {"con.zib --> vse.txt"}),
             {{"vse.txt", cast_txt}}},
};

INSTANTIATE_TEST_SUITE_P(TypedNames, Transcript, testing::ValuesIn(typed_name_cases), name_of);

// Drive C:'s current folder under wine, where nothing has set another: the
// root of the prefix's drive C:.
fs::path drive_c()
{
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    return (prefix != nullptr ? fs::path(prefix) : fs::path(home != nullptr ? home : "") / ".wine") / "drive_c";
}

// A file on drive C: for one test, removed afterwards.
struct drive_c_file {
    fs::path path;
    explicit drive_c_file(const std::string& name, const std::string& bytes) : path(drive_c() / name)
    {
        write_bytes(path, bytes);
    }
    ~drive_c_file()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    drive_c_file(const drive_c_file&) = delete;
    drive_c_file& operator=(const drive_c_file&) = delete;
};

// C:dopis.zib from a folder on drive Z: is dopis.zib in drive C:'s current
// folder. The folder run in holds files of the same names, which the run
// must leave alone.
TEST(DriveRelative, TheSourceTheOutputAndTheQuestionAreOnThatDrive)
{
    if (!under_wine())
        GTEST_SKIP() << "a drive letter is Windows'; here C:dopis.zib is a name";
    const std::string stem = "zodidezi-e2e-" + std::to_string(::getpid());
    const std::string source = stem + ".zib";
    const std::string output = stem + ".txt";
    const drive_c_file on_c(source, cast_zib);
    const drive_c_file old_output(output, "old\x1A");
    scratch_dir dir;
    const tree decoys = {{source, pes_zib}, {output, "here"}};
    make_tree(dir.path, decoys);

    run_options per_file_run;
    per_file_run.args = {"C:" + source};
    per_file_run.keys = {"2"};
    const run_result appended = run_converter(dir.path, per_file_run);
    EXPECT_EQ(
        escaped(appended.console),
        escaped(console_of(per_file(lines{source + " --> " + output} + question("C:" + output, "Pripojit na konec.")))))
        << describe(appended);
    EXPECT_EQ(escaped(read_bytes(old_output.path)), escaped("old\x1A" + cast_txt));
    EXPECT_EQ(escaped(read_bytes(on_c.path)), escaped(cast_zib));

    run_options merged_run;
    merged_run.args = {"C:" + source, "vse.txt"};
    const run_result joined = run_converter(dir.path, merged_run);
    EXPECT_EQ(escaped(joined.console), escaped(console_of(merged("vse.txt", {source + " --> vse.txt"}))))
        << describe(joined);
    tree expected = decoys;
    expected["vse.txt"] = cast_txt;  // the merged output is where it was typed: here
    EXPECT_EQ(shown(read_tree(dir.path)), shown(expected));
}

// Ctrl+C typed while a run converts. Wine's console leaves the terminal's
// signals on, so the terminal turns the key into SIGINT, and wine turns that
// into CTRL_C_EVENT. The source is large enough for the stop to land while
// the output grows (wine converts it in about 150 ms): the fault library
// cannot slow wine's writes, since wine's server opens the files and the
// library never learns their names. Made once, and only where it is needed.
const std::string& big_zib()
{
    static const std::string big = std::string(64 * 1024 * 1024 - 1, 'A') + "\x9B";
    return big;
}

const std::string ctrl_c = "\x03";

class CtrlC : public testing::TestWithParam<stop_case> {};

TEST_P(CtrlC, PutsTheOutputBackAndEndsTheRun)
{
    if (!under_wine())
        GTEST_SKIP() << "the Windows console; Linux takes Ctrl+C as SIGINT in the stop cases";
    const stop_case& c = GetParam();
    run_options options;
    options.stop = stop_plan{c.grown, c.grown_from + 1, 0, ctrl_c};
    EXPECT_EQ(run_stopped(c, big_zib(), options).exit_status, control_c_exit_under_wine);
}

INSTANTIATE_TEST_SUITE_P(Run, CtrlC, testing::ValuesIn(stop_cases), stop_case_name);

// At the question the key wait ends too: wine's console, with the
// terminal's signals on, gives Ctrl+C there as the event, where Windows
// gives the key 3, which declines.
TEST(CtrlCAtTheQuestion, EndsTheWaitAtOnce)
{
    if (!under_wine())
        GTEST_SKIP() << "the Windows console";
    scratch_dir dir;
    make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
    const std::string asked = console_of(per_file(
        {"a.zib --> a.txt", "Nelze vytvorit vystupni soubor a.txt nebo takovy soubor jiz existuje.", choices}, false));
    run_options options;
    options.args = {"a.zib"};
    options.stop = stop_plan{"", asked.size(), 0, ctrl_c};
    const run_result result = run_converter(dir.path, options);
    EXPECT_TRUE(result.stop_to_end_ms >= 0 && result.stop_to_end_ms < 100) << result.stop_to_end_ms << " ms";
    EXPECT_TRUE(result.modes_restored);
    EXPECT_EQ(result.exit_status, control_c_exit_under_wine) << "a batch file must not take it for success";
    EXPECT_EQ(escaped(result.console), escaped(asked)) << describe(result);
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old");
}

// A device that the user names is that device, also as the one output.
TEST(TypedDevice, IsTheMergedOutput)
{
    if (!under_wine())
        GTEST_SKIP() << "Windows devices";
    for (const char* device : {"con", "nul"}) {
        scratch_dir dir;
        make_tree(dir.path, {{"a.zib", cast_zib}});
        run_options options;
        options.args = {"a.zib", device};
        const run_result result = run_converter(dir.path, options);
        EXPECT_EQ(escaped(result.console), escaped(console_of(merged(device, {std::string("a.zib --> ") + device}))))
            << describe(result);
        EXPECT_EQ(shown(read_tree(dir.path)), shown({{"a.zib", cast_zib}})) << device;
    }
}

}  // namespace
