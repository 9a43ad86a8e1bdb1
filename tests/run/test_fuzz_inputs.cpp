// The fuzz seed corpus and the regression inputs (fuzz/corpus, fuzz/regressions) replayed through
// the fuzz harness in the normal build: every input ends through the run frame with a status, and
// nothing is left outside (or inside) the input's working directory.  Under the sanitizer build
// this is the regression check of every fault the fuzzers found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "tests/support/deck_runner.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs(const std::string& feed) {
    std::vector<fs::path> v;
    for (const char* dir : {"corpus", "regressions"}) {
        const fs::path d = fs::path(KRV_SOURCE_DIR) / "fuzz" / dir / feed;
        if (!fs::is_directory(d))
            continue;
        for (const auto& e : fs::directory_iterator(d))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                v.push_back(e.path());
    }
    return v;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Entries of a directory, names only.
std::vector<std::string> entries(const fs::path& d) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d))
        v.push_back(e.path().filename().string());
    return v;
}

TEST(FuzzInputs, ReplayCorpusAndRegressions) {
    krv::test::JobDir base;  // parent of the harness's working directory
    const char* old = std::getenv("KRV_FUZZ_TMP");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("KRV_FUZZ_TMP", base.path().c_str(), 1);
    {
        krv::fuzz::Harness h;
        const std::string work = h.work_dir().filename().string();
        const fs::path here = fs::current_path();
        struct Feed {
            const char* name;
            krv::fuzz::Feed feed;
            std::size_t min_inputs;
        };
        for (const Feed& f : {Feed{"deck", krv::fuzz::Feed::Deck, 30},
                              Feed{"driver", krv::fuzz::Feed::Driver, 10},
                              Feed{"scf", krv::fuzz::Feed::ScfDeck, 20}}) {
            const std::vector<fs::path> files = inputs(f.name);
            EXPECT_GE(files.size(), f.min_inputs) << f.name;
            for (const fs::path& p : files) {
                SCOPED_TRACE(p.string());
                const std::string bytes = slurp(p);
                const int status = h.run(f.feed, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size());
                EXPECT_TRUE(status == krv::kExitNormal || status == krv::kExitFatal) << status;
                EXPECT_EQ(fs::current_path(), here);
                EXPECT_EQ(entries(base.path()), std::vector<std::string>{work});
                EXPECT_TRUE(entries(h.work_dir()).empty());
            }
        }
    }
    if (old != nullptr)
        ::setenv("KRV_FUZZ_TMP", saved.c_str(), 1);
    else
        ::unsetenv("KRV_FUZZ_TMP");
    EXPECT_TRUE(entries(base.path()).empty());  // the harness removes its directory
}

}  // namespace
