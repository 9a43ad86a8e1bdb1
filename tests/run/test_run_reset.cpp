// The run reset: one process runs several jobs one after another (the tests and the fuzz targets
// do), and each job must behave as if it were the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "tests/support/deck_runner.h"

namespace {

namespace fs = std::filesystem;
using krv::test::JobDir;
using krv::test::mask_listing;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Job {
    const char* name;
    std::string driver;
    std::string base;
    std::string deck;
};

struct Outcome {
    int status = -1;
    std::string listing;  // masked
    std::string results;
    std::string first_listing;
    bool operator==(const Outcome&) const = default;
};

Outcome run_in_process(const Job& j) {
    JobDir dir;
    krv::test::write_job(dir, j.driver, j.base, j.deck);
    Outcome o;
    // A stopped clock: the CPU figures change width with the build's speed, not with the state.
    krv::use_manual_cpu_clock();
    o.status = dir.run_here([] { return krv::KRVZOQ(); });
    krv::set_cpu_clock(nullptr);
    o.listing = mask_listing(dir.read(j.base + ".f06"));
    o.results = dir.read(j.base + ".f07");
    o.first_listing = mask_listing(dir.read("atoer.out"));
    return o;
}

// Jobs that leave different traces in the process-wide state: the example job (two cases, every
// phase that exists), a job stopped by a fatal report inside the configuration input (names left
// on the routine-name stack, units open, allocations counted), a job with its own units and page
// length whose deck ends in the middle of a case, one with the allocation log and a counted error,
// and a driver file that is refused.
std::vector<Job> jobs() {
    const std::string example = slurp(fs::path(KRV_SOURCE_DIR) / "examples" / "ne.f05");
    const std::string neon_options =
        "    :\n    n\n    10\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n    n\n"
        "    n\n    n\n";
    return {
        {"example", "    : ne 3600\n", "ne", example},
        {"fatal in the configuration list", "    : ne :\n", "ne",
         "*ne1 bad list\n" + neon_options + "    10\n    given\n    1s(2) 2s(2) 2x(6) :\nend\n"
         "    0 :\n    n\n**\n"},
        {"own units, deck ends inside a case", "    15 16 17 18 19 19 60 li\n    :\n", "li",
         "*li1 lithium\n    :\n    n\n    3\n    krv\n    y n y y\n    neg\n"},
        {"allocation log, scalar product counted", "    : he :\n", "he",
         "*he1 counted error\n    alloc min :\n    n\n    2\n    krv\n    y n y y\n    neg\n    n\n"
         "    scal\n    n\n    n n :\n    n\n    n\n    n\n    2\n    2\n    given\n    1s(2) :\nend\n"
         "    1s(1) 2s(1) :\nend\n    0 :\n    0 :\n    n\n**\n"},
        {"refused driver file", "    6 6 : ne :\n", "ne", "**\n"},
    };
}

// Every job run after the others gives the listing, results file and status of its run in a
// fresh process (here: its first run in this one), in forward and in reverse order.
TEST(RunReset, SameJobsTwiceInOneProcess) {
    const std::vector<Job> js = jobs();
    std::map<std::string, Outcome> first;
    for (const Job& j : js)
        first[j.name] = run_in_process(j);
    EXPECT_EQ(first["example"].status, 0) << first["example"].listing;
    EXPECT_EQ(first["fatal in the configuration list"].status, krv::kExitFatal);
    EXPECT_EQ(first["own units, deck ends inside a case"].status, krv::kExitFatal);

    std::vector<const Job*> order;
    for (auto it = js.rbegin(); it != js.rend(); ++it)
        order.push_back(&*it);
    for (const Job& j : js)
        order.push_back(&j);
    for (const Job* j : order) {
        SCOPED_TRACE(j->name);
        const Outcome again = run_in_process(*j);
        const Outcome& want = first[j->name];
        EXPECT_EQ(again.status, want.status);
        EXPECT_EQ(again.listing, want.listing);
        EXPECT_EQ(again.results, want.results);
        EXPECT_EQ(again.first_listing, want.first_listing);
        EXPECT_EQ(krv::Mod_TracErr.nsub, 0);
        EXPECT_FALSE(krv::fio::is_open(6));
    }
}

// Every process-wide record declared in a header ("inline <type> <name>;") is either returned to
// its start-up value by reset_run_state (directly or through reset_modules / the resets of the
// lower tiers) or is a table filled once with values that do not depend on the input.  A new
// record fails here until it is added to the reset or to the list of tables.
TEST(RunReset, EveryProcessWideRecordIsReset) {
    const fs::path src(KRV_SOURCE_DIR);
    const std::string resets = slurp(src / "Prg_KWRVZOQ/modules/reset_modules.cpp") +
                               slurp(src / "Prg_KWRVZOQ/run/krvzoq_main.cpp");
    // Reset by the routines of their own layer, which reset_run_state calls.
    const std::map<std::string, std::string> own_reset = {
        {"Mod_TracErr", "reset_trace_state"},
        {"input_buffer", "reset_input_buffer"},
        {"io_units", "io_units = {}"},
        {"listing_state", "listing_state = {}"},
    };
    // Tables built on first use from constants only, and the harness switches, which are set
    // before KRVZOQ is called and must survive its reset.
    const std::set<std::string> constant_tables = {"Mod_Fact", "predcor", "vp_gauss_nodes",
                                                   "Mod_CkTab", "run_hooks"};
    const std::regex decl(R"(^inline\s+[A-Za-z_][A-Za-z_0-9:<>, ]*\s+([A-Za-z_][A-Za-z_0-9]*)\s*;)");
    int seen = 0;
    for (const char* dir : {"Prg_GenUtils", "Prg_MathTRX", "LibNumRecip", "Prg_KWRVZOQ"}) {
        for (const auto& e : fs::recursive_directory_iterator(src / dir)) {
            if (e.path().extension() != ".h")
                continue;
            std::istringstream in(slurp(e.path()));
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, decl))
                    continue;
                const std::string name = m[1];
                ++seen;
                SCOPED_TRACE(e.path().string() + ": " + name);
                if (constant_tables.count(name) != 0)
                    continue;
                const auto own = own_reset.find(name);
                const std::string needle = own != own_reset.end() ? own->second : name + " = {}";
                EXPECT_NE(resets.find(needle), std::string::npos)
                    << name << " is not reset by reset_run_state";
            }
        }
    }
    EXPECT_GT(seen, 30);
}

