// Spin-orbital codes, marker expansion, maximum coincidence and the determinant text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "dets_fixture.h"

namespace krv {
namespace {

using testing::DetsTest;

FArray<spin_orb_pair, 1> pairs(const std::vector<std::pair<int, int>>& v, int room = 2) {
    FArray<spin_orb_pair, 1> d(static_cast<long>(v.size()) + room);
    for (std::size_t i = 0; i < v.size(); ++i)
        d(static_cast<long>(i) + 1) = spin_orb_pair{static_cast<int16_t>(v[i].first), static_cast<int16_t>(v[i].second)};
    return d;
}
bool eq(spin_orb_pair a, std::pair<int, int> b) { return a.iorb == b.first && a.m2 == b.second; }

// Sign of the permutation p (0-based images) by counting inversions.
int parity(const std::vector<int>& p) {
    int inv = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            if (p[i] > p[j]) ++inv;
    return inv % 2 == 0 ? 1 : -1;
}

TEST(SpinOrbitalCode, PackAndUnpack) {
    struct Case { int iorb, m2, sign; int32_t code; int sign_back; };
    const Case cases[] = {
        {3, -3, -1, -3499, -1},       // -(3*1001 - 3 + 499)
        {3, -3, 0, 3499, 1},          // a sign other than +-1 leaves the code positive
        {3, -3, 2, 3499, 1},
        {1, 1, 1, 1501, 1},
        {130, 501, 1, 130 * 1001 + 1000, 1},  // the top slot of the last orbital
        {7, -499, 1, 7007, 1},
    };
    for (const Case& c : cases) {
        int32_t code = 0;
        PACKAM(code, c.iorb, c.m2, c.sign);
        EXPECT_EQ(code, c.code);
        int o = 0, m2 = 0, sg = 0;
        UNPAAM(code, o, m2, sg);
        EXPECT_EQ(o, c.iorb);
        EXPECT_EQ(m2, c.m2);
        EXPECT_EQ(sg, c.sign_back);
    }
}

TEST_F(DetsTest, MarkerExpansionAndIlim) {
    s(1);                               // 1: 1s
    const int p32 = pp(2);              // 2: 2p (2j = 3)
    const int kg = orbital(1, 2, 2, 3, 0);  // 3: spin-0 d orbital of an exotic particle
    FArray<spin_orb_pair, 1> det(12);
    int n = 0;
    PACBAM_ST(det, spin_orb_pair{static_cast<int16_t>(-p32), 77}, n, 1);  // the 2m half is ignored
    ASSERT_EQ(n, 4);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(eq(det(i), {p32, -5 + 2 * i}));
    PACBAM_ST(det, spin_orb_pair{1, -1}, n, 1);  // an open entry is appended as it is
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(eq(det(5), {1, -1}));
    PACBAM_ST(det, spin_orb_pair{static_cast<int16_t>(-kg), 0}, n, 1);  // spin 0: one entry
    EXPECT_EQ(n, 6);
    EXPECT_TRUE(eq(det(6), {kg, 0}));
    int m = 0;
    PACBAM_ST(det, spin_orb_pair{-2, 0}, m, 5);  // below ilim: left out
    EXPECT_EQ(m, 0);
    PACBAM_ST(det, spin_orb_pair{-2, 0}, m, 2);  // at ilim: expanded
    EXPECT_EQ(m, 4);
}

TEST_F(DetsTest, MaximumCoincidencePhases) {
    const int a = s(1), b = s(2), c = pp(2);
    const int z = orbital(2, 1, 1, 0, 0);  // spin-0 orbital
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> A, B;
        int ndiff, iphase;
        std::vector<std::pair<int, int>> front, behind;  // detb(1..ndiff), detb(n+1..n+ndiff)
    };
    const std::vector<Case> cases = {
        {"identical", {{a, 1}, {b, -1}, {c, 3}}, {{a, 1}, {b, -1}, {c, 3}}, 0, 1, {}, {}},
        {"two spin-1/2 swapped", {{a, 1}, {b, -1}, {c, 3}}, {{b, -1}, {a, 1}, {c, 3}}, 0, -1, {}, {}},
        {"cyclic shift (even)", {{a, 1}, {b, -1}, {c, 3}}, {{c, 3}, {a, 1}, {b, -1}}, 0, 1, {}, {}},
        {"spin-0 entries swapped", {{z, 2}, {z, 0}}, {{z, 0}, {z, 2}}, 0, 1, {}, {}},
        {"one difference", {{a, 1}, {b, -1}, {c, 3}}, {{c, 1}, {a, 1}, {b, -1}}, 1, 1, {{c, 1}}, {{c, 3}}},
        {"two differences", {{a, 1}, {b, -1}, {c, 3}, {c, 1}}, {{c, -1}, {c, 3}, {a, -1}, {a, 1}}, 2, 1,
         {{a, -1}, {c, -1}}, {{b, -1}, {c, 1}}},
    };
    for (const Case& t : cases) {
        const int n = static_cast<int>(t.A.size());
        const FArray<spin_orb_pair, 1> A = pairs(t.A);
        FArray<spin_orb_pair, 1> B = pairs(t.B);
        int ndiff = -1, iphase = 0;
        DET_COMP(A, B, n, 2, ndiff, iphase);
        EXPECT_EQ(ndiff, t.ndiff) << t.what;
        EXPECT_EQ(iphase, t.iphase) << t.what;
        if (t.ndiff == 0) {
            for (int i = 1; i <= n; ++i) EXPECT_TRUE(eq(B(i), t.A[static_cast<std::size_t>(i - 1)])) << t.what;
        }
        for (int k = 1; k <= t.ndiff; ++k) {
            EXPECT_TRUE(eq(B(k), t.front[static_cast<std::size_t>(k - 1)])) << t.what << " front " << k;
            EXPECT_TRUE(eq(B(n + k), t.behind[static_cast<std::size_t>(k - 1)])) << t.what << " behind " << k;
        }
        // The same pair of determinants as codes: CHKDET agrees on ndiff and the phase.
        FArray<int32_t, 1> ca(n + 2), cb(n + 2);
        for (int i = 1; i <= n; ++i) {
            PACKAM(ca(i), t.A[static_cast<std::size_t>(i - 1)].first, t.A[static_cast<std::size_t>(i - 1)].second, 1);
            PACKAM(cb(i), t.B[static_cast<std::size_t>(i - 1)].first, t.B[static_cast<std::size_t>(i - 1)].second, 1);
        }
        double coef = 1.0;
        CHKDET(ca, cb, n, 2, ndiff, coef);
        EXPECT_EQ(ndiff, t.ndiff) << t.what;
        EXPECT_EQ(coef, static_cast<double>(t.iphase)) << t.what;
    }

