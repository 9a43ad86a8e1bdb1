// Allocation of the shared data modules by group name, the radial arrays and the average-level
// tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "tests/modules/modules_fixture.h"

namespace krv {
namespace {

using test::Lines;

// Allocates and releases the shared module arrays through KRVZOQ_ALOC, KRVZOQ_ALOCW and
// AVEKRV_ALOC, then inspects the module globals, the allocation count and the printed lines. The
// three share Mod_TracErr, so a test's expected count depends on what it has allocated so far. The
// error tests run a call that must end the run and look at the listing lines it added; a further
// case then needs a new listing and reset trace state. The average-level tests fill the orbital
// table first, because AVEKRV_ALOC derives its table sizes from it.
class GroupAlloc : public test::ModulesTest {};

// Extents of an array as (extent 1, extent 2), 0 for a free one.
template <class T, int R>
std::vector<long> shape(const FArray<T, R>& a) {
    std::vector<long> s;
    // A free array yields -1 in each dimension, which keeps it apart from an allocated array of
    // extent 0.
    for (int d = 1; d <= R; ++d) s.push_back(a.allocated() ? a.extent(d) : -1);
    return s;
}

TEST_F(GroupAlloc, EveryGroupHasItsShapesAndIsFreedCompletely) {
    Mod_CfgList_t& c = Mod_CfgList;
    Mod_JEigen_t& j = Mod_JEigen;
    struct Case {
        const char* group;
        int s1, s2;
        // The shapes are read through functions because each array is looked at twice, once after
        // the allocation and once after the release; a stored shape would be out of date by then.
        std::vector<std::function<std::vector<long>()>> arrays;
        std::vector<std::vector<long>> expected;
    };
    // The two sizes do not map to extents in the same way for each group. With 5 and 3, jj_cfg
    // gives jj_conf(5) but jj_cfgind(3,5); with 8 and 2, norcon gives norcon(8,2) and
    // avoid_cfg(2); detab takes one size, 4, and gives deta(4) and detb(6).
    const std::vector<Case> cases = {
        {"jj_cfg", 5, 3,
         {[&] { return shape(c.jj_conf); }, [&] { return shape(c.jj_cfgind); },
          [&] { return shape(c.jj_cfgful); }},
         {{5}, {3, 5}, {3, 5}}},
        {"ls_cfg", 4, 6, {[&] { return shape(c.ls_conf); }, [&] { return shape(c.ls_cfgind); }},
         {{4}, {6, 4}}},
        {"eigjj_mjv", 9, 0, {[&] { return shape(j.eigjj_mjv); }}, {{9}}},
        {"eigjj_mjx", maxmj, 0,
         {[&] { return shape(j.eigjj_mjp); }, [&] { return shape(j.eigjj_mjw); },
          [&] { return shape(j.eigjj_mjoc1); }, [&] { return shape(j.eigjj_mjoc2); }},
         {{5000}, {5000}, {5000}, {5000}}},
        {"hh", 7, 6, {[&] { return shape(j.eig); }, [&] { return shape(j.hh); }}, {{7}, {7, 6}}},
        {"hjjls", 3, 3, {[&] { return shape(j.hjjls); }}, {{3, 3}}},
        {"detab", 4, 0, {[&] { return shape(j.deta); }, [&] { return shape(j.detb); }}, {{4}, {6}}},
        {"norcon", 8, 2, {[&] { return shape(c.norcon); }, [&] { return shape(c.avoid_cfg); }},
         {{8, 2}, {2}}},
        {"norcon_1wk", 11, 0, {[&] { return shape(c.norcon_1wk); }}, {{11}}},
        {"norcon_2wk", 8, 2, {[&] { return shape(c.norcon_2wk); }, [&] { return shape(c.avoidwk_cfg); }},
         {{8, 2}, {2}}},
        {"lablev", 3, 0, {[&] { return shape(j.lablev); }}, {{3}}},
        {"ia1i4_wk", 3, 0, {[&] { return shape(j.ia1i4_wk); }}, {{3}}},
        {"labc1_wk", 3, 0, {[&] { return shape(j.labc1_wk); }}, {{3}}},
        {"laborb_wk", 3, 0, {[&] { return shape(j.laborb_wk); }}, {{3}}},
        {"lsqnur", 130, 0, {[&] { return shape(c.lsqnur); }}, {{130}}},
        {"norcon_1wk", -4, 0, {[&] { return shape(c.norcon_1wk); }}, {{0}}},  // negative size is 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.group);
        KRVZOQ_ALOC(k.group, true, k.s1, k.s2);
        // Each array of a group counts once, so jj_cfg brings the count to 3 and hjjls to 1. This
        // holds only because the previous group was released completely.
        EXPECT_EQ(Mod_TracErr.track_alloc, static_cast<int>(k.arrays.size()));
        for (std::size_t i = 0; i < k.arrays.size(); ++i) EXPECT_EQ(k.arrays[i](), k.expected[i]);
        KRVZOQ_ALOC(k.group, false);
        EXPECT_EQ(Mod_TracErr.track_alloc, 0);
        for (const auto& a : k.arrays) EXPECT_EQ(a()[0], -1);
        // The allocator must leave the stack as it found it, otherwise later reports would name
        // the wrong routine.
        EXPECT_EQ(Mod_TracErr.nsub, 0);
    }
    KRVZOQ_ALOC("lablev", true, 2);
    EXPECT_EQ(j.lablev(2), std::string(18, ' '));  // fresh labels are blank
}

TEST_F(GroupAlloc, OrbitalStoreRecordsAndTheirLog) {
    debug_list("alloc", 1);
    KRVZOQ_ALOC("wfpq", true, 3, 2001);
    ASSERT_EQ(Mod_OrbStore.wfpq.size(), 3u);
    EXPECT_EQ(Mod_OrbStore.norb_alloc, 3);
    for (int i = 1; i <= 3; ++i) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        // Each record owns its own P and Q of the second size, while ap has 10 elements whatever
        // the sizes passed.
        EXPECT_EQ(w.p.size(), 2001u);
        EXPECT_EQ(w.q.size(), 2001u);
        EXPECT_EQ(w.ap.size(), 10u);
        EXPECT_EQ(w.np, 0);
    }
    KRVZOQ_ALOC("wfpq", false);
    EXPECT_FALSE(Mod_OrbStore.wfpq.allocated());
    // The record array and the P and Q of every record are reported as allocated; the release
    // of the whole store is reported once.
    const Lines log = log_lines();
    // Two heading lines, then one event for the record array plus two for each of the 3 records, 1
    // + 3 * 2 = 7, then the single release.
    ASSERT_EQ(log.size(), 2u + 7u + 1u);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(log[static_cast<std::size_t>(k + 1)],
                  "        alloc:         wfpq kwrvzoq_aloc     called from    MAIN      " + fmt::I(k, 4));
    // One release event lowers the count by one only, from 7 to 6, although the whole store is
    // gone.
    EXPECT_EQ(log[9], "      dealloc:         wfpq kwrvzoq_aloc     called from    MAIN         6");
}

TEST_F(GroupAlloc, StateErrorsEndTheRunInLoopingModeToo) {
    struct Case {
        std::function<void()> before, call;
        Lines expected;  // the group's own lines, after the empty line
    };
    // The first two cases allocate a group twice, the last two release one that was never
    // allocated. With its three arrays free, jj_cfg is reported under jj_cfgful, not under the
    // group name.
    const Case cases[] = {
        {[] { KRVZOQ_ALOC("norcon_1wk", true, 10); }, [] { KRVZOQ_ALOC("norcon_1wk", true, 10); },
         {" In krvzoq_aloc the array   norcon_1wk   is already allocated",
          " when trying to allocate it with single dimension   10"}},
        {[] { KRVZOQ_ALOC("norcon_2wk", true, 10, 3); },
         [] { KRVZOQ_ALOC("norcon_2wk", true, 10, 3); },
         {" In krvzoq_aloc the array   norcon_2wk   is already allocated",
          " when trying to allocate it with double dimensions   10 &    3"}},
        {[] {}, [] { KRVZOQ_ALOC("jj_cfg", false); },
         {" In krvzoq_aloc the double dimension array    jj_cfgful",
          " is not allocated and thus cannot be deallocated"}},
        {[] {}, [] { KRVZOQ_ALOC("wfpq", false); },
         {" In krvzoq_aloc the single dimension array         wfpq",
          " is not allocated and thus cannot be deallocated"}},
    };
    // These are errors in the order of calls, not a shortage of memory, so looping mode must not
    // turn them into an abandoned state as it does for a failed allocate_checked.
    for (bool looping : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected[0] + (looping ? " (looping)" : ""));
            reset_modules();
            // Each case ends the run, so the next one needs its units closed before the listing is
            // replaced. The count is set to 0 after the trace reset so that counting is on.
            fio::close_all();
            reset_trace_state();
            Mod_TracErr.track_alloc = 0;
            ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
            c.before();
            // Looping is switched on only after the preparing call, so it affects just the call
            // under test.
            Mod_TracErr.lloop = looping;
            const Lines out = stops(c.call);
            ASSERT_GE(out.size(), 3u);
            EXPECT_EQ(out[0], "");
            EXPECT_EQ(Lines(out.begin() + 1, out.begin() + 3), c.expected);
            EXPECT_TRUE(contains(out, "  above error(s) detected in krvzoq_aloc"));
            EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED ????????????????????"));
        }
    }
}

