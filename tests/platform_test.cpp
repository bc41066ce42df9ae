// The POSIX platform services: the three ways of opening an output, source
// opens, and the Windows-like wildcard search.
#include "opened_folder.hpp"
#include "platform/dir_search.hpp"
#include "platform/file.hpp"
#include "platform/posix/wildcard.hpp"
#include "stream/stream.hpp"
#include "test_files.hpp"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct open_case {
    const char* why;
    open_way way;
    const char* existing;  // nullptr: nothing at the path
    bool opens;
    std::string content_after;  // after "x\n" is written, when it opens: the bytes as given
    bool created;               // by this open, so that a failure would remove it
};

void PrintTo(const open_case& c, std::ostream* os)
{
    *os << c.why;
}

class OutputWays : public testing::TestWithParam<open_case> {};

TEST_P(OutputWays, OpenWriteAndLeaveTheRightBytes)
{
    const open_case& c = GetParam();
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    const fs::path path = dir.path / "out.txt";
    if (c.existing != nullptr)
        write_bytes(path, c.existing);
    output_stream out;
    ASSERT_EQ(output_open(out, here, "out.txt", c.way), c.opens ? 1 : 0) << c.why;
    EXPECT_EQ(out.failed, !c.opens);
    EXPECT_TRUE(!c.opens || out.created == c.created) << c.why;
    output_write(out, "x\n");
    EXPECT_EQ(output_close(out), c.opens ? 1 : 0);
    EXPECT_EQ(escaped(read_bytes(path)), escaped(c.content_after)) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OutputWays,
    testing::Values(open_case{"create new makes a file", open_way::create_new, nullptr, true, "x\n", true},
                    open_case{
                        "create new leaves an existing file alone", open_way::create_new, "old", false, "old", false},
                    open_case{"overwrite cuts the old content", open_way::overwrite, "old", true, "x\n", false},
                    open_case{"overwrite creates", open_way::overwrite, nullptr, true, "x\n", true},
                    open_case{"append keeps a last 0x1A", open_way::append, "old\x1A", true, "old\x1Ax\n", false},
                    open_case{"append creates", open_way::append, nullptr, true, "x\n", true}),
    [](const testing::TestParamInfo<open_case>& tested) { return case_name(tested.param.why); });

TEST(OutputOpen, NewFileIsWritableAndOpenStreamIsNotReopened)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    const fs::path first = dir.path / "a.txt";
    const fs::path second = dir.path / "b.txt";
    output_stream out;
    ASSERT_EQ(output_open(out, here, "a.txt", open_way::create_new), 1);
    struct stat status;
    ASSERT_EQ(::stat(first.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0600, 0600u);
    EXPECT_EQ(output_open(out, here, "b.txt", open_way::overwrite), 0);
    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(fs::exists(second));
}

TEST(OutputOpen, RefusesDirectoriesLinksAndAbsentFolders)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    const folder missing = opened_folder(dir.path / "missing");
    fs::create_directory(dir.path / "dir.txt");
    fs::create_symlink(dir.path / "nowhere", dir.path / "link.txt");
    fs::create_symlink(dir.path / "no_folder" / "x", dir.path / "deep.txt");
    for (open_way way : {open_way::create_new, open_way::overwrite, open_way::append}) {
        native_file file = no_file;
        bool created = false;
        EXPECT_EQ(file_open_output(here, "dir.txt", way, file, created), 0);
        EXPECT_EQ(file_open_output(missing, "a.txt", way, file, created), 0);
        // A link whose target is missing names a file that nobody chose.
        EXPECT_EQ(file_open_output(here, "link.txt", way, file, created), 0);
        EXPECT_EQ(file_open_output(here, "deep.txt", way, file, created), 0);
        EXPECT_FALSE(fs::exists(dir.path / "nowhere"));
    }
}

