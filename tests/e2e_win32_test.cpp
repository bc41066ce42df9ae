// What the Win32 rules do to a run: names that the search found are those
// files, whatever the Win32 rules would make of them. On Linux they are
// plain names, and the same rows hold.
#include "e2e_transcript.hpp"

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

}  // namespace