TEST_F(GroupAlloc, GroupNamesIgnoreTrailingBlanksButNotCase) {
    KRVZOQ_ALOC("hh  ", true, 2, 2);
    EXPECT_TRUE(Mod_JEigen.hh.allocated());
    KRVZOQ_ALOC("hh  ", false);
    const Lines out = stops([] { KRVZOQ_ALOC("HH", true, 2, 2); });
    // The added lines are compared as a whole: an unknown group prints the empty line and this
    // message and nothing else.
    EXPECT_EQ(out, (Lines{"", " Subroutine krvzoq_aloc called with the non expected option HH"}));
}

TEST_F(GroupAlloc, FailedAllocationStopsTheGroupAndTheRun) {
    // Outside looping the check itself ends the run.
    Lines out = stops([] { KRVZOQ_ALOC("hjjls", true, INT_MAX, INT_MAX); });
    EXPECT_TRUE(contains(out, " The allocatable array        hjjls could not be allocated, error#:         1"));
    // The report gives a single extent although hjjls has two, so only one INT_MAX appears here.
    EXPECT_TRUE(contains(out, " Dimension was 2147483647"));
    // In looping mode the group allocator reports the trouble itself and still ends the run.
    fresh_listing();
    // With looping on, the message comes from the group allocator, which adds the array name and
    // return code and ends the run instead of leaving the state to be skipped.
    Mod_TracErr.lloop = true;
    out = stops([] { KRVZOQ_ALOC("hjjls", true, INT_MAX, INT_MAX); });
    EXPECT_TRUE(contains(out, " In krvzoq_aloc trouble occurs during allocation"));
    EXPECT_TRUE(contains(out, " File name was        hjjls and return code          1"));
    EXPECT_TRUE(contains(out, " Error in system routine attempting allocation"));
    EXPECT_TRUE(contains(out, "  above error(s) detected in krvzoq_aloc"));
    EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED ????????????????????"));
}

