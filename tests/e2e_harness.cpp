#include "e2e_harness.hpp"

#include "test_files.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr const char* choice_line = "(1) Prepsat, (2) Pripojit na konec, (3) Prepsat vsechny, (4) Pripojit vsechny\r\n";

std::chrono::seconds run_limit()
{
    return std::chrono::seconds(under_wine() ? 60 : 15);
}

std::size_t occurrences(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

void write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw std::runtime_error("cannot write to the terminal");
        done += static_cast<std::size_t>(put);
    }
}

// The program has switched its terminal out of line mode: it is reading a key.
bool reading_a_key(int master)
{
    struct termios modes;
    return ::tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

void wait_for_key_read(int master)
{
    const auto until = clock_type::now() + std::chrono::seconds(5);
    while (!reading_a_key(master) && clock_type::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The small shell of a job-control run: the program goes into a process
// group of its own in the foreground, its process id goes to the test, and
// each stop of the job is told; the shell ends as the job did.
[[noreturn]] void run_as_job(char* const* argv, int report, bool foreground)
{
    const pid_t job = ::fork();
    if (job == 0) {
        ::close(report);
        ::setpgid(0, 0);
        // Only a job in the foreground may change the terminal's modes.
        while (foreground && ::tcgetpgrp(STDIN_FILENO) != ::getpid())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    ::setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);
    if (foreground)
        ::tcsetpgrp(STDIN_FILENO, job);
    (void)!::write(report, &job, sizeof job);
    for (;;) {
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) != job)
            ::_exit(122);
        if (WIFSTOPPED(status)) {
            (void)!::write(report, "S", 1);
            continue;
        }
        if (WIFEXITED(status))
            ::_exit(WEXITSTATUS(status));
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        ::_exit(121);
    }
}

[[noreturn]] void start_child(const fs::path& folder, const run_options& options, const char* terminal_name,
                              int stdin_read, int stdout_write, int stderr_write, int report_write)
{
    ::setsid();
    if (options.console != console_kind::none) {
        const int terminal = ::open(terminal_name, O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0)
            ::_exit(126);
        ::dup2(options.console == console_kind::terminal ? terminal : stdin_read, STDIN_FILENO);
        ::dup2(options.output_to_terminal ? terminal : stdout_write, STDOUT_FILENO);
        ::close(terminal);
    } else {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(stdout_write, STDOUT_FILENO);
    }
    ::dup2(stderr_write, STDERR_FILENO);
    if (report_write >= 0)
        ::dup2(report_write, 3);
    for (int fd = report_write >= 0 ? 4 : 3; fd < 256; ++fd)
        ::close(fd);
    if (::chdir(folder.c_str()) != 0)
        ::_exit(125);
    std::vector<std::string> words = command_under_test();
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (options.ignored_signal != 0)
        ::signal(options.ignored_signal, SIG_IGN);
    for (const std::string& setting : options.environment) {
        const std::size_t equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    // A run that a stop ends by SIGQUIT leaves no core file among the files.
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (options.file_size_limit != 0) {
        const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.user != -1
        && (::setgid(static_cast<gid_t>(options.user)) != 0 || ::setuid(static_cast<uid_t>(options.user)) != 0))
        ::_exit(124);
    if (options.stop_at_question || options.background_job)
        run_as_job(argv.data(), 3, !options.background_job);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Adds what the terminal showed (echoes, and output sent to it) to `shown`;
// false when nothing came.
bool read_shown(int master, std::string& shown)
{
    char bytes[256];
    const ssize_t got = ::read(master, bytes, sizeof bytes);
    if (got <= 0)
        return false;
    shown.append(bytes, static_cast<std::size_t>(got));
    return true;
}

std::string drain_terminal(int terminal)
{
    struct termios modes;
    ::tcgetattr(terminal, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(terminal, TCSANOW, &modes);
    // Wine's console may put line mode back as it goes, after a killed run.
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    std::string left;
    char buffer[256];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        left.append(buffer, static_cast<std::size_t>(got));
    return left;
}

}  // namespace

std::vector<std::string> command_under_test()
{
    const char* chosen = std::getenv("ZODIDEZI_UNDER_TEST");
    std::istringstream words(chosen != nullptr && *chosen != '\0' ? chosen : ZODIDEZI_BINARY);
    std::vector<std::string> command;
    for (std::string word; words >> word;)
        command.push_back(word);
    return command;
}

bool under_wine()
{
    const std::vector<std::string> command = command_under_test();
    return !command.empty() && fs::path(command.front()).filename().string().rfind("wine", 0) == 0;
}

namespace {

// A started run: the program, its terminal and the pipes it writes to.
struct spawned {
    pid_t child = -1;   // what the harness waits for
    pid_t job = -1;     // what signals go to: the program, or its job in job control
    int master = -1;    // the terminal's side that the keyboard writes to
    int terminal = -1;  // its other side, held open here to collect unread input
    struct termios modes_before {};
    int out = -1;
    int err = -1;
    int report = -1;                     // the job's shell tells its stops here
    int fifo = -1;                       // a stop plan's FIFO, held open for reading and never read
    clock_type::time_point stop_time{};  // when the stop plan's stop was sent
};

long ms_since(clock_type::time_point then)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - then).count());
}

spawned spawn(const fs::path& folder, const run_options& options)
{
    spawned run;
    run.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (run.master < 0 || ::grantpt(run.master) != 0 || ::unlockpt(run.master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string terminal_name = ::ptsname(run.master);
    run.terminal = ::open(terminal_name.c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(run.terminal, &run.modes_before);
    if (options.stop && !options.stop->grown.empty() && fs::is_fifo(folder / options.stop->grown))
        run.fifo = ::open((folder / options.stop->grown).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    const bool as_job = options.stop_at_question || options.background_job;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    int report[2] = {-1, -1};
    if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0 || (as_job && ::pipe(report) != 0))
        throw std::runtime_error("no pipes");
    if (!options.typed_ahead.empty())
        write_all(run.master, options.typed_ahead);

    run.child = ::fork();
    if (run.child == 0)
        start_child(folder, options, terminal_name.c_str(), in_pipe[0], out_pipe[1], err_pipe[1], report[1]);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    run.job = run.child;
    if (as_job) {
        ::close(report[1]);
        run.report = report[0];
        if (::read(run.report, &run.job, sizeof run.job) != sizeof run.job)
            throw std::runtime_error("the job did not start");
    }
    ::signal(SIGPIPE, SIG_IGN);
    write_all(in_pipe[1], options.stdin_bytes);
    ::close(in_pipe[1]);
    run.out = out_pipe[0];
    run.err = err_pipe[0];
    if (options.console_closed) {
        ::close(run.out);
        run.out = -1;
    }
    return run;
}

// The bytes that a stop plan's file holds now.
std::uintmax_t grown_by(const spawned& run, const fs::path& file)
{
    if (run.fifo >= 0) {
        int waiting = 0;
        return ::ioctl(run.fifo, FIONREAD, &waiting) == 0 ? static_cast<std::uintmax_t>(waiting) : 0;
    }
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(file, missing);
    return missing ? 0 : size;
}

// Whether the job's shell has told that the job stopped, within 5 s.
bool told_stopped(int report)
{
    struct pollfd told = {report, POLLIN, 0};
    char what = 0;
    return ::poll(&told, 1, 5000) == 1 && ::read(report, &what, 1) == 1 && what == 'S';
}

// Reads what the program writes and plays the user's part (keys, signals,
// job control, a stop) until it ends, its pipes close or the time is up.
void pump(spawned& run, const fs::path& folder, const run_options& options, run_result& result, int& status,
          bool& exited)
{
    const auto deadline = clock_type::now() + run_limit();
    std::size_t keys_sent = 0;
    bool signalled = false;
    bool asked = false;  // at_question is done
    int open_pipes = (run.out >= 0 ? 1 : 0) + 1;
    auto read_until = deadline;
    while (open_pipes > 0) {
        // Helpers of the program (wine's) may hold the pipes open after it
        // ends; what it wrote has arrived shortly after.
        if (!exited && ::waitpid(run.child, &status, WNOHANG) == run.child) {
            exited = true;
            if (result.stop_sent)
                result.stop_to_end_ms = ms_since(run.stop_time);
            read_until = clock_type::now() + std::chrono::milliseconds(500);
        }
        if (exited && clock_type::now() > read_until)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        // Closely watched once a stop is planned, so that its time is measured.
        const long slice = options.stop ? 1 : 50;
        struct pollfd watched[3] = {{run.out, POLLIN, 0}, {run.err, POLLIN, 0}, {run.master, POLLIN, 0}};
        if (::poll(watched, 3, static_cast<int>(left.count() < slice ? left.count() : slice)) < 0 && errno != EINTR)
            break;
        std::string* sinks[2] = {&result.console, &result.errors};
        int* fds[2] = {&run.out, &run.err};
        for (int i = 0; i < 2; ++i) {
            if (*fds[i] < 0 || (watched[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(*fds[i], buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(*fds[i]);
                *fds[i] = -1;
                --open_pipes;
            }
        }
        if (watched[2].revents & POLLIN)
            read_shown(run.master, result.terminal);
        if (options.stop && !result.stop_sent && !exited
            && (options.stop->grown.empty() ? result.console.size() : grown_by(run, folder / options.stop->grown))
                   >= options.stop->at_size) {
            if (options.stop->meanwhile)
                options.stop->meanwhile();
            run.stop_time = clock_type::now();
            if (options.stop->signal != 0)
                ::kill(run.job, options.stop->signal);
            else
                write_all(run.master, options.stop->typed);
            result.stop_sent = true;
        }
        const std::size_t questions = occurrences(result.console, choice_line);
        if (options.at_question && questions > 0 && !asked) {
            options.at_question();
            asked = true;
        }
        if (options.background_job && questions > 0 && !signalled) {
            result.stopped = told_stopped(run.report);
            ::kill(run.job, options.signal_at_question);
            ::kill(run.job, SIGCONT);
            signalled = true;
        }
        if (options.signal_at_question != 0 && !options.background_job && questions > 0 && !signalled) {
            wait_for_key_read(run.master);
            ::kill(run.child, options.signal_at_question);
            signalled = true;
        }
        if (options.stop_at_question && questions > 0 && !signalled) {
            wait_for_key_read(run.master);
            ::kill(run.job, SIGTSTP);
            signalled = true;
            result.stopped = told_stopped(run.report);
            struct termios while_stopped;
            ::tcgetattr(run.terminal, &while_stopped);
            result.modes_restored_while_stopped =
                while_stopped.c_lflag == run.modes_before.c_lflag && while_stopped.c_iflag == run.modes_before.c_iflag;
            // As a shell does on fg: its own modes back, then the job goes on.
            ::tcsetattr(run.terminal, TCSANOW, &run.modes_before);
            ::kill(run.job, SIGCONT);
        }
        const bool waits_for_signal =
            options.signal_at_question != 0 || options.stop_at_question || options.background_job;
        while ((!waits_for_signal || signalled) && keys_sent < options.keys.size() && keys_sent < questions) {
            wait_for_key_read(run.master);
            write_all(run.master, options.keys[keys_sent++]);
        }
    }
}

// Waits for the end (or ends a run that hangs), and takes the exit status,
// what the terminal still shows and holds, and its modes.
void collect(spawned& run, run_result& result, int status, bool exited)
{
    const auto deadline = clock_type::now() + run_limit();
    while (!exited && !result.timed_out && ::waitpid(run.child, &status, WNOHANG) == 0) {
        if (clock_type::now() > deadline)
            result.timed_out = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The pipes may close a moment before the end is seen: then it is timed here.
    if (result.stop_sent && result.stop_to_end_ms < 0 && !result.timed_out)
        result.stop_to_end_ms = ms_since(run.stop_time);
    if (result.timed_out && !exited) {
        ::kill(run.child, SIGKILL);
        ::waitpid(run.child, &status, 0);
    }
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The last of what the terminal showed may still wait when the pipes close.
    struct pollfd left_shown = {run.master, POLLIN, 0};
    while (::poll(&left_shown, 1, 0) > 0 && (left_shown.revents & POLLIN) != 0
           && read_shown(run.master, result.terminal))
        left_shown.revents = 0;

    struct termios modes_after;
    ::tcgetattr(run.terminal, &modes_after);
    result.modes_restored =
        modes_after.c_lflag == run.modes_before.c_lflag && modes_after.c_iflag == run.modes_before.c_iflag;
    result.unread_keys = drain_terminal(run.terminal);
    for (int fd : {run.out, run.err, run.master, run.terminal, run.report, run.fifo})
        if (fd >= 0)
            ::close(fd);
}

}  // namespace

run_result run_converter(const fs::path& folder, const run_options& options)
{
    spawned run = spawn(folder, options);
    run_result result;
    int status = 0;
    bool exited = false;
    pump(run, folder, options, result, status, exited);
    collect(run, result, status, exited);
    return result;
}

tree read_tree(const fs::path& folder)
{
    tree found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(folder).generic_string();
        if (it->is_symlink())
            found[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            found[name] = "<dir>";
        else if (it->is_fifo())
            found[name] = "<fifo>";
        else
            found[name] = read_bytes(it->path());
        if (it->is_symlink())
            it.disable_recursion_pending();
    }
    return found;
}

void make_tree(const fs::path& folder, const tree& files)
{
    for (const bool links : {false, true}) {
        for (const auto& [name, content] : files) {
            const fs::path path = folder / name;
            const bool hard_link = content.rfind("=> ", 0) == 0;
            if (hard_link != links)
                continue;
            fs::create_directories(path.parent_path());
            if (hard_link)
                fs::create_hard_link(folder / content.substr(3), path);
            else if (content == "<dir>")
                fs::create_directories(path);
            else if (content == "<fifo>")
                ::mkfifo(path.c_str(), 0644);
            else if (content.rfind("-> ", 0) == 0)
                fs::create_symlink(content.substr(3), path);
            else
                write_bytes(path, content);
        }
    }
}

std::vector<std::string> with_faults(const std::vector<std::string>& faults)
{
    // The sanitizers' runtime asks to be loaded first; the fault library
    // wraps only the C library's calls, which it does not mind.
    std::vector<std::string> settings = {"LD_PRELOAD=" ZODIDEZI_FAULT_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0"};
    settings.insert(settings.end(), faults.begin(), faults.end());
    return settings;
}

small_disk::small_disk(const fs::path& at, const std::string& size) : path(at)
{
    fs::create_directory(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

small_disk::~small_disk()
{
    if (mounted)
        ::umount2(path.c_str(), MNT_DETACH);
}

std::string describe(const run_result& result)
{
    std::ostringstream shown;
    shown << "console: \"" << escaped(result.console) << "\"\nerrors: \"" << escaped(result.errors)
          << "\"\nexit status: " << result.exit_status << (result.timed_out ? " (timed out)" : "")
          << "\nunread keys: \"" << escaped(result.unread_keys) << "\"\n";
    return shown.str();
}
