// Allocation checks: counting, the allocation log's exact lines, the failure reports and the
// looping-mode behaviour of a failure.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "tests/modules/modules_fixture.h"

namespace krv {
namespace {

using test::Lines;

// Runs the counted allocation helpers and compares the text they leave in the allocation log and
// on the listing. Where log lines are wanted, a test first fills the debug list and the routine
// stack, because the log takes its level from the one and its routine and caller cells from the
// other. It then allocates or releases, or hands a status straight to WR_EAL or WR_DEAL to get a
// report without a real failure. Count, level and looping flag are shared through Mod_TracErr, so
// the order of calls decides the expected numbers.
class AllocChecks : public test::ModulesTest {};

const std::string kStars41 = " *****************************************";

TEST_F(AllocChecks, EventLineOfAGroupAllocatedFromTheCaseInput) {
    debug_list("alloc", 1);
    push({"in1_kwrvzoq"});
    KRVZOQ_ALOC("lsqnur", true, maxorb);
    EXPECT_EQ(Mod_CfgList.lsqnur.size(), 130u);
    EXPECT_EQ(Mod_TracErr.track_alloc, 1);
    EXPECT_EQ(Mod_TracErr.idebug_alloc, 1);
    const std::string alloc_line =
        "        alloc:       lsqnur kwrvzoq_aloc     called from  in1_kwrvzoq    1";
    // The event line has fixed columns: the label ends in 14, the array name in 27, the routine in
    // 40, and the count fills 71 to 74. Checking the length first catches a miscounted blank in
    // the literal itself.
    ASSERT_EQ(alloc_line.size(), 74u);
    KRVZOQ_ALOC("lsqnur", false);
    EXPECT_EQ(Mod_TracErr.track_alloc, 0);
    EXPECT_EQ(log_lines(),
              (Lines{pad("Allocation checks of the data modules", 76), "", alloc_line,
                     "      dealloc:       lsqnur kwrvzoq_aloc     called from  in1_kwrvzoq    0"}));
    // The level lookup announces itself once on the listing, with the matching pop.
    EXPECT_TRUE(contains(listing_lines(),
                         " ++++++ Since idebug= 1 more outputs will occur in routine " +
                             pad("alloc", 20)));
    // KRVZOQ_ALOC takes its own name off the stack again, so only in1_kwrvzoq is left.
    EXPECT_EQ(Mod_TracErr.nsub, 1);
}

TEST_F(AllocChecks, CallerCellsFollowTheStackDepth) {
    debug_list("alloc", 1);
    FArray<int, 1> a, b, c;
    allocate_checked(a, "wk_main", 3);  // empty stack: no routine, no caller
    push({"drizoq"});
    allocate_checked(b, "wk_one", 3);   // one name: called from MAIN
    push({"a_routine_with_a_long_name"});
    allocate_checked(c, "a_very_long_array_name", 3);  // names cut to 12 in the log
    const Lines log = log_lines();
    ASSERT_EQ(log.size(), 5u);
    // With an empty stack both routine cells stay blank: 27 columns up to the array name, 43
    // blanks and the 4-wide count again give 74.
    EXPECT_EQ(log[2], "        alloc:      wk_main" + std::string(43, ' ') + "   1");
    EXPECT_EQ(log[3], "        alloc:       wk_one drizoq           called from    MAIN         2");
    EXPECT_EQ(log[4], "        alloc: a_very_long_ a_routine_wi     called from  drizoq         3");
}

TEST_F(AllocChecks, MaxLevelAddsTheFullCallingSequence) {
    debug_list("alloc", 3);
    // Five names force the sequence to wrap: MAIN and four names fill one line, the fifth goes to
    // the next. Names are cut to 14 there but to 12 in the event line.
    push({"krvzoq_drv", "drizoq", "scfkrv", "podkrv", "yzkrdf_routine_name"});
    FArray<double, 2> a;
    allocate_checked(a, "vs", 4, 5);
    EXPECT_EQ(a.extent(1), 4);
    EXPECT_EQ(a.extent(2), 5);
    const std::string arrow = " ---> ";
    EXPECT_EQ(log_lines(),
              (Lines{pad("Allocation checks of the data modules", 76), "",
                     "        alloc:           vs yzkrdf_routi     called from  podkrv         1",
                     "__________",
                     " Full calling sequence to subroutine " + pad("yzkrdf_routine_name", 20) + " was",
                     " MAIN   " + arrow + pad("krvzoq_drv", 14) + arrow + pad("drizoq", 14) + arrow +
                         pad("scfkrv", 14) + arrow + pad("podkrv", 14),
                     std::string(8, ' ') + arrow + "yzkrdf_routine",
                     "**********"}));
}

TEST_F(AllocChecks, WithoutAllocInTheDebugListNothingIsLoggedButCountingGoesOn) {
    debug_list("scfkrv", 2);
    FArray<int, 1> a;
    allocate_checked(a, "wk", 7);
    EXPECT_EQ(Mod_TracErr.track_alloc, 1);
    // Only scfkrv is in the debug list, so the level for alloc stays 0; that suppresses the log
    // file but not the count.
    EXPECT_EQ(Mod_TracErr.idebug_alloc, 0);
    free_checked(a, "wk");
    EXPECT_EQ(Mod_TracErr.track_alloc, 0);
    EXPECT_FALSE(log_exists());
    // A release not matched by a counted allocation is fatal.
    const Lines out = stops([] { WR_DEAL(0, "unmatched"); });
    EXPECT_TRUE(contains(out, " track_alloc should not become <0"));
}

TEST_F(AllocChecks, CountingOffLeavesTheCountAtMinusOne) {
    Mod_TracErr.track_alloc = -1;
    debug_list("alloc", 1);
    // Status 0 is a success and would normally add one. A count of -1 means counting is off and
    // must survive the call unchanged.
    WR_EAL("        r   ", 0, false, 2001);
    EXPECT_EQ(Mod_TracErr.track_alloc, -1);
    EXPECT_FALSE(log_exists());  // the log opens only when the count reaches 1
}

TEST_F(AllocChecks, FailureReportLayouts) {
    struct Case {
        int status;
        bool allocated;
        int e1, e2;
        std::string reason_line, dim_line;
    };
    // The status picks the first half of the reason line, and the allocated flag picks the second
    // half independently. A second extent of -1 selects the one-dimensional wording, while 0 is a
    // real extent and is printed as such.
    const Case cases[] = {
        {1, false, 40, -1,
         " Error in system routine attempting allocation  (array was not allocated)    ",
         " Dimension was         40"},
        {2, true, 3, 2001,
         " An invalid data object has been specified      (array was already allocated)",
         " Dimensions where          3x      2001"},
        {3, false, 0, 0,
         "  Error in system routine and invalid object    (array was not allocated)    ",
         " Dimensions where          0x         0"},
        {5014, true, 12, -1,
         "  Unknown error type, check library reference   (array was already allocated)",
         " Dimension was         12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        fresh_listing();
        push({"swlstojj"});
        const Lines out = stops([&] { WR_EAL("an_array_name_longer_than_12", c.status, c.allocated, c.e1, c.e2); });
        ASSERT_GE(out.size(), 6u);
        EXPECT_EQ(out[0], "");
        EXPECT_EQ(out[1], " Error in subroutine " + pad("swlstojj", 20));
        EXPECT_EQ(out[2], kStars41);
        // Unlike the 12-wide cell of the log, the report prints the 28-character name uncut.
        EXPECT_EQ(out[3], " The allocatable array an_array_name_longer_than_12 could not be "
                          "allocated, error#:" + fmt::I(c.status, 10));
        EXPECT_EQ(out[4], c.reason_line);
        EXPECT_EQ(out[5], c.dim_line);
        EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED ????????????????????"));
    }
}

TEST_F(AllocChecks, ReleaseFailureReport) {
    const Lines out = stops([] { WR_DEAL(2, "     jj_conf"); });
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[1], " Error in subroutine   MAIN              ");
    EXPECT_EQ(out[2], kStars41);
    EXPECT_EQ(out[3], " The allocatable array      jj_conf could not be deallocated, error#:         2");
    EXPECT_EQ(out[4], " An invalid data object has been specified in deallocation   ");
}

TEST_F(AllocChecks, CheckedHelpersReportMisuseAndExhaustion) {
    FArray<int, 1> a;
    allocate_checked(a, "twice", 2);
    Lines out = stops([&] { allocate_checked(a, "twice", 2); });
    EXPECT_TRUE(contains(out, "  Unknown error type, check library reference   (array was already allocated)"));

    reopen_listing();
    FArray<double, 2> huge;
    // INT_MAX squared is about 4.6e18 elements; at 8 bytes each that exceeds a 64-bit byte count,
    // so the request fails however much memory the machine has.
    out = stops([&] { allocate_checked(huge, "huge", INT_MAX, INT_MAX); });
    EXPECT_TRUE(contains(out, " Dimensions where 2147483647x2147483647"));
    EXPECT_FALSE(huge.allocated());

    reopen_listing();
    FArray<int, 1> never;
    out = stops([&] { free_checked(never, "never"); });
    EXPECT_TRUE(contains(out, " Error in system routine attempting deallocation             "));
}

// A failed allocation in eigenstate-looping mode must not return to a caller that would then use
// the array: the state is abandoned instead.
TEST_F(AllocChecks, LoopingModeFailureAbandonsTheState) {
    Mod_TracErr.lloop = true;
    // The failure is recorded under the current ilev, which is why lfail[2] is the entry checked
    // below.
    Mod_TracErr.ilev = 2;
    FArray<double, 2> huge;
    bool reached_caller = false;
    EXPECT_THROW(
        {
            allocate_checked(huge, "huge", INT_MAX, INT_MAX);
            reached_caller = true;
        },
        StateFailure);
    EXPECT_FALSE(reached_caller);
    EXPECT_TRUE(Mod_TracErr.lfail[2]);
    EXPECT_TRUE(contains(listing_lines(),
                         " FATAL ERROR WHILE LOOPING, run will continue to try to get the other eigenstates"));
}

TEST(AllocLogName, ExtensionAfterTheFirstPointBecomesTra) {
    // The three characters after the first point of the file name are overwritten, not the whole
    // extension: in a.b.f05 "b.f" becomes "tra" and "05" stays. Points in the directory part do
    // not count, trailing blanks are dropped, and a name without a point gets .tra appended.
    const std::pair<std::string, std::string> cases[] = {
        {"ne.f05" + std::string(34, ' '), "ne.tra"},
        {"a.b.f05", "a.tra05"},
        {"dir.x/job.f05", "dir.x/job.tra"},
        {"job", "job.tra"},
        {"job.f", "job.tra"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(alloc_log_name(in), out) << in;
}

}  // namespace
}  // namespace krv