TEST_F(GroupAlloc, RadialArraysAllocatedThenReallocated) {
    Mod_RadMesh_t& m = Mod_RadMesh;
    const std::vector<FArray<double, 1>*> all = {&m.r,  &m.drt, &m.work,   &m.v,      &m.p,   &m.q,
                                                  &m.ep, &m.eq,  &m.hp,     &m.hq,     &m.sp,  &m.sq,
                                                  &m.ep_def, &m.eq_def, &m.epc, &m.eqc, &m.vnuc, &m.cdnuc};
    debug_list("alloc", 1);
    KRVZOQ_ALOCW(2001, false);
    for (const auto* a : all) EXPECT_EQ(a->size(), 2001u);
    // A marker value, to show below that reallocation clears the array instead of copying the old
    // part over.
    m.r(1) = 7.0;
    KRVZOQ_ALOCW(3001, true);
    for (const auto* a : all) EXPECT_EQ(a->size(), 3001u);
    EXPECT_EQ(m.r(1), 0.0);  // contents are not kept
    // Reallocation releases the 18 arrays before allocating them again, so the count goes 18, 0,
    // 18 and never reaches 36.
    EXPECT_EQ(Mod_TracErr.track_alloc, 18);
    const Lines log = log_lines();
    // Heading, 18 allocations, 18 releases, a second heading and 18 allocations make 58 lines.
    // Releases run in reverse order, which is why cdnuc follows itself at 19 and 20 and r comes
    // last with count 0.
    ASSERT_EQ(log.size(), 2u + 18u + 18u + 2u + 18u);
    // Names come from the grid table (right-aligned in 9, three blanks).
    EXPECT_EQ(log[2], "        alloc:         r    kwrvzoq_aloc     called from    MAIN         1");
    EXPECT_EQ(log[19], "        alloc:     cdnuc    kwrvzoq_aloc     called from    MAIN        18");
    EXPECT_EQ(log[20], "      dealloc:     cdnuc    kwrvzoq_aloc     called from    MAIN        17");
    EXPECT_EQ(log[37], "      dealloc:         r    kwrvzoq_aloc     called from    MAIN         0");
    // The count came back to 1: the title line and an empty line again.
    EXPECT_EQ(log[38], log[0]);
    EXPECT_EQ(log[39], "");
    EXPECT_EQ(log[40], "        alloc:         r    kwrvzoq_aloc     called from    MAIN         1");
}

