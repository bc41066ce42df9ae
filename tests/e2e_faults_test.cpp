// Faults that real machines produce, each case named after the fault it
// catches: reads that fail, disks that fill, size limits, outputs linked to
// sources, odd names, deep folders, signals and stops at the question. The
// console, the files afterwards and the exit status are checked, and the
// harness's time limit catches a run that hangs.
#include "e2e_transcript.hpp"
#include "test_files.hpp"

#include <csignal>
#include <unistd.h>

namespace {

// The start of each failure line; the cases add the name as shown and a period, and sometimes a
// sentence about what could not be undone.
const std::string write_failed = "Chyba pri zapisu do vystupniho souboru ";
const std::string read_failed = "Chyba pri cteni vstupniho souboru ";

// Longer than a read and than a write of the program, so that a fault can
// strike after some of it has gone through.
const std::string long_zib(600000, 'A');
// A run of 'A' bytes converts to itself, so the expected output is the source itself.
const std::string& long_txt = long_zib;

// A read failure leaves nothing of its output. The link to /proc/self/mem gives a source whose
// first read fails, which must be reported, not taken for empty. A halfway failure removes the new
// b.txt and never reaches c.zib; an appended output is cut back, so the file is unchanged and the
// list of changed files is empty. In merged mode the whole new vse.txt goes, a.zib's part
// included.
const e2e_case read_error_cases[] = {
    e2e_case{"a source that fails at its first read is reported, not taken for empty",
             {"m.zib"},
             {{"m.zib", "-> /proc/self/mem"}},
             per_file({"m.zib --> m.txt", read_failed + "m.zib."}, false),
             {},
             {.posix_only = true}},
    e2e_case{"a read error halfway removes the new output",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", long_zib}, {"c.zib", pes_zib}},
             per_file({"a.zib --> a.txt", "b.zib --> b.txt", read_failed + "b.zib."}, false),
             {{"a.txt", cast_txt}},
             {.faults = {"ZODIDEZI_FAULT_READ=b.zib@300000"}}},
    e2e_case{"a read error cuts an appended output back",
             {"texty/b.zib"},
             {{"texty/b.zib", long_zib}, {"texty/b.txt", "old"}},
             per_file(lines{"b.zib --> b.txt"} + question("texty/b.txt", "Pripojit na konec.")
                          + lines{read_failed + "texty/b.zib."},
                      false),
             {},
             {.keys = {"2"}, .faults = {"ZODIDEZI_FAULT_READ=b.zib@300000"}}},
    e2e_case{"a read error in a merged run removes the whole new output",
             {"*.zib", "vse.txt"},
             {{"a.zib", cast_zib}, {"b.zib", long_zib}},
             merged("vse.txt", {"a.zib --> vse.txt", "b.zib --> vse.txt", read_failed + "b.zib."}, false),
             {},
             {.faults = {"ZODIDEZI_FAULT_READ=b.zib@0"}}},
};

INSTANTIATE_TEST_SUITE_P(ReadError, Transcript, testing::ValuesIn(read_error_cases), name_of);

// The undo follows how the output was opened, as output_abandon does: a created file is removed,
// an appended one is cut back to old, and an overwritten one keeps what reached it. With the write
// fault at 1000, that is the first 1000 bytes of long_txt. When removal or cutting is also made to
// fail, the failure line gains a sentence, and the file is left emptied or as written. A merged
// run still reports a failed write when a later source fails to open.
const e2e_case full_disk_cases[] = {
    e2e_case{"a full disk removes the new output and keeps the finished ones",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", long_zib}, {"c.zib", pes_zib}},
             per_file({"a.zib --> a.txt", "b.zib --> b.txt", write_failed + "b.txt."}, false),
             {{"a.txt", cast_txt}},
             {.faults = {"ZODIDEZI_FAULT_WRITE=b.txt@1000"}}},
    e2e_case{
        "a full disk cuts an appended output back, so a second run does not append after a torn tail",
        {"b.zib"},
        {{"b.zib", long_zib}, {"b.txt", "old"}},
        per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec.") + lines{write_failed + "b.txt."},
                 false),
        {},
        {.keys = {"2"}, .faults = {"ZODIDEZI_FAULT_WRITE=b.txt@1000"}}},
    e2e_case{"a full disk leaves an overwritten output with what reached it",
             {"b.zib"},
             {{"b.zib", long_zib}, {"b.txt", "old"}},
             per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Prepsat.") + lines{write_failed + "b.txt."}, false),
             {{"b.txt", long_txt.substr(0, 1000)}},
             {.keys = {"1"}, .faults = {"ZODIDEZI_FAULT_WRITE=b.txt@1000"}}},
    e2e_case{
        "a new output that cannot be removed is emptied, and the line says so",
        {"b.zib"},
        {{"b.zib", long_zib}},
        per_file({"b.zib --> b.txt", write_failed + "b.txt. Vystupni soubor nelze odstranit, zustal prazdny."}, false),
        {{"b.txt", ""}},
        {.faults = {"ZODIDEZI_FAULT_WRITE=b.txt@1000", "ZODIDEZI_FAULT_UNLINK=b.txt"}}},
    e2e_case{"a new output that can be neither removed nor emptied is named so",
             {"b.zib"},
             {{"b.zib", long_zib}},
             per_file({"b.zib --> b.txt", write_failed + "b.txt. Vystupni soubor nelze odstranit."}, false),
             {{"b.txt", long_txt.substr(0, 1000)}},
             {.faults = {"ZODIDEZI_FAULT_WRITE=b.txt@1000",
                         "ZODIDEZI_FAULT_UNLINK=b.txt",
                         "ZODIDEZI_FAULT_TRUNCATE=b.txt"}}},
    e2e_case{"an appended output that cannot be cut back, as one that may only grow, is named so",
             {"b.zib"},
             {{"b.zib", long_zib}, {"b.txt", "old"}},
             per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec.")
                          + lines{write_failed + "b.txt. Vystupni soubor nelze zkratit na puvodni delku."},
                      false),
             {{"b.txt", "old" + long_txt.substr(0, 1000)}},
             {.keys = {"2"}, .faults = {"ZODIDEZI_FAULT_WRITE=b.txt@1000", "ZODIDEZI_FAULT_TRUNCATE=b.txt"}}},
    e2e_case{"a full disk in a merged run cuts the appended output back to what it held",
             {"*.zib", "vse.txt"},
             {{"a.zib", cast_zib}, {"b.zib", long_zib}, {"vse.txt", "old"}},
             merged("vse.txt",
                    question("vse.txt", "Pripojit na konec.")
                        + lines{"a.zib --> vse.txt", "b.zib --> vse.txt", write_failed + "vse.txt."},
                    false),
             {},
             {.keys = {"2"}, .faults = {"ZODIDEZI_FAULT_WRITE=vse.txt@100"}}},
    e2e_case{"a full disk in a merged run is reported when a later source does not open",
             {"*.zib", "vse.txt"},
             {{"a.zib", cast_zib + long_zib.substr(0, 5000)}, {"b.zib", "<dir>"}},
             merged("vse.txt", {"a.zib --> vse.txt", "Vstupni soubor b.zib nelze otevrit.", write_failed + "vse.txt."},
                    false),
             {},
             {.faults = {"ZODIDEZI_FAULT_WRITE=vse.txt@1000"}}},
    e2e_case{"a file-size limit is a failed write, not a silent death",
             {"b.zib"},
             {{"b.zib", long_zib}},
             per_file({"b.zib --> b.txt", write_failed + "b.txt."}, false),
             {},
             {.file_size_limit = 48UL * 1024}},
    e2e_case{"interrupted calls and short writes lose nothing",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", long_zib}},
             per_file({"a.zib --> a.txt", "b.zib --> b.txt"}),
             {{"a.txt", cast_txt}, {"b.txt", long_txt}},
             {.faults = {"ZODIDEZI_FAULT_SHORT=1", "ZODIDEZI_FAULT_EINTR=1"}}},
};