    // Three differences: early return with ndiff = npart + 1; CHKDET leaves coef alone then,
    // DET_CHK has applied the transpositions counted so far.
    const FArray<spin_orb_pair, 1> A = pairs({{a, 1}, {b, 1}, {c, 3}, {c, 1}});
    FArray<spin_orb_pair, 1> B = pairs({{c, 1}, {a, -1}, {b, -1}, {c, -3}});
    int ndiff = 0, iphase = 0;
    DET_COMP(A, B, 4, 2, ndiff, iphase);
    EXPECT_EQ(ndiff, 3);
    FArray<int32_t, 1> ca(7), cb(7);
    PACKAM(ca(1), c, 1, 1), PACKAM(ca(2), a, 1, 1), PACKAM(ca(3), b, 1, 1), PACKAM(ca(4), c, 3, 1);
    PACKAM(ca(5), c, -1, 1);
    PACKAM(cb(1), a, 1, 1), PACKAM(cb(2), c, 1, 1), PACKAM(cb(3), a, -1, 1), PACKAM(cb(4), b, -1, 1);
    PACKAM(cb(5), c, -3, 1);
    double coef = 1.0;
    CHKDET(ca, cb, 5, 2, ndiff, coef);  // one counted swap, then three differences
    EXPECT_EQ(ndiff, 3);
    EXPECT_EQ(coef, 1.0);
}

TEST_F(DetsTest, PhaseIsThePermutationSign) {
    // Six spin-1/2 spin-orbitals in random orders: the phase is the sign of the permutation.
    const int a = pp(2), b = s(3);
    const std::vector<std::pair<int, int>> ref = {{a, 3}, {a, 1}, {a, -1}, {a, -3}, {b, 1}, {b, -1}};
    std::mt19937 gen(12345);
    std::vector<int> perm(ref.size());
    for (int trial = 0; trial < 50; ++trial) {
        std::iota(perm.begin(), perm.end(), 0);
        std::shuffle(perm.begin(), perm.end(), gen);
        std::vector<std::pair<int, int>> shuffled;
        for (int p : perm) shuffled.push_back(ref[static_cast<std::size_t>(p)]);
        const FArray<spin_orb_pair, 1> A = pairs(ref);
        FArray<spin_orb_pair, 1> B = pairs(shuffled);
        int ndiff = 0, iphase = 0;
        DET_COMP(A, B, 6, 2, ndiff, iphase);
        EXPECT_EQ(ndiff, 0);
        EXPECT_EQ(iphase, parity(perm));
        FArray<spin_orb_pair, 1> C = pairs(shuffled);
        int isame = 0;
        DET_SAME(A, C, 6, isame, iphase);
        EXPECT_EQ(isame, -1);
        EXPECT_EQ(iphase, parity(perm));
    }
}

TEST_F(DetsTest, TwoOrbitalSetsAndParticleKinds) {
    const int a1 = s(1), p1 = pp(2);
    const int a2 = orbital(1, 0, -1, 0, 1, 1);  // 1s of a second orbital set
    const int p2 = orbital(2, 1, -2, 0, 1, 1);
    const int mu = orbital(1, 0, -1, 2, 1, kDifExotic);  // exotic 1s
    // Same n and kappa across the sets match; one transposition of two electrons counts.
    {
        const FArray<spin_orb_pair, 1> A = pairs({{a1, 1}, {p1, 3}});
        FArray<spin_orb_pair, 1> B = pairs({{p2, 3}, {a2, 1}});
        int ndiff = 0;
        double coef = 2.0;
        DET_CHK(A, B, 2, 2, ndiff, coef);
        EXPECT_EQ(ndiff, 0);
        EXPECT_EQ(coef, -2.0);
        EXPECT_TRUE(eq(B(1), {a2, 1}));
    }
    // The exotic 1s matches the electron 1s (same n, kappa, 2m); moving it past an electron
    // does not count, moving an electron does.
    for (const auto& [other, expect] : {std::pair{mu, 1.0}, std::pair{a1, -1.0}}) {
        const FArray<spin_orb_pair, 1> A = pairs({{a1, 1}, {p1, 3}});
        FArray<spin_orb_pair, 1> B = pairs({{p1, 3}, {other, 1}});
        int ndiff = 0;
        double coef = 1.0;
        DET_CHK(A, B, 2, 2, ndiff, coef);
        EXPECT_EQ(ndiff, 0);
        EXPECT_EQ(coef, expect) << other;
    }
    // npart outside 0..2 is fatal in all three comparisons.
    const FArray<spin_orb_pair, 1> A = pairs({{a1, 1}});
    FArray<spin_orb_pair, 1> B = pairs({{a1, 1}});
    int ndiff = 0, iphase = 0;
    double coef = 1.0;
    FArray<int32_t, 1> ca(3), cb(3);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"det_comp", [&] { DET_COMP(A, B, 1, 3, ndiff, iphase); }},
        {"det_chk", [&] { DET_CHK(A, B, 1, -1, ndiff, coef); }},
        {"chkdet", [&] { CHKDET(ca, cb, 1, 3, ndiff, coef); }},
    };
    for (const auto& [name, call] : calls) {
        reopen_listing();
        KRV_EXPECT_FATAL(call());
        EXPECT_TRUE(has_text("Only 1- or 2-electron operators can be considered")) << name;
        EXPECT_TRUE(has_text(std::string(" Error in programme ") + name)) << name;
    }
}

