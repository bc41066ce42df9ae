/*
 * Opens an output file for writing, first by creating it new. When that fails, it asks on the
 * console whether to overwrite or append, and opens the file that way. An "all" answer is stored
 * in collision_answer, so later collisions skip the question and repeat that answer. Any other key
 * prints an ending message and gives 0.
 */
#include "output/open_output.hpp"

#include "platform/key.hpp"
#include "stream/console.hpp"

#include <string_view>

int collision_answer = 0;

namespace {

constexpr int key_overwrite = '1';
constexpr int key_append = '2';
constexpr int key_overwrite_all = '3';
constexpr int key_append_all = '4';

int open_as_decided(output_stream& output, const folder& in, const std::string& name, open_way way,
                    std::string_view decision, std::string_view failure)
{
    console_line(decision);
    // Clears any failure left by the failed create-new attempt before this open.
    output_clear_failure(output);
    if (output_open(output, in, name, way))
        return 1;
    console_line(failure);
    return 0;
}

}  // namespace

int open_output(output_stream& output, const folder& in, const std::string& name, const std::string& shown)
{
    // The question is asked only when the create-new open fails.
    return output_open(output, in, name, open_way::create_new) || open_existing_output(output, in, name, shown);
}

int open_existing_output(output_stream& output, const folder& in, const std::string& name, const std::string& shown)
{
    console_line("Nelze vytvorit vystupni soubor ", shown, " nebo takovy soubor jiz existuje.");
    console_line("(1) Prepsat, (2) Pripojit na konec, (3) Prepsat vsechny, (4) Pripojit vsechny");

    int key = collision_answer != 0 ? collision_answer : read_console_key();
    // A stop while waiting: the run ends as the stop says, and nothing is
    // printed.
    if (key == key_interrupted)
        return 0;
    // A "3" answer becomes "1" here and for every later collision, and "4" likewise becomes "2".
    if (key == key_overwrite_all)
        key = collision_answer = key_overwrite;
    else if (key == key_append_all)
        key = collision_answer = key_append;

    if (key == key_overwrite)
        return open_as_decided(output, in, name, open_way::overwrite, "Prepsat.", "Chyba. Nelze prepsat.");
    if (key == key_append)
        return open_as_decided(
            output, in, name, open_way::append, "Pripojit na konec.", "Chyba. Nelze pripojit na konec.");
    console_line("");
    console_line("Ukonceno.");
    return 0;
}