// An output is this run's alone until it is closed: another open for writing
// is refused, and an overwrite refused so has not cut the file. A link to an
// existing file is that file, and so is its lock. The locks belong to the
// open file, not to the process, so two opens in one process hold each other
// off as two runs do.
TEST(OutputLock, ASecondOpenIsRefusedAndCutsNothing)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    write_bytes(dir.path / "a.txt", "old");
    fs::create_symlink("a.txt", dir.path / "l.txt");
    native_file first = no_file;
    bool created = true;
    ASSERT_EQ(file_open_output(here, "a.txt", open_way::append, first, created), 1);
    EXPECT_FALSE(created);
    for (const char* name : {"a.txt", "l.txt"})
        for (open_way way : {open_way::overwrite, open_way::append}) {
            native_file second = no_file;
            EXPECT_EQ(file_open_output(here, name, way, second, created), 0) << name;
        }
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old");
    const file_identity none{};
    native_file again = no_file;
    file_identity id{};
    std::uint64_t length = 0;
    ASSERT_EQ(file_identity_of(first, id, length), 1);
    EXPECT_EQ(file_reopen_output(here, "a.txt", id, again), 0) << "still held";
    ASSERT_EQ(file_close(first), 1);
    EXPECT_EQ(file_reopen_output(here, "a.txt", none, again), 0) << "another file";
    ASSERT_EQ(file_reopen_output(here, "a.txt", id, again), 1);
    native_file second = no_file;
    EXPECT_EQ(file_open_output(here, "a.txt", open_way::overwrite, second, created), 0) << "held again";
    ASSERT_EQ(file_close(again), 1);
    ASSERT_EQ(file_open_output(here, "l.txt", open_way::overwrite, second, created), 1) << "let go";
    EXPECT_FALSE(created);
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), "");
    file_close(second);
    EXPECT_EQ(fs::read_symlink(dir.path / "l.txt"), "a.txt");
}

// Devices and FIFOs are written as before: a second writer is no harm there.
TEST(OutputLock, DevicesAndFifosGoUnlocked)
{
    scratch_dir dir;
    const folder root = opened_folder("/dev");
    const folder here = opened_folder(dir.path);
    ASSERT_EQ(::mkfifo((dir.path / "f.txt").c_str(), 0600), 0);
    const int reader = ::open((dir.path / "f.txt").c_str(), O_RDONLY | O_NONBLOCK);
    native_file first = no_file, second = no_file, third = no_file, fourth = no_file;
    bool created = true;
    ASSERT_EQ(file_open_output(root, "null", open_way::overwrite, first, created), 1);
    EXPECT_EQ(file_open_output(root, "null", open_way::append, second, created), 1);
    EXPECT_FALSE(created);
    ASSERT_EQ(file_open_output(here, "f.txt", open_way::overwrite, third, created), 1);
    EXPECT_EQ(file_open_output(here, "f.txt", open_way::append, fourth, created), 1);
    for (native_file file : {first, second, third, fourth})
        file_close(file);
    ::close(reader);
}

// Putting an output back through its open file: a new one goes, an
// appended one is cut back; only the file it was, and an appended one that
// someone else has shortened meanwhile is not made longer with zero bytes.
TEST(OutputBack, RemovedOrCutBackOnlyWhereItWas)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    write_bytes(dir.path / "a.txt", "old\x1A");
    native_file file = no_file;
    bool created = true;
    ASSERT_EQ(file_open_output(here, "a.txt", open_way::append, file, created), 1);
    ASSERT_EQ(file_write(file, reinterpret_cast<const unsigned char*>("new"), 3), 1);
    EXPECT_EQ(file_cut(here, "a.txt", file, 4), 1);
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), "old\x1A");
    fs::resize_file(dir.path / "a.txt", 1);
    EXPECT_EQ(file_cut(here, "a.txt", file, 4), 1);
    EXPECT_EQ(read_bytes(dir.path / "a.txt"), "o") << "shortened meanwhile: left as it is";
    ASSERT_EQ(file_close(file), 1);

    ASSERT_EQ(file_open_output(here, "b.txt", open_way::create_new, file, created), 1);
    EXPECT_TRUE(created);
    fs::rename(dir.path / "b.txt", dir.path / "c.txt");
    write_bytes(dir.path / "b.txt", "another");
    EXPECT_EQ(file_remove(here, "b.txt", file), 1) << "nothing of this run's at the name";
    EXPECT_EQ(read_bytes(dir.path / "b.txt"), "another");
    EXPECT_EQ(file_remove(here, "c.txt", file), 1);
    EXPECT_FALSE(fs::exists(dir.path / "c.txt"));
    file_close(file);
}

TEST(SourceOpen, OnlyRegularFilesAndNeverBlocks)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    write_bytes(dir.path / "a.zib", "A");
    fs::create_directory(dir.path / "d.zib");
    ASSERT_EQ(::mkfifo((dir.path / "f.zib").c_str(), 0600), 0);
    fs::create_symlink(dir.path / "a.zib", dir.path / "l.zib");
    struct row {
        const char* name;
        int opens;
    };
    for (const row r : {row{"a.zib", 1}, row{"l.zib", 1}, row{"d.zib", 0}, row{"f.zib", 0}, row{"none.zib", 0}}) {
        source_stream in;
        EXPECT_EQ(source_open(in, here, r.name), r.opens) << r.name;
    }
}