// Exceeding the file-size limit must come back as a failed write, with the new output removed, and
// must not end the process. Short writes and interrupted calls are retried until every byte lands,
// so b.txt holds the whole long_txt.
INSTANTIATE_TEST_SUITE_P(FullDisk, Transcript, testing::ValuesIn(full_disk_cases), name_of);

// Network file systems report a refused write (a full disk, a quota) only
// when the file closes.
const e2e_case failed_close_cases[] = {
    e2e_case{"a failed close removes the new output and keeps the finished ones",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", ruze_zib}, {"c.zib", pes_zib}},
             per_file({"a.zib --> a.txt", "b.zib --> b.txt", write_failed + "b.txt."}, false),
             {{"a.txt", cast_txt}},
             {.faults = {"ZODIDEZI_FAULT_CLOSE=b.txt"}}},
    e2e_case{
        "a failed close cuts an appended output back",
        {"b.zib"},
        {{"b.zib", ruze_zib}, {"b.txt", "old"}},
        per_file(lines{"b.zib --> b.txt"} + question("b.txt", "Pripojit na konec.") + lines{write_failed + "b.txt."},
                 false),
        {},
        {.keys = {"2"}, .faults = {"ZODIDEZI_FAULT_CLOSE=b.txt"}}},
    e2e_case{"a failed close removes a new merged output",
             {"*.zib", "vse.txt"},
             {{"a.zib", cast_zib}, {"b.zib", ruze_zib}},
             merged("vse.txt", {"a.zib --> vse.txt", "b.zib --> vse.txt", write_failed + "vse.txt."}, false),
             {},
             {.faults = {"ZODIDEZI_FAULT_CLOSE=vse.txt"}}},
    e2e_case{"a failed close cuts an appended merged output back",
             {"*.zib", "vse.txt"},
             {{"a.zib", cast_zib}, {"b.zib", ruze_zib}, {"vse.txt", "old"}},
             merged("vse.txt",
                    question("vse.txt", "Pripojit na konec.")
                        + lines{"a.zib --> vse.txt", "b.zib --> vse.txt", write_failed + "vse.txt."},
                    false),
             {},
             {.keys = {"2"}, .faults = {"ZODIDEZI_FAULT_CLOSE=vse.txt"}}},
};

