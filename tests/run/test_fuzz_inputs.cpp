// The fuzz seed corpus and the regression inputs (fuzz/corpus, fuzz/regressions) replayed through
// the fuzz harness in the normal build: every input ends through the run frame with a status, and
// nothing is left outside (or inside) the input's working directory.  Under the sanitizer build
// this is the regression check of every fault the fuzzers found.
#include <gtest/gtest.h>

#include <chrono>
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

// Each input of a fault found and fixed ends as the fix made it end: with its report, in bounded
// time (a hang guard, not a speed goal) and with a listing of bounded size.
TEST(FuzzInputs, RegressionsEndWithTheirReport) {
    krv::test::JobDir base;
    const char* old = std::getenv("KRV_FUZZ_TMP");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("KRV_FUZZ_TMP", base.path().c_str(), 1);
    {
        krv::fuzz::Harness h;
        struct Case {
            const char* feed;
            const char* file;
            krv::fuzz::Feed kind;
            int status;
            const char* message;
        };
        const char* kUnitRange =
            " Unit numbers and the page length in the driver file must lie between -99999 and 99999";
        const std::vector<Case> cases = {
            {"deck", "j_plus_m_overflow", krv::fuzz::Feed::Deck, 1,
             "  2147483647 was the value of the integer variable jjtot\n"
             "  2J is larger than this program accepts (9999)\n"},
            // A principal quantum number far out is taken and printed in full.
            {"deck", "lists_correlation_n_999999", krv::fuzz::Feed::Deck, 0,
             " Configuration    9  (1s)2 (2p)2 (999999s)2"},
            {"deck", "lists_scan_up_to_large_n", krv::fuzz::Feed::Deck, 1,
             " End of file on unit    5 (file ne.f05) after input line    23"},
            {"deck", "m_most_negative", krv::fuzz::Feed::Deck, 1,
             "  inconsistent value for projection of 1st J"},
            {"deck", "multipole_order_overflow", krv::fuzz::Feed::Deck, 1,
             " For En/Mn or hfs error in the multipole order"},
            {"deck", "particle_count_overflow", krv::fuzz::Feed::Deck, 1,
             "  2147483647 was the value of the integer variable nbelf\n"
             "  The number of particles must lie between 0 and 999"},
            {"driver", "page_length_overflow", krv::fuzz::Feed::Driver, 1,
             "  2147483647 was the value of the integer variable page length"},
            {"driver", "unit_number_most_negative", krv::fuzz::Feed::Driver, 1,
             " -2147483648 was the value of the integer variable unit number"},
            {"driver", "unit_number_overflow", krv::fuzz::Feed::Driver, 1,
             "  2147483647 was the value of the integer variable unit number"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const std::string bytes =
                slurp(fs::path(KRV_SOURCE_DIR) / "fuzz" / "regressions" / c.feed / c.file);
            ASSERT_FALSE(bytes.empty());
            const auto t0 = std::chrono::steady_clock::now();
            const int status =
                h.run(c.kind, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            EXPECT_EQ(status, c.status);
            EXPECT_LT(seconds, 10.0);
            const std::string& listing = h.last_listing();
            EXPECT_LT(listing.size(), 64u * 1024u);
            EXPECT_NE(listing.find(c.message), std::string::npos) << listing;
            if (std::string(c.feed) == "driver") {
                EXPECT_NE(listing.find(kUnitRange), std::string::npos) << listing;
            }
        }
    }
    if (old != nullptr)
        ::setenv("KRV_FUZZ_TMP", saved.c_str(), 1);
    else
        ::unsetenv("KRV_FUZZ_TMP");
}

}  // namespace
