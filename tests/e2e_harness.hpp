// Runs the built converter as a user would: in a folder of its own, with a
// pseudo-terminal as its controlling terminal (the console keyboard) and its
// standard output and error captured through pipes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class console_kind {
    terminal,          // the terminal is the controlling terminal and standard input
    stdin_redirected,  // the terminal is the controlling terminal; standard input is a pipe
    none,              // no controlling terminal at all
};

// A stop in the middle of a run: once `grown` (a file in the folder, or a
// FIFO there that the harness holds open for reading and never reads; ""
// for what the program wrote to the console) holds `at_size` bytes or more,
// `meanwhile` is done (another run on the same files, say), and then
// `signal` is sent to the program, or `typed` is written to its terminal
// (Ctrl+C typed, as wine's console takes it). With neither, the run goes on.
struct stop_plan {
    std::string grown;
    std::uintmax_t at_size = 1;
    int signal = 0;
    std::string typed = {};
    std::function<void()> meanwhile = {};
};

struct run_options {
    std::vector<std::string> args;
    console_kind console = console_kind::terminal;
    // Key i is written to the terminal once the i-th existing-file question
    // stands on the console and the program reads the keyboard.
    std::vector<std::string> keys;
    std::string typed_ahead;               // written to the terminal before the start
    std::string stdin_bytes;               // for stdin_redirected
    bool console_closed = false;           // the reader of standard output goes away at once
    int signal_at_question = 0;            // sent at the first question, before any key
    int ignored_signal = 0;                // the program starts with this signal ignored
    int user = -1;                         // the program runs as this user id, when not -1
    std::vector<std::string> environment;  // NAME=value, set for the program only
    unsigned long file_size_limit = 0;     // RLIMIT_FSIZE in bytes for the program, when not 0
    // Job control: the program runs as a job of a small shell in its
    // session. At the first question it is stopped with SIGTSTP; once it has
    // stopped, the terminal is given the shell's modes and the job continued.
    bool stop_at_question = false;
    // The program runs as a job in the background of that shell: at the
    // question it stops at the terminal, and signal_at_question is then sent
    // with a SIGCONT, as a shell's kill does.
    bool background_job = false;
    bool output_to_terminal = false;  // standard output is the terminal too (console terminal)
    std::optional<stop_plan> stop;
    // Done once the first question stands, before its key is sent: what
    // another process does to the files while the user thinks.
    std::function<void()> at_question = {};
};

struct run_result {
    std::string console;   // every byte of standard output
    std::string errors;    // every byte of standard error
    int exit_status = -1;  // the exit code, or 128 + the signal that ended it
    bool timed_out = false;
    std::string unread_keys;     // what the program left in the terminal's input
    bool modes_restored = true;  // the terminal's modes are as before the run
    bool stopped = false;        // the job stopped at the question
    bool modes_restored_while_stopped = false;
    std::string terminal;  // what the terminal showed: echoes, and the output sent to it
    bool stop_sent = false;
    long stop_to_end_ms = -1;  // from the stop to the program's end
};

// How a Windows program that ends with STATUS_CONTROL_C_EXIT (0xC000013A),
// as a stop by Ctrl+C ends it, shows under wine: the low byte of the code.
constexpr int control_c_exit_under_wine = 0xC000013A & 0xFF;

// The command under test: ZODIDEZI_UNDER_TEST (split at blanks) when set.
std::vector<std::string> command_under_test();
bool under_wine();

run_result run_converter(const std::filesystem::path& folder, const run_options& options);

// Everything in a folder: relative path -> content. Folders show as "<dir>",
// FIFOs as "<fifo>", symbolic links as "-> target".
using tree = std::map<std::string, std::string>;
tree read_tree(const std::filesystem::path& folder);

// Makes the entries of `files` in `folder`, with the same notation, and
// "=> name" for a hard link to the entry `name` made before it.
void make_tree(const std::filesystem::path& folder, const tree& files);

// The settings that preload the fault library into the program, followed by
// the faults chosen (see fault_shim.cpp).
std::vector<std::string> with_faults(const std::vector<std::string>& faults);

// A real small file system (a tmpfs of `size`, "64k" say) made at `at`,
// where mounting is allowed (root, in a mount namespace of its own), and
// taken away with this.
struct small_disk {
    std::filesystem::path path;
    bool mounted = false;
    small_disk(const std::filesystem::path& at, const std::string& size);
    ~small_disk();
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;
};

// A readable dump of a run for failure messages.
std::string describe(const run_result& result);
