// Start-up and the command line: the usage, the version, the split of the
// first argument and the per-file run over what it matches.
#include "e2e_transcript.hpp"
#include "test_files.hpp"

namespace {

// Each e2e_case holds, in order: a name, the arguments, the files made before the run, the
// expected console, the files that the run is expected to make or change, and options last. Zero
// or three arguments give the usage text and leave the folder as it was, and the three help forms
// give it with status 0. Two arguments make a merged run, so --version there is a pattern that
// matches nothing, and cil.txt is still made, empty.
const e2e_case usage_cases[] = {
    e2e_case{"no argument", {}, {{"a.zib", cast_zib}}, usage, {}},
    e2e_case{"three arguments", {"a.zib", "b.txt", "c.txt"}, {{"a.zib", cast_zib}}, usage, {}},
    e2e_case{"help long", {"--help"}, {}, usage, {}, {.status = 0}},
    e2e_case{"help short", {"-h"}, {}, usage, {}, {.status = 0}},
    e2e_case{"help the Windows way", {"/?"}, {}, usage, {}, {.status = 0}},
    e2e_case{"version beside a second argument is a pattern",
             {"--version", "cil.txt"},
             {},
             merged("cil.txt", {}),
             {{"cil.txt", ""}}},
};

// Transcript runs each case as a test of its own, named by name_of.
INSTANTIATE_TEST_SUITE_P(Usage, Transcript, testing::ValuesIn(usage_cases), name_of);

// --version alone: the name and version on the first line, then the authors,
// without the banner; nothing in the folder changes.
TEST(Version, NameAndVersionFirst)
{
    // a.zib is put in the folder so that any conversion by --version would show in the tree
    // compared at the end.
    scratch_dir dir;
    make_tree(dir.path, {{"a.zib", cast_zib}});
    run_options options;
    options.args = {"--version"};
    const run_result result = run_converter(dir.path, options);
    // The console holds exactly two lines, each ended by CR LF: the name with ZODIDEZI_VERSION,
    // then ZODIDEZI_COPYRIGHT.
    EXPECT_EQ(escaped(result.console), escaped("zodidezi " ZODIDEZI_VERSION "\r\n" ZODIDEZI_COPYRIGHT "\r\n"));
    EXPECT_EQ(escaped(result.errors), "");
    EXPECT_EQ(result.exit_status, 0);
    // An unchanged tree shows that no output was made.
    EXPECT_EQ(shown(read_tree(dir.path)), shown({{"a.zib", cast_zib}}));
}

const e2e_case per_file_cases[] = {
    e2e_case{"worked example",
             {"texty\\zdroj.zib"},
             {{"texty/zdroj.zib", cast_zib}},
             per_file({"zdroj.zib --> zdroj.txt"}),
             {{"texty/zdroj.txt", cast_txt}}},
    e2e_case{"slash folder and pattern",
             {"texty/*.zib"},
             {{"texty/a.zib", cast_zib}, {"texty/b.zib", ruze_zib}},
             per_file({"a.zib --> a.txt", "b.zib --> b.txt"}),
             {{"texty/a.txt", cast_txt}, {"texty/b.txt", ruze_txt}}},
    e2e_case{"a folder name with a blank reaches the program whole",
             {"moje texty\\*.zib"},
             {{"moje texty/a.zib", cast_zib}},
             per_file({"a.zib --> a.txt"}),
             {{"moje texty/a.txt", cast_txt}}},
    e2e_case{"slash then backslash",
             {"a/b\\*.zib"},
             {{"a/b/x.zib", cast_zib}},
             per_file({"x.zib --> x.txt"}),
             {{"a/b/x.txt", cast_txt}}},
    e2e_case{"backslash then slash splits at the last separator",
             {"a\\b/*.zib"},
             {{"a/b/x.zib", cast_zib}, {"a/x.zib", ruze_zib}},
             per_file({"x.zib --> x.txt"}),
             {{"a/b/x.txt", cast_txt}}},
    // Under Windows c:\ is a drive, here a folder named c: (not so under wine).
    e2e_case{"drive-like folder",
             {"c:\\*.zib"},
             {{"c:/a.zib", pes_zib}},
             per_file({"a.zib --> a.txt"}),
             {{"c:/a.txt", pes_txt}},
             {.posix_only = true}},
    e2e_case{"name without wildcard in another letter case",
             {"ZDROJ.ZIB"},
             {{"zdroj.zib", ruze_zib}},
             per_file({"zdroj.zib --> zdroj.txt"}),
             {{"zdroj.txt", ruze_txt}}},
    // Only a case-sensitive file system holds both names.
    e2e_case{"a name without wildcards takes the file of exactly that name",
             {"a.zib"},
             {{"a.zib", cast_zib}, {"A.ZIB", ruze_zib}},
             per_file({"a.zib --> a.txt"}),
             {{"a.txt", cast_txt}},
             {.posix_only = true}},
    e2e_case{"a name without wildcards is one source in merged mode too",
             {"A.ZIB", "vse.txt"},
             {{"a.zib", cast_zib}, {"A.ZIB", ruze_zib}},
             merged("vse.txt", {"A.ZIB --> vse.txt"}),
             {{"vse.txt", ruze_txt}},
             {.posix_only = true}},
    e2e_case{"order ignores letter case",
             {"*.zib"},
             {{"b.zib", cast_zib}, {"A.zib", ruze_zib}, {"c.ZIB", pes_zib}, {"d.txt", "d"}},
             per_file({"A.zib --> A.txt", "b.zib --> b.txt", "c.ZIB --> c.txt"}),
             {{"A.txt", ruze_txt}, {"b.txt", cast_txt}, {"c.txt", pes_txt}}},
    e2e_case{"nothing matches", {"*.zib"}, {{"a.txt", "a"}}, per_file({}), {}},
    e2e_case{"folder does not exist", {"nic\\*.zib"}, {}, per_file({}), {}},
    e2e_case{"upper-case extension",
             {"ZDROJ.ZIB"},
             {{"ZDROJ.ZIB", pes_zib}},
             per_file({"ZDROJ.ZIB --> ZDROJ.txt"}),
             {{"ZDROJ.txt", pes_txt}}},
    e2e_case{"name without a dot",
             {"dopis"},
             {{"dopis", pes_zib}},
             per_file({"dopis --> dopis.txt"}),
             {{"dopis.txt", pes_txt}}},
    // Windows drops a last dot from every path, so there no file has one.
    e2e_case{"name ending in a dot",
             {"dopis."},
             {{"dopis.", pes_zib}},
             per_file({"dopis. --> dopis.txt"}),
             {{"dopis.txt", pes_txt}},
             {.posix_only = true}},
    e2e_case{
        "two dots", {"a.b.zib"}, {{"a.b.zib", pes_zib}}, per_file({"a.b.zib --> a.b.txt"}), {{"a.b.txt", pes_txt}}},
    e2e_case{"extension only", {".zib"}, {{".zib", pes_zib}}, per_file({".zib --> .txt"}), {{".txt", pes_txt}}},
    e2e_case{"outputs made by the run are not found by it",
             {"a*"},
             {{"a.zib", cast_zib}},
             per_file({"a.zib --> a.txt"}),
             {{"a.txt", cast_txt}}},
    e2e_case{"a star finds the folder itself first",
             {"texty\\*"},
             {{"texty/a.zib", cast_zib}},
             per_file({"Vstupni soubor texty\\. nelze otevrit."}, false),
             {}},
    e2e_case{"a subdirectory ends the run",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", "<dir>"}, {"c.zib", ruze_zib}},
             per_file({"a.zib --> a.txt", "Vstupni soubor b.zib nelze otevrit."}, false),
             {{"a.txt", cast_txt}}},
    e2e_case{"third of five is a FIFO and the run never blocks",
             {"*.zib"},
             {{"a.zib", cast_zib}, {"b.zib", ruze_zib}, {"c.zib", "<fifo>"}, {"d.zib", pes_zib}, {"e.zib", pes_zib}},
             per_file({"a.zib --> a.txt", "b.zib --> b.txt", "Vstupni soubor c.zib nelze otevrit."}, false),
             {{"a.txt", cast_txt}, {"b.txt", ruze_txt}},
             {.posix_only = true}},
    e2e_case{"a link to nothing does not open",
             {"*.zib"},
             {{"a.zib", "-> nowhere.zib"}},
             per_file({"Vstupni soubor a.zib nelze otevrit."}, false),
             {},
             {.posix_only = true}},
    e2e_case{"paths longer than 255 characters",
             {long_folder + "\\*.zib"},
             {{long_folder + "/" + long_name + ".zib", cast_zib}},
             per_file({long_name + ".zib --> " + long_name + ".txt"}),
             {{long_folder + "/" + long_name + ".txt", cast_txt}}},
};

// A source that does not open ends the run, with false in the expectation: the folder itself found
// by a star, a subdirectory, a FIFO or a link to nothing. Later sources are never converted, as
// d.zib and e.zib in the FIFO case show. Outputs that the run made are not matched again by its
// own pattern.
INSTANTIATE_TEST_SUITE_P(PerFile, Transcript, testing::ValuesIn(per_file_cases), name_of);

}  // namespace