TEST_F(GroupAlloc, RadialStateErrors) {
    // Reallocating with nothing allocated fails in the release pass, which starts from the last
    // array, hence cdnuc. The double allocation further down fails at the first one, r.
    Lines out = stops([] { KRVZOQ_ALOCW(10, true); });
    EXPECT_EQ(Lines(out.begin(), out.begin() + 3),
              (Lines{"", " In krvzoq_alocw trouble with allocation/deallocation  of array     cdnuc   ",
                     " File is not allocated and thus cannot be deallocated"}));
    EXPECT_TRUE(contains(out, "  above error(s) detected in krvzoq_alocw"));

    fio::close_all();
    reset_trace_state();
    Mod_TracErr.track_alloc = 0;
    ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
    reset_modules();
    KRVZOQ_ALOCW(10, false);
    out = stops([] { KRVZOQ_ALOCW(10, false); });
    EXPECT_EQ(Lines(out.begin(), out.begin() + 3),
              (Lines{"", " In krvzoq_alocw trouble with allocation/deallocation  of array         r   ",
                     " File is already allocated and thus cannot be allocated again"}));
}

// The jj orbital record of (n, kappa) for an electron.
jjqnum_rec orbital(int n, int kappa) {
    jjqnum_rec o;
    o.n = n;
    o.kappa = kappa;
    // A negative kappa means j = l + 1/2, a positive one j = l - 1/2. So -1 gives l = 0, 1 gives l
    // = 1 and -2 gives l = 1.
    o.l = kappa < 0 ? -kappa - 1 : kappa;
    // Twice j is stored to stay in integers: kappa -1 and 1 both give 1, and -2 gives 3.
    o.jj2 = 2 * std::abs(kappa) - 1;
    return o;
}

void set_orbitals(const std::vector<jjqnum_rec>& orbs) {
    // The table is 1-based and norb bounds its valid part; records beyond norb keep what they
    // held.
    Mod_deforbit.norb = static_cast<int>(orbs.size());
    for (std::size_t i = 0; i < orbs.size(); ++i) Mod_deforbit.jjqnum(static_cast<long>(i + 1)) = orbs[i];
}

