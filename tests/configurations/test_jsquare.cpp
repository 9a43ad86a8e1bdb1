// Determinants of a given 2M and the J^2 eigenvectors of one configuration type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "Prg_KWRVZOQ/configurations/determinant_table.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/jsquare.h"
#include "Prg_MathTRX/wigner.h"
#include "dets_fixture.h"

namespace krv {
namespace {

using testing::DetsTest;
using testing::Occ;
using testing::Det;
using testing::jsquare_expectation;

// Raw records of a sequential unformatted file (4-byte length markers).
std::vector<std::vector<unsigned char>> raw_records(const std::string& path) {
    // Loads the whole file, then p steps from record to record. A file that is empty or can't be
    // opened gives an empty list, which the tests of runs without vectors rely on.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<unsigned char>> recs;
    std::size_t p = 0;
    // One pass takes one record: 4-byte length, payload, the same length again. A payload of 8
    // bytes therefore moves p on by 16.
    while (p + 4 <= all.size()) {
        int32_t len = 0;
        std::memcpy(&len, &all[p], 4);
        recs.emplace_back(all.begin() + static_cast<long>(p) + 4, all.begin() + static_cast<long>(p) + 4 + len);
        int32_t tail = 0;
        std::memcpy(&tail, &all[p + 4 + static_cast<std::size_t>(len)], 4);
        EXPECT_EQ(tail, len);
        p += 8 + static_cast<std::size_t>(len);
    }
    return recs;
}

// Fixture that drives the two steps in sequence: run() tabulates and decodes the determinants,
// lets the eigenvectors be written to the scratch file and returns their number. vectors() then
// reads that file back and depends on dets from the same run().
class JSquareTest : public DetsTest {
protected:
    void SetUp() override {
        DetsTest::SetUp();
        iret_path = file("eigvec.scr");
        // Replace gives each SetUp an empty file, so records of an earlier case can't be counted
        // as new ones.
        ASSERT_EQ(fio::open(io_units.iscr_ret, iret_path, fio::Status::Replace, fio::Form::Unformatted), 0);
        // Both arrays have the length maxmj that run() hands to TABSAM as their bound.
        // DeterminantOrders reads eigjj_mjv afterwards.
        KRVZOQ_ALOC("eigjj_mjx", true, maxmj);
        KRVZOQ_ALOC("eigjj_mjv", true, maxmj);
    }
    // TABSAM then DJSQAM on the open subshells shells; the determinants of jmde as pairs.
    int run(const std::vector<Occ>& shells, int jjtot, int mjjtot) {
        const int n = static_cast<int>(shells.size());
        FArray<int, 1> indorb(n), noc(n), nposc(n);
        nelc = 0;
        int npart = 0;
        for (int k = 1; k <= n; ++k) {
            indorb(k) = shells[static_cast<std::size_t>(k - 1)].iorb;
            noc(k) = shells[static_cast<std::size_t>(k - 1)].q;
            // nposc is the number of ways to place q particles in the 2j + 1 projections of the
            // subshell, for example 6 for two particles in j = 3/2. TABSAM ends the run when it
            // finds more distributions than this.
            nposc(k) = IFACTO(Mod_deforbit.jjqnum(indorb(k)).jj2 + 1, noc(k));
            nelc += noc(k);
            npart += noc(k);
        }
        level(jjtot, mjjtot, npart);
        const int H = std::max(Mod_deforbit.norb, npart + 2);
        // jmde is allocated by the first run after SetUp. Later runs in the same test reuse it and
        // take its first extent as the determinant capacity.
        const int ndetmax = Mod_JEigen.jmde.allocated() ? static_cast<int>(Mod_JEigen.jmde.extent(1)) : allocate_jmde(H);
        TABSAM(Mod_JEigen.jmde, maxmj, ndetmax, H, indorb, noc, nposc, n, maxmj);
        dets.clear();
        // Row d of jmde holds one packed word per particle. Unpacking gives the orbital and 2m,
        // and the third output is dropped because the comparisons use just these two.
        for (int d = 1; d <= Mod_ConfigParam.ndet; ++d) {
            Det det;
            for (int c = 1; c <= nelc; ++c) {
                int o = 0, m2 = 0, sg = 0;
                UNPAAM(Mod_JEigen.jmde(d, c), o, m2, sg);
                det.emplace_back(o, m2);
            }
            dets.push_back(det);
        }
        // Both results start at -1, a value no successful count can have, so an output left unset
        // shows up in the checks.
        int nst = -1, ndet_t = -1;
        DJSQAM(Mod_JEigen.jmde, ndetmax, indorb, noc, n, nelc, nst, 1, ndet_t);
        // With no accepted vector the reported determinant number is 0, even if TABSAM did find
        // determinants.
        EXPECT_EQ(ndet_t, nst > 0 ? Mod_ConfigParam.ndet : 0);
        // raw_records() opens the file through a separate stream, so buffered records must reach
        // the disk first.
        fio::flush_all();
        return nst;
    }
    // The eigenvector records written (after the ndet + 1 leading records).
    std::vector<std::vector<double>> vectors() {
        const auto recs = raw_records(iret_path);
        std::vector<std::vector<double>> v;
        const std::size_t nd = dets.size();
        // Record 0 is the count and records 1 to nd are the determinants. For two determinants the
        // first vector is thus record 3, with 2 * 8 = 16 bytes.
        for (std::size_t r = 1 + nd; r < recs.size(); ++r) {
            EXPECT_EQ(recs[r].size(), nd * 8);
            std::vector<double> x(nd);
            std::memcpy(x.data(), recs[r].data(), nd * 8);
            v.push_back(x);
        }
        return v;
    }
    std::string iret_path;
    // Determinants of the latest run(). Their number also tells vectors() where the eigenvectors
    // begin and how long each one is.
    std::vector<Det> dets;
    int nelc = 0;
};

TEST_F(JSquareTest, DeterminantOrders) {
    const int s2 = s(2), s3 = s(3), p2 = pp(2);
    const int d0 = orbital(3, 2, 2, 1, 0);  // spin-0 d orbital: slots 4, 2, 0, -2, -4
    struct Case {
        std::vector<Occ> shells;
        int mjjtot;
        std::vector<Det> dets;
    };
    // The first subshell runs fastest: for 2s 3s with 2M = 0, (-1, 1) comes before (1, -1). The
    // last case asks for 2M = 7, while two particles in j = 3/2 reach at most 3 + 1 = 4, so its
    // list is empty.
    const std::vector<Case> cases = {
        {{{s2, 1}}, 1, {{{s2, 1}}}},
        {{{p2, 2}}, 0, {{{p2, 1}, {p2, -1}}, {{p2, 3}, {p2, -3}}}},
        {{{s2, 1}, {s3, 1}}, 0, {{{s2, -1}, {s3, 1}}, {{s2, 1}, {s3, -1}}}},
        {{{p2, 2}}, 7, {}},
    };
    for (const Case& t : cases) {
        // 2J is 0 throughout, because the list compared here comes from the tabulation, which
        // precedes the selection of J.
        run(t.shells, 0, t.mjjtot);
        EXPECT_EQ(dets, t.dets) << t.mjjtot;
    }
    // Colexicographic order of the distributions: their 2M in eigjj_mjv.
    run({{p2, 2}}, 0, 0);
    // Slots 1 to 4 of j = 3/2 have 2m = 3, 1, -1, -3, so {1,2} gives 4 and both {2,3} and {1,4}
    // give 0.
    const int q2n4[] = {4, 2, 0, 0, -2, -4};  // {1,2} {1,3} {2,3} {1,4} {2,4} {3,4}
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(Mod_JEigen.eigjj_mjv(g), q2n4[g - 1]);
    run({{d0, 3}}, 0, 0);
    const int q3n5[] = {6, 4, 2, 0, 2, 0, -2, -2, -4, -6};  // {1,2,3} {1,2,4} {1,3,4} {2,3,4} {1,2,5} ...
    for (int g = 1; g <= 10; ++g) EXPECT_EQ(Mod_JEigen.eigjj_mjv(g), q3n5[g - 1]);
    // 2M = 0: {2,3,4} (2, 0, -2) comes before {1,3,5} (4, 0, -4)
    EXPECT_EQ(dets, (std::vector<Det>{{{d0, 2}, {d0, 0}, {d0, -2}}, {{d0, 4}, {d0, 0}, {d0, -4}}}));
}

TEST_F(JSquareTest, DistributionCountAndCapacityErrors) {
    const int p2 = pp(2);
    FArray<int, 1> indorb(1), noc(1), nposc(1);
    indorb(1) = p2;
    noc(1) = 2;
    nposc(1) = 0;  // the first distribution already exceeds it
    level(0, 0, 2);
    const int ndetmax = allocate_jmde(4);
    KRV_EXPECT_FATAL(TABSAM(Mod_JEigen.jmde, maxmj, ndetmax, 4, indorb, noc, nposc, 1, maxmj));
    EXPECT_TRUE(has_text("Error for the number of distributions"));
    reopen_listing();
    // 6 is the true number of distributions, so the first check passes and the capacity of one row
    // is what ends the run. 2M = 0 has the two determinants (1, -1) and (3, -3).
    nposc(1) = 6;
    KRV_EXPECT_FATAL(TABSAM(Mod_JEigen.jmde, maxmj, 1, 4, indorb, noc, nposc, 1, maxmj));  // two rows needed
    EXPECT_TRUE(has_text("Too many determinants"));
}

TEST_F(JSquareTest, TwoParticlesInJ32) {
    const int p2 = pp(2);
    const int nst = run({{p2, 2}}, 0, 0);
    ASSERT_EQ(nst, 1);
    EXPECT_TRUE(has_line(" jj Configuration #     1      (2p)2"));
    EXPECT_TRUE(has_line(" (     2 determinants)"));
    // Records: 2; the determinants as 16/16-bit pairs; the J = 0 vector only.
    const auto recs = raw_records(iret_path);
    // One count record, two determinants and one vector.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0], (std::vector<unsigned char>{2, 0, 0, 0}));
    const unsigned char o = static_cast<unsigned char>(p2);
    // Each pair is the orbital number followed by 2m as a signed 16-bit value, low byte first: ff
    // ff is -1, and fd ff in the next record is -3.
    EXPECT_EQ(recs[1], (std::vector<unsigned char>{o, 0, 1, 0, o, 0, 0xff, 0xff}));
    EXPECT_EQ(recs[2], (std::vector<unsigned char>{o, 0, 3, 0, o, 0, 0xfd, 0xff}));
    const auto v = vectors();
    ASSERT_EQ(v.size(), 1u);
    // An eigenvector is fixed only up to its sign, so the test checks the magnitude of one
    // component and then the opposite sign of the other.
    EXPECT_NEAR(std::abs(v[0][0]), std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(v[0][0], -v[0][1], 1e-14);  // (|1,-1| - |3,-3|)/sqrt 2 up to the overall sign
    EXPECT_NEAR(jsquare_expectation(dets, v[0]), 0.0, 1e-12);
    // The other eigenvalue is J = 2: asked for 2J = 4 the other vector is written.
    fio::rewind(io_units.iscr_ret);
    ASSERT_EQ(run({{p2, 2}}, 4, 0), 1);
    EXPECT_NEAR(jsquare_expectation(dets, vectors()[0]), 6.0, 1e-12);
}

TEST_F(JSquareTest, AcceptedVectorsHaveTheirJ) {
    // A value of -1 for ndet or nst means that the number isn't checked for that case.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> shells;  // (2j, q) of each open subshell
        int jjtot, mjjtot, ndet, nst;
    };
    // Three s electrons with 2M = 1 have 3 determinants: two states of J = 1/2 and one of J = 3/2,
    // hence nst = 2. Four particles of half-integer j can't couple to an odd 2J, so the last case
    // yields no vector.
    const std::vector<Case> cases = {
        {"1s 2s 3s", {{1, 1}, {1, 1}, {1, 1}}, 1, 1, 3, 2},
        {"(7/2)^4 J=2", {{7, 4}}, 4, 0, 8, 2},
        {"(7/2)^4 J=4", {{7, 4}}, 8, 0, 8, 2},
        {"(7/2)^4 J=0", {{7, 4}}, 0, 0, 8, 1},
        {"(9/2)^5 J=9/2", {{9, 5}}, 9, 9, -1, 3},
        {"(5/2)^3 (3/2)^1 J=2", {{5, 3}, {3, 1}}, 4, 2, -1, -1},
        {"wrong parity", {{7, 4}}, 3, 1, -1, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // Every case needs fresh orbitals and an empty scratch file. Tearing down before setting
        // up keeps the calls paired with those the test framework makes around the test body.
        TearDown();
        SetUp();
        std::vector<Occ> shells;
        int n = 1;
        for (const auto& [jj2, q] : t.shells) {
            // For 2j = 7 this gives kappa = -4 and l = 3. The first argument of orbital() just
            // numbers the subshells, so it may be smaller than l + 1.
            const int kappa = -(jj2 + 1) / 2;  // j = l + 1/2
            shells.push_back({orbital(n++, (jj2 - 1) / 2, kappa), q});
        }
        const int nst = run(shells, t.jjtot, t.mjjtot);
        if (t.ndet >= 0) {
            EXPECT_EQ(Mod_ConfigParam.ndet, t.ndet);
        }
        if (t.nst >= 0) {
            EXPECT_EQ(nst, t.nst);
        }
        const auto v = vectors();
        EXPECT_EQ(static_cast<int>(v.size()), nst);
        const double J = t.jjtot / 2.0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR(jsquare_expectation(dets, v[i]), J * (J + 1.0), 1e-12);
            // Vectors with the same J share one eigenvalue, so their orthogonality doesn't follow
            // from the eigenvalue equation and has to be tested.
            for (std::size_t k = 0; k < i; ++k) {  // orthonormal
                double dot = 0.0;
                for (std::size_t d = 0; d < dets.size(); ++d) dot += v[i][d] * v[k][d];
                EXPECT_NEAR(dot, 0.0, 1e-12);
            }
            // Components are either exactly 0.0 or larger in magnitude than kEigvecZero; no tiny
            // remainders may be left in the file.
            for (double x : v[i]) EXPECT_TRUE(x == 0.0 || std::abs(x) > kEigvecZero);
        }
        if (nst == 0) {
            // Without an accepted vector not even the count and determinant records are written.
            EXPECT_TRUE(raw_records(iret_path).empty());
        }
    }
}

TEST_F(JSquareTest, MatrixElements) {
    // 3/4 for one s particle; 0 for a full j = 1/2 pair; no element across three differences.
    const int s2 = s(2), p2 = pp(2);
    // det holds the packed particles one after another. The last argument of VJSQAM is the
    // particle number plus 2 in these calls, like the smallest H in run().
    FArray<int32_t, 1> det(6);
    PACKAM(det(1), s2, 1, 1);
    EXPECT_DOUBLE_EQ(VJSQAM(1, 0, det, 3), 0.75);
    PACKAM(det(2), s2, -1, 1);
    EXPECT_DOUBLE_EQ(VJSQAM(2, 0, det, 4), 0.0);
    PACKAM(det(1), p2, 3, 1), PACKAM(det(2), p2, 1, 1);
    // 2M = 3 + 1 = 4 is the largest projection of the pair, so this single determinant is already
    // a J = 2 state with J(J + 1) = 6.
    EXPECT_DOUBLE_EQ(VJSQAM(2, 0, det, 4), 6.0);  // the stretched J = 2 state
    // J^2 conserves the total projection and the subshell of each particle, so determinants that
    // differ in one particle aren't connected.
    EXPECT_EQ(VJSQAM(2, 1, det, 4), 0.0);
    EXPECT_EQ(VJSQAM(2, 3, det, 4), 0.0);
}

TEST_F(JSquareTest, NoDeterminantWarning) {
    const int p2 = pp(2);
    // One particle in j = 3/2 has 2m of at most 3, so 2M = 5 leaves no determinant. The call
    // returns 0 and prints the projection as 5/2.
    EXPECT_EQ(run({{p2, 1}}, 3, 5), 0);
    EXPECT_TRUE(has_line(" WARNING no determinant with   5/2 as projection of total angular momentum"));
    EXPECT_TRUE(raw_records(iret_path).empty());
}

}  // namespace
}  // namespace krv