// The same for state at file scope of the .cpp files (a definition in column 1 that is neither
// const nor a function): each is reset by a routine of its own file that the run reset calls,
// or is listed here with the reason it needs no reset.  A new one fails until it is moved into
// a module record or added here.
TEST(RunReset, FileScopeStateOfSourcesIsAccountedFor) {
    const fs::path src(KRV_SOURCE_DIR);
    // Cleared by a routine of the same file (checked: the routine's body names it).
    const std::map<std::string, std::string> reset_in = {
        {"g_watch", "void reset_timers()"},
        {"g_fail_hook", "void reset_all()"},
        {"g_stopping", "void reset_all()"},
        {"g_open_failure", "void reset_all()"},
    };
    // Hooks wired by the program or a harness before KRVZOQ runs (they must survive its reset),
    // and state that every use sets first.
    const std::set<std::string> exempt = {
        "g_clock", "g_manual_seconds", "g_date_source", "orbital_label_source",
        "memory_size_source", "g_confined", "g_bethelog", "g_iteration", "g_builder", "g_solver",
        // descriptors of the listing and results file, refreshed at every open and close; the
        // signal flag, cleared when the interruption is acted on
        "g_fd_listing", "g_fd_results", "g_signal",
        // set on entry of DRIZOQ / when the first configuration of a list is read
        "g_state", "core_particles"};
    const std::regex def(
        R"(^(?:static\s+)?(?:volatile\s+)?(?!(?:constexpr|const|using|namespace|return|typedef|extern|struct|class|enum)\b)[A-Za-z_][A-Za-z_0-9:<>, *&]*\s+([A-Za-z_][A-Za-z_0-9]*)\s*(?:=[^;(]*|\{[^}]*\})?;\s*(?://.*)?$)");
    int seen = 0;
    for (const char* dir : {"Prg_GenUtils", "Prg_MathTRX", "LibNumRecip", "Prg_KWRVZOQ"}) {
        for (const auto& e : fs::recursive_directory_iterator(src / dir)) {
            if (e.path().extension() != ".cpp")
                continue;
            const std::string text = slurp(e.path());
            std::istringstream in(text);
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, def))
                    continue;
                const std::string name = m[1];
                ++seen;
                SCOPED_TRACE(e.path().string() + ": " + name);
                if (exempt.count(name) != 0)
                    continue;
                const auto r = reset_in.find(name);
                if (r == reset_in.end()) {
                    ADD_FAILURE() << name << " is file-scope state that no reset accounts for";
                    continue;
                }
                const std::size_t at = text.find(r->second + " {");
                ASSERT_NE(at, std::string::npos) << r->second;
                const std::string body = text.substr(at, text.find("\n}\n", at) - at);
                EXPECT_NE(body.find(name), std::string::npos) << r->second << " does not reset it";
            }
        }
    }
    EXPECT_GE(seen, static_cast<int>(reset_in.size()));
}

}  // namespace
