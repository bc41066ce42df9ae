#include "cli/run.hpp"

#include "convert/convert.hpp"
#include "output/open_output.hpp"
#include "platform/dir_search.hpp"
#include "platform/interrupt.hpp"
#include "platform/process.hpp"
#include "stream/console.hpp"
#include "stream/line_end.hpp"
#include "stream/stream.hpp"
#include "zodidezi_version.h"

#include <algorithm>
#include <string_view>
#include <vector>

int files_done = 0;

namespace {

constexpr std::string_view banner[] = {
    "",
    "ZODIDEZI " ZODIDEZI_VERSION " (Zibol --> Win1250)",
    ZODIDEZI_COPYRIGHT,
    "",
};

constexpr std::string_view usage[] = {
    "ZODIDEZI ZDROJ.ZIB [CIL.TXT]",
    "",
    "Priklady:",
    "zodidezi zdroj.zib            ..vytvori zdroj.txt",
    "zodidezi zdroj.zib cil.txt    ..vytvori cil.txt",
    "zodidezi *.zib                ..zpracuje vsechny *.zib na *.txt",
    "zodidezi *.zib cil.txt        ..zpracuje vsechny *.zib a spoji je do cil.txt",
    "",
};

bool asks_for_help(std::string_view argument)
{
    return argument == "--help" || argument == "-h" || argument == "/?";
}

std::string repeated(std::string_view text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The bytes written before every source of a merged output but the first:
// three line ends, 32 hyphens, three line ends.
const std::string merge_separator = repeated(line_end, 3) + std::string(32, '-') + repeated(line_end, 3);

constexpr std::string_view same_file_message = "Vystupni soubor je totozny se vstupnim, preskakuji.";
constexpr std::string_view write_failed = "Chyba pri zapisu do vystupniho souboru ";
constexpr std::string_view read_failed = "Chyba pri cteni vstupniho souboru ";

// What the line of a failure adds when the output could not go back.
std::string_view not_back(put_back how)
{
    switch (how) {
    case put_back::as_before: break;
    case put_back::emptied: return " Vystupni soubor nelze odstranit, zustal prazdny.";
    case put_back::not_removed: return " Vystupni soubor nelze odstranit.";
    case put_back::not_cut: return " Vystupni soubor nelze zkratit na puvodni delku.";
    }
    return "";
}

// How a run ends, for scripts and batch files; a stop ends it by the stop.
constexpr int status_complete = 0;  // "Ok.", or the usage or the version asked for
constexpr int status_ended = 1;     // ended early, after the line that says why
constexpr int status_usage = 2;     // a wrong argument count

// What the steps of one run share.
struct run_state {
    bool merged = false;
    std::string directory;    // the first argument's directory part, as typed
    folder sources;           // that directory, opened
    folder merged_folder;     // merged mode: the output's directory, opened
    output_stream output;     // closed before the folders it is opened in
    std::string merged_path;  // merged mode: the one output, as typed
    // Per-file mode: the identity of every matched source that is a regular
    // file, taken before the walk, so that no output is ever written into
    // one. Sorted.
    std::vector<file_identity> source_files;
};

void note_source_files(run_state& state, const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) {
        file_identity id{};
        if (name_identity(state.sources, entry, id))
            state.source_files.push_back(id);
    }
    std::sort(state.source_files.begin(), state.source_files.end(), identity_before);
}

enum class output_opening {
    opened,
    run_ends,     // declined, or it cannot be opened; the reason is printed
    is_a_source,  // a .txt source, or a link to one: it would be destroyed
};

// Opens the output of one source in per-file mode. A file created new cannot
// be a source, so only an existing one is looked at, before the question.
output_opening open_per_file_output(run_state& state, const std::string& name, const std::string& shown)
{
    if (output_open(state.output, state.sources, name, open_way::create_new))
        return output_opening::opened;
    output_clear_failure(state.output);
    file_identity existing{};
    if (name_identity(state.sources, name, existing)
        && std::binary_search(state.source_files.begin(), state.source_files.end(), existing, identity_before))
        return output_opening::is_a_source;
    return open_existing_output(state.output, state.sources, name, shown) ? output_opening::opened
                                                                          : output_opening::run_ends;
}

// A stop came: the output in hand goes back to what it was, and the run
// ends without a word.
int stop_run(run_state& state)
{
    output_abandon(state.output);
    return 0;
}

// The output in hand failed, or its source did: it goes back to what it was,
// and the line that says why ends the run. A failure that a stop caused (a
// cancelled write) is the stop's; the stop is taken before anything is put
// back, so that it cancels nothing of that.
int end_with_failure(run_state& state, std::string_view message, const std::string& path)
{
    if (interrupt_requested())
        return stop_run(state);
    const put_back how = output_abandon(state.output);
    console_line(message, path, ".", not_back(how));
    return 0;
}

// Writes out and closes the output in hand: 1 when all of it reached the
// file. A merged output's last bytes wait in the buffer to the end, however
// the run ends; a write or a close that fails then is reported and undone
// like any other.
int close_output(run_state& state, const std::string& shown)
{
    return output_close(state.output) || end_with_failure(state, write_failed, shown);
}

// The steps that both modes take for a source.

// 1 when the entry's source is open; 0, after the line that says so, when
// the run ends.
int open_source(run_state& state, const std::string& entry, source_stream& source)
{
    if (source_open(source, state.sources, entry))
        return 1;
    console_line("Vstupni soubor ", state.directory + entry, " nelze otevrit.");
    return 0;
}

// Converts the open source into the output in hand: 1 when the walk goes on,
// 0 when the source or the output failed and the run ends.
int convert_source(run_state& state, source_stream& source, const std::string& entry, const std::string& shown)
{
    convert_file(source, state.output);
    if (interrupt_requested())
        return stop_run(state);
    if (source_failed(source))
        return end_with_failure(state, read_failed, state.directory + entry);
    if (output_failed(state.output))
        return end_with_failure(state, write_failed, shown);
    return 1;
}

// One source in per-file mode, into an output of its own beside it.
int convert_to_own_output(run_state& state, const std::string& entry)
{
    source_stream source;
    if (!open_source(state, entry, source))
        return 0;
    const std::string name = output_name_for(entry);
    const std::string path = state.directory + name;
    console_line(entry, " --> ", name);
    switch (open_per_file_output(state, name, path)) {
    case output_opening::run_ends: return 0;
    case output_opening::is_a_source: console_line(same_file_message); return 1;
    case output_opening::opened: break;
    }
    ++files_done;
    return convert_source(state, source, entry, path) && close_output(state, path);
}

// One source in merged mode, into the one output.
int convert_into_merged_output(run_state& state, const std::string& entry)
{
    source_stream source;
    if (!open_source(state, entry, source)) {
        close_output(state, state.merged_path);
        return 0;
    }
    console_line(entry, " --> ", state.merged_path);
    if (same_file(source_identity(source), output_identity(state.output))) {
        console_line(same_file_message);
        return 1;
    }
    ++files_done;
    if (files_done >= 2)
        output_write(state.output, merge_separator);
    return convert_source(state, source, entry, state.merged_path);
}

}  // namespace