// Here every write succeeds and only the close fails, so the undo runs after the handle is gone;
// output_abandon reopens the file by name, then removes or cuts it, in both modes.
INSTANTIATE_TEST_SUITE_P(FailedClose, Transcript, testing::ValuesIn(failed_close_cases), name_of);

const e2e_case name_cases[] = {
    e2e_case{"an output hard-linked to a later source is skipped, even after overwrite all",
             {"*.zib"},
             {{"0.zib", ruze_zib}, {"0.txt", "old"}, {"a.zib", cast_zib}, {"b.zib", pes_zib}, {"a.txt", "=> b.zib"}},
             per_file(lines{"0.zib --> 0.txt"} + question("0.txt", "Prepsat.")
                      + lines{"a.zib --> a.txt", same_file, "b.zib --> b.txt"}),
             {{"0.txt", ruze_txt}, {"b.txt", pes_txt}},
             {.keys = {"3"}}},
    e2e_case{"an output that is a symbolic link to a later source is skipped",
             {"*.zib"},
             {{"0.zib", ruze_zib}, {"0.txt", "old"}, {"a.zib", cast_zib}, {"b.zib", pes_zib}, {"a.txt", "-> b.zib"}},
             per_file(lines{"0.zib --> 0.txt"} + question("0.txt", "Prepsat.")
                      + lines{"a.zib --> a.txt", same_file, "b.zib --> b.txt"}),
             {{"0.txt", ruze_txt}, {"b.txt", pes_txt}},
             {.keys = {"3"}, .posix_only = true}},
    e2e_case{"a backslash in a found name is part of the name, not a folder",
             {"*.zib"},
             {{"x\\y.zib", cast_zib}, {"x/y.zib", ruze_zib}},
             per_file({"x\\y.zib --> x\\y.txt"}),
             {{"x\\y.txt", cast_txt}},
             {.posix_only = true}},
};

INSTANTIATE_TEST_SUITE_P(Names, Transcript, testing::ValuesIn(name_cases), name_of);