TEST_F(GroupAlloc, AverageLevelTablesForOneSAndTwoPMinus) {
    set_orbitals({orbital(1, -1), orbital(2, 1)});
    run_options.lret_scf = true;
    AVEKRV_ALOC(true);
    const Mod_CofAng_t& c = Mod_CofAng;
    // For a <= b, nplfg(a,b) locates the direct terms, and the mirrored element nplfg(b,a) the
    // exchange terms. Both orbitals have j = 1/2, so each pair has only k = 0 as direct term, and
    // the exchange between l = 0 and l = 1 allows only k = 1. That makes one slot for each of the
    // four entries.
    EXPECT_EQ(c.nplfg(1, 1), 1);
    EXPECT_EQ(c.nplfg(1, 2), 2);
    EXPECT_EQ(c.nplfg(2, 2), 3);
    EXPECT_EQ(c.nplfg(2, 1), 4);
    // One more than the last slot used, 4.
    EXPECT_EQ(c.maxcoa, 5);
    EXPECT_EQ(c.afgk.size(), 5u);
    // Magnetic multipoles: k = 1 for each self pair, k = 0 and 2 for the pair (l_a + l_b + k odd).
    EXPECT_EQ(c.maxbra, 5);
    EXPECT_EQ(c.maxret, 2);
    EXPECT_EQ(c.mxbrai, 3);
    // The magnetic table is mxbrai by maxbra; the four multipoles named above and one extra make
    // the 5.
    EXPECT_EQ(shape(c.amag), (std::vector<long>{3, 5}));
    EXPECT_EQ(shape(c.aret), (std::vector<long>{4, 2}));
    EXPECT_EQ(Mod_TracErr.track_alloc, 6);
    AVEKRV_ALOC(false);
    EXPECT_EQ(Mod_TracErr.track_alloc, 0);
    EXPECT_EQ(c.maxcoa, 0);
    EXPECT_EQ(c.mxbrai, 3);  // kept
    // Nothing allocated: only the sizes are reset.
    AVEKRV_ALOC(false);
    EXPECT_EQ(Mod_TracErr.track_alloc, 0);
    EXPECT_FALSE(c.nplfg.allocated());
}

// Every F^k and G^k of every orbital pair has its own slot of afgk, the slots fill 1..maxcoa-1,
// and the exchange multipoles obey the triangle and parity rules of <a||C^k||b>.
TEST_F(GroupAlloc, AverageLevelSlotsCoverEveryAllowedMultipoleOnce) {
    set_orbitals({orbital(1, -1), orbital(2, -1), orbital(2, 1), orbital(2, -2), orbital(3, 2),
                  orbital(3, -3), orbital(4, 3), orbital(4, -4), orbital(5, -1)});
    AVEKRV_ALOC(true);
    const Mod_CofAng_t& c = Mod_CofAng;
    const FArray<jjqnum_rec, 1>& q = Mod_deforbit.jjqnum;
    const int norb = Mod_deforbit.norb;
    // One counter per slot, filled by walking the selection rules independently of the allocator;
    // at() throws if a computed slot lies outside the table.
    std::vector<int> hits(static_cast<std::size_t>(c.maxcoa), 0);
    for (int b = 1; b <= norb; ++b)
        for (int a = 1; a <= b; ++a) {
            // F^k: k = 0, 2, ..., up to 2 min(j_a, j_b).
            for (int k = 0; k <= std::min(q(a).jj2, q(b).jj2); k += 2)
                ++hits.at(static_cast<std::size_t>(c.nplfg(a, b) + k / 2));
            // An orbital paired with itself has no separate exchange term, and nplfg(a,a) already
            // locates its direct ones.
            if (a == b) continue;
            // G^k: |j_a - j_b| <= k <= j_a + j_b with l_a + l_b + k even.
            for (int k = 0; 2 * k <= q(a).jj2 + q(b).jj2; ++k) {
                // The triangle rule is doubled to avoid half-integers. For l = 0, j = 1/2 with l =
                // 3, j = 5/2, k may be 2 or 3 and parity leaves 3, so the slot is nplfg(b,a) + 1:
                // the stored start can lie below the first slot really used.
                if (2 * k < std::abs(q(a).jj2 - q(b).jj2) || (q(a).l + q(b).l + k) % 2 != 0) continue;
                ++hits.at(static_cast<std::size_t>(c.nplfg(b, a) + k / 2));
            }
        }
    EXPECT_EQ(hits[0], 0);
    // A count of 0 would be a gap in the table, and 2 would mean two multipoles sharing one
    // coefficient.
    for (int s = 1; s < c.maxcoa; ++s) EXPECT_EQ(hits[static_cast<std::size_t>(s)], 1) << "slot " << s;
    // Allocating the tables again without freeing them fails in the allocation itself.
    const Lines out = stops([] { AVEKRV_ALOC(true); });
    EXPECT_TRUE(contains(out, "  Unknown error type, check library reference   (array was already allocated)"));
    EXPECT_TRUE(contains(out, " Error in subroutine " + pad("avekrv_aloc", 20)));
}

}  // namespace
}  // namespace krv
