// Other programs at a run's outputs under wine, where only a Windows
// program's sharing binds the converter: a viewer that holds a new output
// open (as viewers and tail tools do, sharing reading and writing but not
// deleting) cannot keep it from going when the run is stopped or fails, and
// a second run on the output that the first holds is refused and undoes
// nothing of it. The POSIX cases slow the first run with the fault library,
// which wine's files never meet; here the first run is kept busy by a
// source that is mostly a hole (zeros, which convert to nothing, read for
// seconds) or held at its merged output by its console, which the harness
// does not read while `meanwhile` runs.
#include "e2e_stop_cases.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

const std::string ctrl_c = "\x03";
const std::string write_failed = "Chyba pri zapisu do vystupniho souboru ";
constexpr std::uint64_t gib = std::uint64_t{1} << 30;

// `head`, then `zeros` zero bytes as a hole, then `tail`: a source that
// takes no room and that wine reads for a while (about 0.5 GiB/s from a
// disk's hole, 10 GiB/s from a tmpfs's).
void write_sparse(const fs::path& file, const std::string& head, std::uint64_t zeros, const std::string& tail)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto end = static_cast<off_t>(head.size() + zeros);
    const bool written = fd >= 0 && ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size())
                      && ::pwrite(fd, tail.data(), tail.size(), end) == static_cast<ssize_t>(tail.size())
                      && ::ftruncate(fd, end + static_cast<off_t>(tail.size())) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + file.string());
}

// A source that no run here reads to its end: more than a block of the
// program's 256 KiB, which reaches the output at once, then 64 GiB of hole.
// A run on it goes on until it is stopped.
const std::string endless_head(300000, 'A');
constexpr std::uint64_t endless_zeros = 64 * gib;
const std::uint64_t endless_size = endless_head.size() + endless_zeros;

// A file's bytes as they are compared and shown: a short file as it is, a
// longer one by its size and a digest of all its bytes.
std::string summary(const std::string& bytes)
{
    if (bytes.size() <= 64)
        return escaped(bytes);
    return "<" + std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes))
         + ">";
}

// A sparse source, which the runs only read, by its size alone.
std::string sparse_summary(std::uint64_t size)
{
    return "<sparse, " + std::to_string(size) + " bytes>";
}

// The files of a folder by their summaries; one of more than 16 MiB is a
// sparse source.
tree summed_up(const fs::path& folder)
{
    tree found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::uintmax_t size = entry.file_size();
        found[entry.path().filename().string()] =
            size > (std::uintmax_t{16} << 20) ? sparse_summary(size) : summary(read_bytes(entry.path()));
    }
    return found;
}

tree summed_up(const tree& files)
{
    tree summed;
    for (const auto& [name, content] : files)
        summed[name] = summary(content);
    return summed;
}

// A word list from an environment variable, split at blanks.
std::vector<std::string> command_in(const char* variable)
{
    const char* chosen = std::getenv(variable);
    std::istringstream words(chosen != nullptr ? chosen : "");
    std::vector<std::string> command;
    for (std::string word; words >> word;)
        command.push_back(word);
    return command;
}

// The viewer: hold_open of the Windows build (ZODIDEZI_HOLDER), in a folder,
// trying to open `name` there with the given sharing ("rw", or "rwd" to
// share deleting too) until it exists, and holding it until it is finished.
// What it tells ("ready", "held", "refused") is collected.
class holder {
  public:
    holder(const fs::path& folder, const std::string& name, const char* sharing)
    {
        std::vector<std::string> words = command_in("ZODIDEZI_HOLDER");
        words.insert(words.end(), {name, sharing});
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            const int nothing = ::open("/dev/null", O_WRONLY);
            ::dup2(nothing, STDERR_FILENO);
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            if (::chdir(folder.c_str()) == 0)
                ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        in_ = input[1];
        out_ = output[0];
        told_line();  // "ready": it tries from now on
    }
    ~holder()
    {
        finish();
    }
    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;

    // Waits until it has found the file and tried to open it.
    void first_try()
    {
        while (told_line() == "ready") {
        }
    }