TEST(DeepPaths, AFolderOfFiveThousandBytesInBothModes)
{
    if (under_wine())
        GTEST_SKIP() << "Windows takes such paths in its own long form, tested with the Windows build";
    scratch_dir dir;
    std::string deep;
    // Segments of 200 'd' characters and a slash, 201 characters each, until the path reaches
    // 5000: 25 segments, 5025 characters, longer than the 4096-byte PATH_MAX of Linux.
    while (deep.size() < 5000)
        deep += std::string(200, 'd') + "/";
    const deep_folder folder(dir.path, deep);
    folder.write("a.zib", cast_zib);
    folder.write("b.zib", ruze_zib);

    run_options options;
    options.args = {deep + "*.zib"};
    run_result result = run_converter(dir.path, options);
    EXPECT_EQ(escaped(result.console), escaped(console_of(per_file({"a.zib --> a.txt", "b.zib --> b.txt"}))))
        << describe(result);
    EXPECT_EQ(folder.read("a.txt"), cast_txt);
    EXPECT_EQ(folder.read("b.txt"), ruze_txt);

    // The second run merges both sources into vse.txt in the same deep folder; the expected
    // content puts separator between the two texts.
    options.args = {deep + "*.zib", deep + "vse.txt"};
    result = run_converter(dir.path, options);
    EXPECT_EQ(escaped(result.console),
              escaped(console_of(
                  merged(deep + "vse.txt", {"a.zib --> " + deep + "vse.txt", "b.zib --> " + deep + "vse.txt"}))))
        << describe(result);
    EXPECT_EQ(folder.read("vse.txt"), cast_txt + separator + ruze_txt);
}

TEST(LongPattern, TwoThousandNamesAgainstAPatternOf120000CharactersEndInTime)
{
    if (under_wine())
        GTEST_SKIP() << "a Windows command line holds 32,767 characters, and Windows matches with its own search";
    scratch_dir dir;
    tree files;
    // Long names: a matcher that fills a table of pattern by name takes
    // minutes over them.
    for (int i = 0; i < 2000; ++i)
        files[std::string(230, 'n') + std::to_string(i) + ".zib"] = "";
    files["a.zib"] = cast_zib;
    make_tree(dir.path, files);
    run_options options;
    // Its stars are one star; the name is a, then anything, then .zib.
    options.args = {"a" + std::string(119995, '*') + ".zib"};
    const run_result result = run_converter(dir.path, options);
    // A run past the harness's time limit would set timed_out, so false means the matching
    // finished in time.
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(escaped(result.console), escaped(console_of(per_file({"a.zib --> a.txt"})))) << describe(result);
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), cast_txt);
}

TEST(StopAtTheQuestion, TheShellHasItsModesWhileStoppedAndAKeyCountsAtOnceAfterwards)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX job control";
    scratch_dir dir;
    make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
    run_options options;
    options.args = {"a.zib"};
    // The run is stopped at the question and then resumed. The terminal modes must be back while
    // it is stopped, and afterwards the key 1 overwrites a.txt, with status 0.
    options.stop_at_question = true;
    options.keys = {"1"};
    const run_result result = run_converter(dir.path, options);
    EXPECT_TRUE(result.stopped) << describe(result);
    EXPECT_TRUE(result.modes_restored_while_stopped);
    EXPECT_EQ(escaped(result.console),
              escaped(console_of(per_file(lines{"a.zib --> a.txt"} + question("a.txt", "Prepsat.")))))
        << describe(result);
    EXPECT_EQ(escaped(result.unread_keys), "") << "the 1 is taken at once, with no Enter after it";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.modes_restored);
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), cast_txt);
}

TEST(StopAtTheQuestion, ABackgroundJobStoppedAtTheTerminalEndsAtKill)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX job control";
    // For each signal, a background job that reaches the question is stopped at the terminal. The
    // signal must end it with 128 plus the signal's number, leave a.txt as it was and never change
    // the terminal modes.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        scratch_dir dir;
        make_tree(dir.path, {{"a.zib", cast_zib}, {"a.txt", "old"}});
        run_options options;
        options.args = {"a.zib"};
        options.background_job = true;
        options.signal_at_question = signal;
        const run_result result = run_converter(dir.path, options);
        EXPECT_TRUE(result.stopped) << "it stops at the terminal, which is not its own";
        EXPECT_FALSE(result.timed_out) << "signal " << signal << "\n" << describe(result);
        EXPECT_EQ(result.exit_status, 128 + signal) << describe(result);
        EXPECT_TRUE(result.modes_restored) << "the shell's modes, never touched";
        EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old");
    }
}