// Another process holds a write lease on the source and gives it up when
// asked, as a file server does.
TEST(SourceOpen, WaitsForALeaseToBeGivenUp)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    write_bytes(dir.path / "a.zib", "A");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        static int leased = -1;
        leased = ::open((dir.path / "a.zib").c_str(), O_RDWR);
        ::signal(SIGIO, [](int) { ::fcntl(leased, F_SETLEASE, F_UNLCK); });
        const char held = ::fcntl(leased, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::sleep(10);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    if (held != 'y') {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "this file system takes no leases";
    }
    source_stream in;
    EXPECT_EQ(source_open(in, here, "a.zib"), 1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

TEST(Folder, BackslashesSeparateTypedFoldersButNotFoundNames)
{
    scratch_dir dir;
    fs::create_directories(dir.path / "texty" / "x");
    write_bytes(dir.path / "texty" / "a.zib", "A");
    write_bytes(dir.path / "texty" / "x\\y.zib", "B");
    folder texty;
    ASSERT_EQ(folder_open(dir.path.string() + "\\texty\\", names_are::found, texty), 1);
    source_stream in;
    EXPECT_EQ(source_open(in, texty, "a.zib"), 1);
    source_stream named;
    EXPECT_EQ(source_open(named, texty, "x\\y.zib"), 1);
    ASSERT_EQ(source_fill(named), 1);
    EXPECT_EQ(named.buffer[0], 'B') << "the name as found, not x/y.zib";
}

// In the scratch folder for the length of a test.
struct working_in {
    fs::path before = fs::current_path();
    explicit working_in(const fs::path& folder)
    {
        fs::current_path(folder);
    }
    ~working_in()
    {
        fs::current_path(before);
    }
};

TEST(Folder, PathsLongerThanTheSystemTakesAtOnce)
{
    scratch_dir dir;
    std::string relative;
    while (relative.size() < 5000)
        relative += std::string(200, 'd') + "/";
    deep_folder made(dir.path, relative);
    // Typed relative to the current folder, as a user would.
    const working_in there(dir.path);
    folder far;
    ASSERT_EQ(folder_open(relative, names_are::found, far), 1);
    output_stream out;
    ASSERT_EQ(output_open(out, far, "a.txt", open_way::create_new), 1);
    output_write(out, "x");
    EXPECT_EQ(output_close(out), 1);
    source_stream in;
    ASSERT_EQ(source_open(in, far, "a.txt"), 1);
    EXPECT_EQ(source_fill(in), 1);
    EXPECT_EQ(find_entries(far, "*.txt"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(made.read("a.txt"), "x");
    folder none;
    EXPECT_EQ(folder_open(relative + "none/", names_are::found, none), 0);
}

TEST(FileIdentity, SameFileThroughLinksAndOtherSpelling)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    write_bytes(dir.path / "a.zib", "A");
    write_bytes(dir.path / "b.zib", "B");
    fs::create_hard_link(dir.path / "a.zib", dir.path / "a.txt");
    fs::create_symlink("a.zib", dir.path / "l.txt");
    fs::create_directory(dir.path / "d");
    file_identity a{}, link{}, symbolic{}, spelled{}, b{};
    ASSERT_EQ(name_identity(here, "a.zib", a), 1);
    ASSERT_EQ(name_identity(here, "a.txt", link), 1);
    ASSERT_EQ(name_identity(here, "l.txt", symbolic), 1);
    ASSERT_EQ(name_identity(here, "./a.zib", spelled), 1);
    ASSERT_EQ(name_identity(here, "b.zib", b), 1);
    EXPECT_TRUE(same_file(a, link));
    EXPECT_TRUE(same_file(a, symbolic));
    EXPECT_TRUE(same_file(a, spelled));
    EXPECT_FALSE(same_file(a, b));
    EXPECT_EQ(name_identity(here, "none", b), 0);
    EXPECT_EQ(name_identity(here, "d", b), 0) << "only regular files are sources";
}

struct match_case {
    const char* pattern;
    const char* name;
    int matches;
};

void PrintTo(const match_case& c, std::ostream* os)
{
    *os << c.pattern << " ~ " << c.name;
}

class Wildcards : public testing::TestWithParam<match_case> {};

TEST_P(Wildcards, MatchLikeWindows)
{
    const match_case& c = GetParam();
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcards,
    testing::Values(match_case{"*.zib", "a.zib", 1}, match_case{"*.zib", "A.ZIB", 1}, match_case{"*.ZIB", "a.zib", 1},
                    match_case{"*.zib", "a.b.zib", 1}, match_case{"*.zib", "a.zib.bak", 0},
                    match_case{"*.zib", "azib", 0}, match_case{"*.zib", ".zib", 1}, match_case{"*.zib", ".", 0},
                    match_case{"*.*", "dopis", 1},  // every name, those without a dot too
                    match_case{"*.*", "a.b", 1}, match_case{"*.*", "..", 1}, match_case{"*", ".", 1},
                    match_case{"*.", "dopis", 1}, match_case{"*.", "dopis.txt", 0}, match_case{"?.zib", "a.zib", 1},
                    match_case{"?.zib", "ab.zib", 0},
                    match_case{"a?.zib", "a.zib", 1},  // ? may match nothing before a dot
                    match_case{"a??", "a", 1}, match_case{"a?b", "a.b", 0}, match_case{"zdroj.zib", "ZDROJ.ZIB", 1},
                    match_case{"zdroj.zib", "zdroj.zi", 0}, match_case{"a*b*c", "aXbYbZc", 1}, match_case{"", "a", 0},
                    match_case{"a\"", "a\"", 1}, match_case{"x<y", "xzzy", 0},  // legal name characters here
                    // UTF-8: ? is one UTF-16 code unit, and letters fold as on NTFS.
                    match_case{"?aj.zib", "čaj.zib", 1}, match_case{"ČAJ.ZIB", "čaj.zib", 1},
                    match_case{"?.zib", "čč.zib", 0}, match_case{"ř*Ž.*", "Řež.zib", 1}, match_case{"*ů*", "DŮM", 1},
                    match_case{"ПРИВЕТ.*", "привет.zib", 1},
                    match_case{"?.zib", "😀.zib", 0},  // beyond the plane: two units, as on Windows
                    match_case{"??.zib", "😀.zib", 1}, match_case{"STRASSE", "straße", 0},
                    match_case{"I", "ı", 0},  // one-to-one only: the dotless i stays itself
                    // Not UTF-8: bytes, and only A to Z fold.
                    match_case{"?aj*", "čaj\xFF", 0}, match_case{"??aj*", "čaj\xFF", 1},
                    match_case{"ČAJ*", "čaj\xFF", 0}, match_case{"\xE1*", "\xC1x", 0},
                    match_case{"\xC4?aj", "čaj", 1}),  // a pattern that is not UTF-8 reads every name so
    [](const testing::TestParamInfo<match_case>& tested) {
        return std::to_string(tested.index) + "_"
             + case_name(std::string(tested.param.pattern) + "_" + tested.param.name);
    });

TEST(DirectoryOrder, LetterCaseIgnoredTiesByBytes)
{
    std::vector<std::string> names = {"b.zib", "_x", "a.zib", "B.zib", "A.zib", "c.ZIB", "1"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return directory_order(a, b) < 0;
    });
    // Windows sorts by upper case, so the underscore (0x5F) comes after letters.
    EXPECT_EQ(names, (std::vector<std::string>{"1", "A.zib", "a.zib", "B.zib", "b.zib", "c.ZIB", "_x"}));
}

// NTFS compares the names' upper-case UTF-16 code units: a Czech letter comes
// after every ASCII one and its two cases are one, and a character beyond the
// plane (a surrogate pair) before the plane's last units. A name that is not
// UTF-8 is ordered by its bytes.
TEST(DirectoryOrder, UpperCaseUtf16UnitsAsOnNtfs)
{
    const std::string cp1250 = "\xE8"
                               "aj";  // "čaj" in code page 1250
    std::vector<std::string> names = {
        "žába", "Žluť", "Čert", "čaj", "Čaj", "zebra", "Řeka", "řada", "caj", "ｚ", "😀", "_x", "dům", cp1250};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return directory_order(a, b) < 0;
    });
    EXPECT_EQ(
        names,
        (std::vector<std::string>{
            "caj", "dům", "zebra", "_x", cp1250, "Čaj", "čaj", "Čert", "řada", "Řeka", "Žluť", "žába", "😀", "ｚ"}));
}

TEST(FindEntries, OwnEntriesFirstThenDirectoryOrder)
{
    scratch_dir dir;
    const folder here = opened_folder(dir.path);
    const folder none = opened_folder(dir.path / "none");
    for (const char* name : {"b.zib", "A.zib", "c.ZIB", "d.txt"})
        write_bytes(dir.path / name, "");
    fs::create_directory(dir.path / "sub.zib");
    EXPECT_EQ(find_entries(here, "*.zib"), (std::vector<std::string>{"A.zib", "b.zib", "c.ZIB", "sub.zib"}));
    EXPECT_EQ(find_entries(here, "*"),
              (std::vector<std::string>{".", "..", "A.zib", "b.zib", "c.ZIB", "d.txt", "sub.zib"}));
    EXPECT_EQ(find_entries(here, "B.ZIB"), (std::vector<std::string>{"b.zib"}));
    EXPECT_TRUE(find_entries(none, "*.zib").empty());
    EXPECT_TRUE(find_entries(here, "").empty());
}

}  // namespace