    // Lets the file go and ends; everything it told.
    std::string finish()
    {
        if (in_ >= 0)
            ::close(in_);
        in_ = -1;
        const auto until = clock_type::now() + std::chrono::seconds(30);
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0) {
            if (clock_type::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        if (out_ >= 0) {
            ::fcntl(out_, F_SETFL, O_NONBLOCK);
            char bytes[256];
            for (ssize_t got; (got = ::read(out_, bytes, sizeof bytes)) > 0;)
                told_.append(bytes, static_cast<std::size_t>(got));
            ::close(out_);
        }
        out_ = -1;
        return told_;
    }

  private:
    // The next line that it tells, within 30 s; "" when none comes.
    std::string told_line()
    {
        const auto until = clock_type::now() + std::chrono::seconds(30);
        for (;;) {
            const std::size_t end = told_.find('\n', read_);
            if (end != std::string::npos) {
                std::string line = told_.substr(read_, end - read_);
                read_ = end + 1;
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now());
            struct pollfd watched = {out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char bytes[256];
            const ssize_t got = ::read(out_, bytes, sizeof bytes);
            if (got <= 0)
                return "";
            told_.append(bytes, static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string told_;
    std::size_t read_ = 0;
};

bool holder_at_hand()
{
    return !command_in("ZODIDEZI_HOLDER").empty();
}

// How the viewer shares the file, and what it can do to a new output: one
// that does not share deleting cannot open it at all; one that does opens
// it, and the run's removal still takes it away.
struct sharing_case {
    const char* sharing;
    std::string told;
};

const sharing_case sharings[] = {{"rw", "ready\nrefused\n"}, {"rwd", "ready\nheld\n"}};

// A run in `folder` while a viewer tries to open `output`. The stop plan
// fires once the viewer has been at the output: whatever the run does next,
// the viewer was there first.
run_result run_while_held(const fs::path& folder, const std::string& output, const sharing_case& s, run_options options)
{
    holder viewer(folder, output, s.sharing);
    options.stop->meanwhile = [&] { viewer.first_try(); };
    run_result result = run_converter(folder, options);
    EXPECT_EQ(escaped(viewer.finish()), escaped(s.told)) << "what the viewer did";
    return result;
}

// The stop cases whose output the run creates.
std::vector<stop_case> created_output_cases()
{
    std::vector<stop_case> created;
    for (const stop_case& c : stop_cases)
        if (c.keys.empty() && c.files.count(c.grown) == 0)
            created.push_back(c);
    return created;
}

class HeldNewOutput : public testing::TestWithParam<stop_case> {};

// Ctrl+C once the output has grown and the viewer has tried it: the run ends
// as stopped, and the output is gone whole.
TEST_P(HeldNewOutput, ACtrlCStopRemovesIt)
{
    if (!under_wine() || !holder_at_hand())
        GTEST_SKIP() << "the viewer is a Windows program, and only wine's processes share files as Windows does";
    const stop_case& c = GetParam();
    for (const sharing_case& s : sharings) {
        SCOPED_TRACE(std::string("the viewer shares ") + s.sharing);
        scratch_dir dir;
        tree small_files;
        for (const auto& [name, content] : c.files)
            if (content != big_source)
                small_files[name] = content;
        make_tree(dir.path, small_files);
        tree expected = summed_up(small_files);
        for (const auto& [name, content] : c.files) {
            if (content == big_source) {
                write_sparse(dir.path / name, endless_head, endless_zeros, "");
                expected[name] = sparse_summary(endless_size);
            }
        }
        for (const auto& [name, content] : summed_up(c.changed))
            expected[name] = content;
        run_options options;
        options.args = c.args;
        options.stop = stop_plan{c.grown, 1, 0, ctrl_c};
        const run_result result = run_while_held(dir.path, c.grown, s, options);
        EXPECT_TRUE(result.stop_sent) << describe(result);
        EXPECT_EQ(escaped(result.console), escaped(console_of(c.console))) << describe(result);
        EXPECT_EQ(result.exit_status, control_c_exit_under_wine);
        EXPECT_EQ(summed_up(dir.path), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Run, HeldNewOutput, testing::ValuesIn(created_output_cases()), stop_case_name);

// A full disk: the run's folder is a tmpfs too small for the output. The
// source's hole comes first, so that the viewer is at the output long
// before the write fails: 16 GiB, read from a tmpfs in a second or two.
TEST(HeldNewOutputOnAFullDisk, AFailedWriteRemovesIt)
{
    if (!under_wine() || !holder_at_hand())
        GTEST_SKIP() << "the viewer is a Windows program, and only wine's processes share files as Windows does";
    struct row {
        std::vector<std::string> args;
        std::string output;
        lines console;
    };
    const row rows[] = {
        {{"b.zib"}, "b.txt", per_file({"b.zib --> b.txt", write_failed + "b.txt."}, false)},
        {{"b.zib", "vse.txt"}, "vse.txt", merged("vse.txt", {"b.zib --> vse.txt", write_failed + "vse.txt."}, false)},
    };
    // Its tail takes 49 of the disk's 64 pages; the output needs 49 more.
    const std::string tail(200000, 'A');
    constexpr std::uint64_t zeros = 16 * gib;
    for (const row& r : rows) {
        for (const sharing_case& s : sharings) {
            SCOPED_TRACE(r.output + ", the viewer shares " + s.sharing);
            scratch_dir dir;
            small_disk disk(dir.path / "disk", "256k");
            if (!disk.mounted)
                GTEST_SKIP()
                    << "mounting a tmpfs is not allowed here (it needs root and a mount namespace of one's own)";
            write_sparse(disk.path / "b.zib", "", zeros, tail);
            run_options options;
            options.args = r.args;
            // Once the run has begun the source: the output is about to be there.
            options.stop = stop_plan{"", console_of(r.console).size() - r.console.back().size() - 2};
            const run_result result = run_while_held(disk.path, r.output, s, options);
            EXPECT_EQ(escaped(result.console), escaped(console_of(r.console))) << describe(result);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(summed_up(disk.path), tree({{"b.zib", sparse_summary(zeros + tail.size())}}));
        }
    }
}

// Two runs at once on one output: the second, the first's `meanwhile`, is
// refused at the open that its answer asks for, and ends with status 1;
// then `typed` goes to the first (Ctrl+C, or nothing).
struct two_runs {
    run_result first, second;
};

two_runs run_two(const fs::path& folder, run_options first, const run_options& second, stop_plan when)
{
    two_runs both;
    when.meanwhile = [&] { both.second = run_converter(folder, second); };
    first.stop = when;
    both.first = run_converter(folder, first);
    EXPECT_EQ(both.second.exit_status, 1) << describe(both.second);
    return both;
}

// Merged append, stopped and complete. The first run appends many sources,
// and so writes a line to the console for each while it holds the output:
// with the console not read while the second runs, it waits at a full pipe
// for as long as that takes.
TEST(TwoRunsUnderWine, MergedAppendTheSecondIsRefusedAndTheFirstEndsAsIfAlone)
{
    if (!under_wine())
        GTEST_SKIP() << "the Windows build; the POSIX cases are TwoRuns";
    // 2,000 lines of about 220 bytes, several times what a pipe holds: the
    // first is still at its sources when the stop comes after the second.
    std::vector<std::string> names;
    names.reserve(2000);
    for (int i = 0; i < 2000; ++i)
        names.push_back(std::string(190, 's') + std::to_string(1000 + i) + ".zib");
    tree files = {{"b.zib", pes_zib}, {"log.txt", "old"}};
    lines first_console = question("log.txt", "Pripojit na konec.");
    std::string all_converted;
    for (const std::string& name : names) {
        files[name] = cast_zib;
        first_console.push_back(name + " --> log.txt");
        all_converted += (all_converted.empty() ? "" : separator) + cast_txt;
    }
    const std::string at_first_source =
        console_of(merged("log.txt", lines(first_console.begin(), first_console.begin() + 4), false));
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "the first is stopped" : "the first completes");
        scratch_dir dir;
        make_tree(dir.path, files);
        run_options first;
        first.args = {"s*.zib", "log.txt"};
        first.keys = {"2"};
        run_options second;
        second.args = {"b.zib", "log.txt"};
        second.keys = {"2"};
        const two_runs both =
            run_two(dir.path, first, second, stop_plan{"", at_first_source.size(), 0, stopped ? ctrl_c : ""});
        EXPECT_EQ(escaped(both.second.console),
                  escaped(console_of(
                      merged("log.txt",
                             question("log.txt", "Pripojit na konec.") + lines{"Chyba. Nelze pripojit na konec."},
                             false))));
        EXPECT_EQ(both.first.exit_status, stopped ? control_c_exit_under_wine : 0) << describe(both.first);
        tree expected = files;
        if (!stopped) {
            EXPECT_EQ(escaped(both.first.console), escaped(console_of(merged("log.txt", first_console))));
            expected["log.txt"] = "old" + all_converted;
        }
        EXPECT_EQ(summed_up(dir.path), summed_up(expected));
    }
}

// Per-file overwrite: the first run's source is endless, so the second
// comes while it converts; Ctrl+C then ends the first, whose new output
// goes, and the second changed nothing. The second's source is another of
// the same stem, which a run that is not refused converts at once.
TEST(TwoRunsUnderWine, PerFileOverwriteTheSecondIsRefusedAndTheFirstEndsAsIfAlone)
{
    if (!under_wine())
        GTEST_SKIP() << "the Windows build; the POSIX cases are TwoRuns";
    scratch_dir dir;
    write_sparse(dir.path / "big.zib", endless_head, endless_zeros, "");
    write_bytes(dir.path / "big.dat", pes_zib);
    run_options first;
    first.args = {"big.zib"};
    run_options second;
    second.args = {"big.dat"};
    second.keys = {"1"};
    const two_runs both = run_two(dir.path, first, second, stop_plan{"big.txt", 1, 0, ctrl_c});
    EXPECT_EQ(
        escaped(both.second.console),
        escaped(console_of(per_file(
            lines{"big.dat --> big.txt"} + question("big.txt", "Prepsat.") + lines{"Chyba. Nelze prepsat."}, false))));
    EXPECT_EQ(both.first.exit_status, control_c_exit_under_wine) << describe(both.first);
    EXPECT_EQ(escaped(both.first.console), escaped(console_of(per_file({"big.zib --> big.txt"}, false))));
    EXPECT_EQ(summed_up(dir.path), tree({{"big.dat", escaped(pes_zib)}, {"big.zib", sparse_summary(endless_size)}}));
}

}  // namespace