TEST(FullDisk, ARealSmallFileSystemUndoesTheOutputByHowItWasOpened)
{
    if (under_wine())
        GTEST_SKIP() << "POSIX mounts";
    scratch_dir dir;
    // A 64k tmpfs holds far less than long_zib's 600000 bytes, so a write must fail on a real file
    // system.
    small_disk disk(dir.path / "disk", "64k");
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here (it needs root and a mount namespace of one's own)";
    write_bytes(dir.path / "a.zib", long_zib);
    struct row {
        const char* why;
        const char* before;  // nullptr: no output yet
        const char* key;
    };
    // Two rows: with no vse.txt before, the file is created and must be gone afterwards; with old
    // in it, key 2 appends, and the file must hold old again.
    for (const row r : {row{"created new: removed", nullptr, ""}, row{"appended: cut back", "old", "2"}}) {
        if (r.before != nullptr)
            write_bytes(disk.path / "vse.txt", r.before);
        run_options options;
        // A merged run with one source, writing into the small file system, while a.zib stays in
        // the scratch folder.
        options.args = {"a.zib", "disk/vse.txt"};
        if (r.before != nullptr)
            options.keys = {r.key};
        const run_result result = run_converter(dir.path, options);
        const lines asked = r.before != nullptr ? question("disk/vse.txt", "Pripojit na konec.") : lines{};
        EXPECT_EQ(escaped(result.console),
                  escaped(console_of(merged(
                      "disk/vse.txt", asked + lines{"a.zib --> disk/vse.txt", write_failed + "disk/vse.txt."}, false))))
            << r.why << "\n"
            << describe(result);
        if (r.before != nullptr)
            EXPECT_EQ(read_bytes(disk.path / "vse.txt"), r.before) << r.why;
        else
            EXPECT_FALSE(std::filesystem::exists(disk.path / "vse.txt")) << r.why;
    }
}

// Someone else removes or moves the new output while it is written, and a
// write then fails: nothing of this run's is at its name any more, so what
// stands there now stays, the moved file is left where it was put, and the
// line adds nothing.
TEST(WriteFailure, AnOutputMovedAwayMeanwhileIsLeftAndTheNameAlone)
{
    if (under_wine())
        GTEST_SKIP() << "the fault library";
    // What the moved file is expected to hold: the first 300000 bytes, up to where the write fault
    // is set.
    const std::string reached = long_txt.substr(0, 300000);
    struct row {
        const char* why;
        bool moved;
        bool replaced;
        tree after;
    };
    // Each row gives the tree expected afterwards: b.txt is neither put back nor removed,
    // moved.txt keeps what reached it, and a replacement b.txt keeps its precious content.
    const row rows[] = {
        {"removed", false, false, {{"b.zib", long_zib}}},
        {"moved", true, false, {{"b.zib", long_zib}, {"moved.txt", reached}}},
        {"moved and another put in its place",
         true,
         true,
         {{"b.zib", long_zib}, {"moved.txt", reached}, {"b.txt", "precious"}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        scratch_dir dir;
        make_tree(dir.path, {{"b.zib", long_zib}});
        run_options options;
        options.args = {"b.zib"};
        options.environment = with_faults({"ZODIDEZI_FAULT_SLOW=b.txt@40", "ZODIDEZI_FAULT_WRITE=b.txt@300000"});
        // Once the first block is there, while the second waits.
        options.stop = stop_plan{"b.txt", 1, 0, "", [&] {
                                     // The output is removed or renamed while the run still has it
                                     // open, and with replaced a new b.txt appears at its name.
                                     if (r.moved)
                                         std::filesystem::rename(dir.path / "b.txt", dir.path / "moved.txt");
                                     else
                                         std::filesystem::remove(dir.path / "b.txt");
                                     if (r.replaced)
                                         write_bytes(dir.path / "b.txt", "precious");
                                 }};
        const run_result result = run_converter(dir.path, options);
        EXPECT_EQ(escaped(result.console),
                  escaped(console_of(per_file({"b.zib --> b.txt", write_failed + "b.txt."}, false))));
        EXPECT_EQ(result.exit_status, 1) << describe(result);
        // The tree shows that output_abandon found no file of its own at b.txt and removed
        // nothing, so the failure line adds no sentence.
        EXPECT_EQ(shown(read_tree(dir.path)), shown(r.after));
    }
}

}  // namespace