TEST_F(DetsTest, SameSpinOrbitalsAndMarkers) {
    const int a = s(1), b = s(2), c = pp(2), d = pp(3);
    // A marker for orbital 4 matches a marker for 4 whatever its 2m half.
    {
        const FArray<spin_orb_pair, 1> A = pairs({{-d, 0}, {a, 1}, {c, -1}});
        FArray<spin_orb_pair, 1> B = pairs({{a, 1}, {c, -1}, {-d, 9}});
        int isame = 0, iphase = 0;
        DET_SAME(A, B, 3, isame, iphase);
        EXPECT_EQ(isame, -1);
        EXPECT_EQ(B(1).iorb, -d);
    }
    // A spin-orbital missing: false at once.
    {
        const FArray<spin_orb_pair, 1> A = pairs({{a, 1}, {b, 1}});
        FArray<spin_orb_pair, 1> B = pairs({{a, 1}, {b, -1}});
        int isame = -1, iphase = 0;
        DET_SAME(A, B, 2, isame, iphase);
        EXPECT_EQ(isame, 0);
    }
}

TEST_F(DetsTest, DeterminantText) {
    const int p = pp(2), pm2 = pm(2), big = orbital(10, 1, 1), h = orbital(9, 6, -7);
    FArray<std::string, 1> lab(4);
    lab(1) = Mod_deforbit.laborb_jj(p);
    lab(2) = Mod_deforbit.laborb_jj(pm2);
    lab(3) = Mod_deforbit.laborb_jj(big);
    lab(4) = Mod_deforbit.laborb_jj(h);
    const FArray<spin_orb_pair, 1> det = pairs({{p, 1}, {pm2, -1}, {big, 3}, {h, -11}});
    std::string text;
    int pos = 0;
    SET_DET(lab, det, 2, pos, text, kDetTextWidth);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(text.size(), 50u);
    EXPECT_EQ(rtrim(text), "(2p)+1(2p*)-1");
    pos = 2;
    SET_DET(lab, det, 4, pos, text, kDetTextWidth);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(rtrim(text), "(10p*)+3(9i)-11");
    // 2m = 0 prints as "-0"; a line too short continues at the next entry.
    const FArray<spin_orb_pair, 1> det0 = pairs({{p, 0}, {pm2, 1}});
    pos = -3;
    SET_DET(lab, det0, 2, pos, text, 7);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(text, "(2p)-0 ");
    SET_DET(lab, det0, 2, pos, text, 6);  // "(2p*)+1" does not fit in 6: nothing written
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(text, std::string(6, ' '));
    SET_DET(lab, det0, 2, pos, text, 7);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(text, "(2p*)+1");
}

}  // namespace
}  // namespace krv
