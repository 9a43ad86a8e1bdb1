#pragma once
// Listing fixture for the data-module tests: fresh modules, counting on, the deck name pointing
// into the test's own folder (so an allocation log lands there), helpers for the debug list, the
// stack and the allocation log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/run_files.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

using Lines = std::vector<std::string>;

class ModulesTest : public ListingTest {
  protected:
    void SetUp() override {
        ListingTest::SetUp();
        reset_modules();
        Mod_TracErr.track_alloc = 0;
        run_files.fn_job(1) = pad(file("job.f05"), 200);
        listing_state.title = pad("Allocation checks of the data modules", 80);
    }
    void TearDown() override {
        ListingTest::TearDown();
        reset_modules();
    }
    // Debug-list entry, as the case's debug list leaves it ("alloc min" = level 1).
    static void debug_list(const std::string& name, int level) {
        TraceState& t = Mod_TracErr;
        ++t.nout;
        t.labout[static_cast<std::size_t>(t.nout)] = pad(name, 20);
        t.levout[static_cast<std::size_t>(t.nout)] = level;
    }
    static void push(const std::vector<std::string>& names) {
        for (const std::string& n : names) DEBUG_SUBNAM(true, n);
    }
    Lines log_lines() {
        fio::flush_all();
        return lines(dir_.read("job.tra"));
    }
    bool log_exists() const { return dir_.exists("job.tra"); }
    // Runs fn, which must end the run; returns the listing lines it added.
    Lines stops(const std::function<void()>& fn) {
        const std::size_t before = listing_lines().size();
        EXPECT_NE(stop_status(fn), 0);
        Lines all = listing_lines();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                     all.end());
    }
    static bool contains(const Lines& ls, const std::string& line) {
        for (const std::string& l : ls)
            if (l == line) return true;
        return false;
    }
};

}  // namespace krv::test
