// The orbital store's accessors: copies out with and without zero fill, stores of one or two
// orbitals, and the clear.
#include <gtest/gtest.h>

#include <vector>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"

namespace krv {
namespace {

// Checks the routines that copy orbitals into and out of the global store, using values that tell
// which orbital, component and point they came from. SetUp resets the modules, allocates three
// orbitals and fills them over the full grid; the tests then shorten a count or store a short
// orbital, and read back through the copy routines or straight from the records. Indices start at
// 1. P(5) of orbital 3, for example, is 3005 and its Q is -3005, so a mixed-up orbital, sign or
// offset shows in the number.
class OrbitalStore : public ::testing::Test {
  protected:
    static constexpr int kOrbitals = 3;
    void SetUp() override {
        reset_trace_state();
        reset_modules();
        Mod_TracErr.track_alloc = 0;
        // Read after reset_modules, so the store, the work vectors and the fill loops share the
        // length that the reset leaves.
        npts = grid_param.npts;
        KRVZOQ_ALOC("wfpq", true, kOrbitals, npts);
        for (FArray<double, 1>* a : {&p, &q, &work}) a->allocate(npts);
        for (FArray<double, 1>* a : {&ps, &qs}) a->allocate(nser);
        // Orbital k: P(i) = 1000 k + i, Q(i) = -(1000 k + i), series 10 k + m and -(10 k + m).
        for (int k = 1; k <= kOrbitals; ++k) {
            wfpq_rec& w = Mod_OrbStore.wfpq(k);
            w.np = npts;
            w.gam = k + 0.5;
            w.occup = 2.0;
            w.en = -k;
            for (int i = 1; i <= npts; ++i) {
                w.p(i) = 1000.0 * k + i;
                w.q(i) = -(1000.0 * k + i);
            }
            for (int m = 1; m <= nser; ++m) {
                w.ap(m) = 10.0 * k + m;
                w.aq(m) = -(10.0 * k + m);
            }
        }
    }
    // The store and the trace state are global, so they are reset here too and the next test does
    // not inherit these orbitals.
    void TearDown() override {
        reset_modules();
        reset_trace_state();
    }
    // A short orbital of n points: P = 7, Q = -7 and series 0.5, -0.5.
    void store_short(int n, int i, int j, int nq) {
        // Filled over the whole grid, not just n points: a store that copied too far would leave 7
        // in the tail, where the tests expect the old values.
        for (int k = 1; k <= npts; ++k) {
            p(k) = 7.0;
            q(k) = -7.0;
        }
        ps.fill(0.5);
        qs.fill(-0.5);
        STWRDF(p, ps, q, qs, n, nq, i, j);
    }
    int npts = 0;
    FArray<double, 1> p, q, work, ps, qs;
};

TEST_F(OrbitalStore, CopyOutFillsZerosBeyondThePointsInUse) {
    // Full, empty and partly used orbitals. Points 15 and 16 lie on either side of the count 15,
    // and the 99 filled in beforehand shows that the zeros are written by the copy.
    for (int np : {npts, 0, 15}) {
        SCOPED_TRACE(np);
        Mod_OrbStore.wfpq(2).np = np;
        p.fill(99.0);
        q.fill(99.0);
        int n = -1;
        double gam = 0.0;
        WA1RDF(p, ps, q, qs, n, gam, 2);
        EXPECT_EQ(n, np);
        EXPECT_EQ(gam, 2.5);
        // The series does not depend on the count: 10 * 2 + 10 = 30, also with no points in use.
        EXPECT_EQ(ps(10), 30.0);
        EXPECT_EQ(qs(1), -21.0);
        for (int i : {1, 15, 16, npts}) {
            EXPECT_EQ(p(i), i <= np ? 2000.0 + i : 0.0) << i;
            EXPECT_EQ(q(i), i <= np ? -(2000.0 + i) : 0.0) << i;
        }
    }
}

TEST_F(OrbitalStore, ShorterStoreKeepsTheOldTailForThePairCopy) {
    // With the same orbital for P and Q the count is n = 40; the 0 passed as nq does not become
    // np.
    store_short(40, 1, 1, 0);
    EXPECT_EQ(Mod_OrbStore.wfpq(1).np, 40);
    int n = 0, nj = 0;
    double g = 0.0, gj = 0.0;
    WA1RDF(p, ps, q, qs, n, g, 1);
    EXPECT_EQ(p(40), 7.0);
    EXPECT_EQ(p(41), 0.0);
    EXPECT_EQ(q(41), 0.0);
    EXPECT_EQ(ps(3), 0.5);
    // p(41) is 0 after the copy above, so the 1041 expected below must come from the store itself.
    WAVRDF(p, ps, q, qs, n, nj, g, gj, 1, 1);
    EXPECT_EQ(n, 40);
    EXPECT_EQ(p(40), 7.0);
    EXPECT_EQ(p(41), 1041.0);  // the earlier, longer orbital's values stay beyond np
    EXPECT_EQ(q(npts), -(1000.0 + npts));
}

TEST_F(OrbitalStore, PairCopyTakesPOfOneOrbitalAndQOfAnother) {
    // Only orbital 3 is shortened, so the two counts returned differ and show which orbital each
    // belongs to.
    Mod_OrbStore.wfpq(3).np = 100;
    int npi = 0, npj = 0;
    double gi = 0.0, gj = 0.0;
    WAVRDF(p, ps, q, qs, npi, npj, gi, gj, 1, 3);
    EXPECT_EQ(npi, npts);
    EXPECT_EQ(npj, 100);
    EXPECT_EQ(gi, 1.5);
    EXPECT_EQ(gj, 3.5);
    EXPECT_EQ(ps(1), 11.0);
    EXPECT_EQ(qs(1), -31.0);
    EXPECT_EQ(p(5), 1005.0);
    EXPECT_EQ(q(200), -3200.0);  // no zero fill beyond npj
}

TEST_F(OrbitalStore, StoreIntoTwoOrbitals) {
    // P goes to orbital 1 with 30 points and Q to orbital 2 with 50; the other component of both
    // orbitals must keep its SetUp values.
    store_short(30, 1, 2, 50);
    const wfpq_rec& a = Mod_OrbStore.wfpq(1);
    const wfpq_rec& b = Mod_OrbStore.wfpq(2);
    EXPECT_EQ(a.np, 30);
    EXPECT_EQ(b.np, 50);
    EXPECT_EQ(a.ap(1), 0.5);
    EXPECT_EQ(a.aq(1), -11.0);  // Q series of orbital 1 untouched
    EXPECT_EQ(b.aq(1), -0.5);
    EXPECT_EQ(b.ap(1), 21.0);
    EXPECT_EQ(a.p(30), 7.0);
    EXPECT_EQ(a.p(31), 1031.0);
    EXPECT_EQ(a.q(1), -1001.0);  // Q of orbital 1 untouched
    EXPECT_EQ(b.q(50), -7.0);
    EXPECT_EQ(b.q(51), -2051.0);
    EXPECT_EQ(b.p(1), 2001.0);
}

TEST_F(OrbitalStore, ClearKeepsCountsPowersAndEnergies) {
    work.fill(5.0);
    CLWRDF(work, 2);
    EXPECT_EQ(work(1), 0.0);
    EXPECT_EQ(work(npts), 0.0);
    for (int k = 1; k <= 2; ++k) {
        int n = 0;
        double g = 0.0;
        p.fill(1.0);
        WA1RDF(p, ps, q, qs, n, g, k);
        // The count is still npts, so the zeros found below are in the store and not the zero fill
        // of WA1RDF.
        EXPECT_EQ(n, npts);
        EXPECT_EQ(g, k + 0.5);
        EXPECT_EQ(Mod_OrbStore.wfpq(k).en, -k);
        EXPECT_EQ(Mod_OrbStore.wfpq(k).occup, 2.0);
        for (int i : {1, npts}) EXPECT_EQ(p(i), 0.0);
        for (int m = 1; m <= nser; ++m) {
            EXPECT_EQ(ps(m), 0.0);
            EXPECT_EQ(qs(m), 0.0);
        }
    }
    EXPECT_EQ(Mod_OrbStore.wfpq(3).p(1), 3001.0);  // beyond n: untouched
}

}  // namespace
}  // namespace krv
