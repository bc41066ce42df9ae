// The program's run: banner, usage, the walk over the matching sources.
#pragma once

#include <string>
#include <vector>

// Sources opened and taken for conversion so far in this run.
extern int files_done;

// The whole run for the command line; the exit status: 0 when it is
// complete ("Ok.", or the usage or the version that was asked for), 1 when
// it ended early after the line that says why, 2 for a wrong argument count.
// A stop ends the process as the stop would have.
int run(int argc, const char* const* argv);

// Splits an argument as typed after its last separator (\ or /): the
// directory part keeps the separator, so that it joins with a bare name.
void split_argument(const std::string& argument, std::string& directory, std::string& pattern);

// The sources among the entries that the search found for `pattern`: all of
// them, but a name without * and ? takes one file, also in a folder that
// tells letter case apart and holds a.zib beside A.ZIB: the one of exactly
// that name, else the first that matches it.
std::vector<std::string> sources_among(std::vector<std::string> entries, const std::string& pattern);

// The entry's name with its extension replaced by txt (or .txt added).
std::string output_name_for(const std::string& entry);
