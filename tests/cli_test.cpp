// Splitting the first argument and naming the outputs.
#include "cli/run.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SplitArgument, AtTheLastSeparatorOfEitherKind)
{
    // Each row gives an argument and the directory and pattern it is split into.
    struct row {
        const char* argument;
        const char* directory;
        const char* pattern;
    };
    for (const row r : {row{"texty/*.zib", "texty/", "*.zib"},
                        row{"a/b\\*.zib", "a/b\\", "*.zib"},
                        row{"a\\b/*.zib", "a\\b/", "*.zib"},
                        row{"c:\\*.zib", "c:\\", "*.zib"},
                        row{"zdroj.zib", "", "zdroj.zib"},
                        row{"texty\\", "texty\\", ""}}) {
        std::string directory, pattern;
        split_argument(r.argument, directory, pattern);
        EXPECT_EQ(directory, r.directory) << r.argument;
        EXPECT_EQ(pattern, r.pattern) << r.argument;
    }
}

TEST(OutputName, ExtensionBecomesLowerCaseTxt)
{
    struct row {
        const char* entry;
        const char* output;
    };
    // Only what follows the last dot is replaced, by lower-case txt. A name without a dot gains
    // .txt, and a leading dot starts an extension, so "." and ".zib" both give ".txt".
    for (const row r : {row{"ZDROJ.ZIB", "ZDROJ.txt"},
                        row{"dopis", "dopis.txt"},
                        row{"dopis.", "dopis.txt"},
                        row{"a.b.zib", "a.b.txt"},
                        row{".zib", ".txt"},
                        row{".", ".txt"},
                        row{"a.TXT", "a.txt"}})
        EXPECT_EQ(output_name_for(r.entry), r.output) << r.entry;
}

TEST(SourcesAmong, ANameWithoutWildcardsTakesOneFile)
{
    struct row {
        const char* pattern;
        std::vector<std::string> found;
        std::vector<std::string> taken;
    };
    const std::vector<std::string> both = {"A.ZIB", "a.zib"};
    // A pattern without wildcards takes one name: the exact one if present, otherwise the first
    // that matches regardless of letter case. A wildcard pattern takes every match, the dot
    // entries included, and no match gives an empty list.
    for (const row& r : {row{"a.zib", both, {"a.zib"}},
                         row{"A.ZIB", both, {"A.ZIB"}},
                         row{"a.Zib", both, {"A.ZIB"}},  // no exact name: the first that matches
                         row{"a.zi?", both, both},
                         row{"*", {".", "..", "a"}, {".", "..", "a"}},
                         row{"c.zib", {}, {}},
                         row{"B.ZIB", {"b.Zib"}, {"b.Zib"}}})
        EXPECT_EQ(sources_among(r.found, r.pattern), r.taken) << r.pattern;
}

}  // namespace