void split_argument(const std::string& argument, std::string& directory, std::string& pattern)
{
    const std::size_t cut = argument.find_last_of("\\/");
    const std::size_t split = cut == std::string::npos ? drive_prefix_length(argument) : cut + 1;
    directory = argument.substr(0, split);
    pattern = argument.substr(split);
}

std::vector<std::string> sources_among(std::vector<std::string> entries, const std::string& pattern)
{
    if (pattern.find_first_of("*?") != std::string::npos || entries.size() < 2)
        return entries;
    const auto exact = std::find(entries.begin(), entries.end(), pattern);
    return {exact != entries.end() ? *exact : entries.front()};
}

std::string output_name_for(const std::string& entry)
{
    const std::size_t dot = entry.rfind('.');
    return (dot == std::string::npos ? entry + "." : entry.substr(0, dot + 1)) + "txt";
}

namespace {

int run_steps(int argc, const char* const* argv)
{
    // The name and the version first, where tools that read versions look.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        console_line("zodidezi " ZODIDEZI_VERSION);
        console_line(ZODIDEZI_COPYRIGHT);
        return status_complete;
    }
    for (std::string_view line : banner)
        console_line(line);
    const bool help = argc == 2 && asks_for_help(argv[1]);
    if (argc < 2 || argc > 3 || help) {
        for (std::string_view line : usage)
            console_line(line);
        return help ? status_complete : status_usage;
    }

    run_state state;
    state.merged = argc == 3;
    std::string pattern;
    split_argument(argv[1], state.directory, pattern);
    if (state.merged)
        console_line("Vystup bude spojen do jednoho souboru ", argv[2]);
    else
        console_line("Vystupni soubor(y) maji automaticky koncovku .txt");
    console_line("");

    if (state.merged) {
        state.merged_path = argv[2];
        std::string merged_directory;
        std::string merged_name;
        split_argument(state.merged_path, merged_directory, merged_name);
        // A folder that does not open makes every open of the output fail.
        folder_open(merged_directory, names_are::typed, state.merged_folder);
        if (!open_output(state.output, state.merged_folder, merged_name, state.merged_path))
            return status_ended;
    }

    folder_open(state.directory, names_are::found, state.sources);
    const std::vector<std::string> entries = sources_among(find_entries(state.sources, pattern), pattern);
    if (!state.merged)
        note_source_files(state, entries);
    const auto convert_entry = state.merged ? convert_into_merged_output : convert_to_own_output;
    for (const std::string& entry : entries) {
        if (interrupt_requested()) {
            stop_run(state);
            return status_ended;
        }
        if (!convert_entry(state, entry))
            return status_ended;
    }
    if (state.merged && !close_output(state, state.merged_path))
        return status_ended;

    console_line("");
    console_line("Ok.");
    return status_complete;
}

}  // namespace

int run(int argc, const char* const* argv)
{
    process_start();
    interrupt_watch();
    const int status = run_steps(argc, argv);
    // The output in hand is back to what it was; the stop ends the process.
    if (interrupt_requested())
        interrupt_finish();
    return status;
}
