// Configuration state functions of a level (EIGSAM) and their LSJ labels (ELS2AM).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/configurations/lsj_labels.h"
#include "dets_fixture.h"

namespace krv {
namespace {

using testing::Det;
using testing::DetsTest;
using testing::jsquare_expectation;

// Builds a level from hand-placed jj configurations, runs EIGSAM on it and, unless told not to,
// ELS2AM, then checks what both left in the shared tables. Control goes level(), allocate_jmde(),
// EIGSAM, ELS2AM in that order, since each step works on the tables the one before it filled.
// Results are read back from Mod_JEigen, Mod_CfgList and Mod_ConfigParam, and from the listing.
// Instead of fixing coefficients, whose signs are arbitrary, most checks use physical properties:
// unit norm, the value of J^2, orthogonal LSJ columns and term labels.
class EigenstatesTest : public DetsTest {
protected:
    // EIGSAM and ELS2AM on the hand-built level (jmde as the main program sizes it).
    void build(int jjtot, int mjjtot, int npart, bool labels = true, int H = 0) {
        level(jjtot, mjjtot, npart);
        // H is 0 unless a test wants a size of its own. With two orbitals and three electrons the
        // default is max(2, 5) = 5; ImpossibleJAndTooManyElectrons passes 2 to get below the
        // electron count.
        if (H == 0) H = std::max(Mod_deforbit.norb, npart + 2);
        const int ndetmax = allocate_jmde(H);
        EIGSAM(ndetmax, H, 1);
        // Labels can be skipped when a test looks at the CSFs alone; hjjls and lablev must not be
        // read then.
        if (labels) ELS2AM(jjtot, H, npart);
    }
    // CSF i as determinants with every marker expanded, and its coefficients.
    static std::pair<std::vector<Det>, std::vector<double>> csf(int i) {
        // idetcf(1,i) and idetcf(3,i) are zero-based offsets into the determinants and the
        // coefficients, idetcf(2,i) is the number of determinants. A CSF with (0, 3, 3) owns
        // determinants 1 to 3 and coefficients 4 to 6, so two CSFs can share determinants without
        // sharing coefficients.
        const Mod_JEigen_t& je = Mod_JEigen;
        std::vector<Det> dets;
        std::vector<double> c;
        FArray<spin_orb_pair, 1> w(level_state.npart_lev + 2);
        for (int k = 1; k <= je.idetcf(2, i); ++k) {
            const int d = je.idetcf(1, i) + k;
            // PACBAM_ST appends behind n, so n must restart at 0 for each determinant or the
            // entries of the previous one would stay in front.
            int n = 0;
            // Determinant d owns the entries from iordet(d) + 1 to iordet(d + 1). With ilim = 1 no
            // closed-shell marker is left out, so the result has one entry per electron.
            for (int e = je.iordet(d) + 1; e <= je.iordet(d + 1); ++e) PACBAM_ST(w, je.defdet(e), n, 1);
            Det det;
            for (int e = 1; e <= n; ++e) det.emplace_back(w(e).iorb, w(e).m2);
            dets.push_back(det);
            c.push_back(je.cdet(je.idetcf(3, i) + k));
        }
        return {dets, c};
    }
    // Every CSF has <J^2> = J(J+1) and unit norm.
    void expect_csfs_have_j() {
        // jjtot holds 2J, so 3 means J = 3/2 and an expected <J^2> of 1.5 * 2.5 = 3.75. Testing
        // J^2 and not just Jz matters, because determinants with the right Jz may still mix
        // several J.
        const double J = level_state.jjtot / 2.0;
        for (int i = 1; i <= Mod_ConfigParam.nconf; ++i) {
            const auto [dets, c] = csf(i);
            double norm = 0.0;
            for (double x : c) norm += x * x;
            EXPECT_NEAR(norm, 1.0, 1e-12) << i;
            EXPECT_NEAR(jsquare_expectation(dets, c), J * (J + 1.0), 1e-12) << i;
        }
    }
    void expect_hjjls_orthogonal() {
        const int n = Mod_ConfigParam.nconf;
        // The row index r runs over CSFs and the columns a and b over LSJ states, so this tests
        // that the jj to LSJ transformation has orthonormal columns, also between different
        // groups.
        for (int a = 1; a <= n; ++a)
            for (int b = 1; b <= n; ++b) {
                double s = 0.0;
                for (int r = 1; r <= n; ++r) s += Mod_JEigen.hjjls(r, a) * Mod_JEigen.hjjls(r, b);
                EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-12) << a << " " << b;
            }
    }
    static std::string label(int i) { return Mod_JEigen.lablev(i); }
    // Labels are compared right-justified in 18 characters: "[3P0]#1" has 7, so 11 blanks go in
    // front. The argument must not be longer than 18, as the unsigned difference would wrap.
    static std::string rj(const std::string& s) { return std::string(18 - s.size(), ' ') + s; }
};

TEST_F(EigenstatesTest, CarbonTwoPSquaredJ0) {
    const int s1 = s(1), s2 = s(2), p1 = pm(2), p3 = pp(2);
    // The two numbers after the occupations are the type and the LS configuration. Both jj
    // configurations here come from LS configuration 1 but have different types, and each gives
    // one J = 0 state, so ELS2AM has a 2 by 2 problem to solve.
    configurations({{{{s1, 2}, {s2, 2}, {p1, 2}}, 1, 1}, {{{s1, 2}, {s2, 2}, {p3, 2}}, 2, 1}});
    build(0, 0, 6);
    EXPECT_TRUE(has_line(" Build eigenstates for J=  0     and Jz=  0"));
    EXPECT_TRUE(has_text(" jj Configuration # "));
    EXPECT_TRUE(has_line(" (     2 determinants)"));
    EXPECT_TRUE(has_text(" CPU Time for eigenstates of J^2 "));
    EXPECT_TRUE(has_line("  total number of determinants           3          11"));  // list-directed
    EXPECT_TRUE(has_text(" CPU Time for computing energy "));
    EXPECT_TRUE(has_line(" ********************* Going from pure jj to LSJ coupling *********************"));
    // The value is L(L+1) + S(S+1)/97 for L = S = 1: 2 + 2/97 = 2.0206186. States come in
    // decreasing order of it.
    EXPECT_TRUE(has_line(" Eigenvalue   1 =  2.0206186D+00  L=   1  S=   1    level  [3P0]#1"));
    bool second = false;
    // For 1S0 the exact eigenvalue is 0, so the printed digits are rounding noise; the test
    // matches the text on both sides of them.
    for (const auto& l : listing_lines())
        if (l.rfind(" Eigenvalue   2 =", 0) == 0 && l.find("L=   0  S=   0    level  [1S0]#1") != std::string::npos)
            second = true;
    EXPECT_TRUE(second);
    ASSERT_EQ(Mod_ConfigParam.nconf, 2);
    EXPECT_EQ(label(1), rj("[3P0]#1"));
    EXPECT_EQ(label(2), rj("[1S0]#1"));
    // CSF 1: one determinant of three markers; CSF 2: two determinants, markers then 2p pairs.
    EXPECT_EQ(Mod_JEigen.idetcf(2, 1), 1);
    // A negative orbital number is a marker for a full subshell and stands for all its 2m values.
    EXPECT_EQ(Mod_JEigen.defdet(1).iorb, -s1);
    EXPECT_EQ(Mod_JEigen.cdet(1), 1.0);
    EXPECT_EQ(Mod_JEigen.idetcf(1, 2), 1);
    EXPECT_EQ(Mod_JEigen.idetcf(2, 2), 2);
    // The entries add up as 3 markers for the first determinant, then twice 2 markers plus 2 open
    // 2p entries: 3 + 4 + 4 = 11.
    EXPECT_EQ(Mod_JEigen.iordet(4), 11);
    expect_csfs_have_j();
    expect_hjjls_orthogonal();
    // The LSJ eigenvalue of the 3P combination, from the matrix it diagonalised.
    EXPECT_FALSE(fio::is_open(io_units.iscr_ret));  // closed: no energy expression computed
}

TEST_F(EigenstatesTest, OneOpenPOrbitalJHalf) {
    const int s1 = s(1), p1 = pm(2);
    configurations({{{{s1, 2}, {p1, 1}}, 1, 1}});
    build(1, 1, 3);
    EXPECT_EQ(label(1), rj("[2P1/2]#1"));
    bool found = false;
    for (const auto& l : listing_lines())
        if (l.find("L=   1  S=   1/2  level  [2P1/2]#1") != std::string::npos) found = true;
    EXPECT_TRUE(found);
    // The eigenvalue itself: L^2 + S^2/97 of the determinant, 2 + (3/4)/97.
    FArray<spin_orb_pair, 1> d(7);
    int n = 0;
    // The first determinant starts at entry 1, so iordet(2) is its last entry. Expanding the 1s
    // marker gives three entries, one per electron. As this is the level's single determinant, the
    // diagonal element is already the eigenvalue.
    for (int e = 1; e <= Mod_JEigen.iordet(2); ++e) PACBAM_ST(d, Mod_JEigen.defdet(e), n, 1);
    EXPECT_NEAR(VLS2AM_ST(n, 0, d, kLsjSpinWeight), 2.0077319587628866, 1e-13);
    expect_csfs_have_j();
}

TEST_F(EigenstatesTest, TwoPCubedJThreeHalves) {
    const int p1 = pm(2), p3 = pp(2);
    configurations({{{{p1, 2}, {p3, 1}}, 1, 1}, {{{p1, 1}, {p3, 2}}, 2, 1}, {{{p3, 3}}, 3, 1}});
    // Each of the three jj configurations of 2p^3 has one J = 3/2 state, which gives three CSFs
    // for the three terms 2D, 2P and 4S.
    build(3, 3, 3);
    ASSERT_EQ(Mod_ConfigParam.nconf, 3);
    EXPECT_EQ(label(1), rj("[2D3/2]#1"));
    EXPECT_EQ(label(2), rj("[2P3/2]#1"));
    EXPECT_EQ(label(3), rj("[4S3/2]#1"));
    // Eigenvalues of L^2 + S^2/97 through hjjls: sum over CSFs of the LSJ column's components.
    const double expect[] = {6.0 + 3.0 / 388.0, 2.0 + 3.0 / 388.0, 15.0 / 388.0};
    // Rebuild the CSF matrix of L^2 + S^2/97 independently of ELS2AM's packing.
    const int nc = 3;
    std::vector<std::vector<double>> h(nc, std::vector<double>(nc, 0.0));
    FArray<spin_orb_pair, 1> da(7), db(7);
    for (int a = 1; a <= nc; ++a)
        for (int b = 1; b <= nc; ++b)
            for (int i = 1; i <= Mod_JEigen.idetcf(2, a); ++i)
                for (int j = 1; j <= Mod_JEigen.idetcf(2, b); ++j) {
                    const int dI = Mod_JEigen.idetcf(1, a) + i, dJ = Mod_JEigen.idetcf(1, b) + j;
                    // Both determinants are expanded again for every pair, because DET_COMP
                    // reorders db to line up with da and the next pair needs the original order.
                    int na = 0, nb = 0;
                    for (int e = Mod_JEigen.iordet(dI) + 1; e <= Mod_JEigen.iordet(dI + 1); ++e) PACBAM_ST(da, Mod_JEigen.defdet(e), na, 1);
                    for (int e = Mod_JEigen.iordet(dJ) + 1; e <= Mod_JEigen.iordet(dJ + 1); ++e) PACBAM_ST(db, Mod_JEigen.defdet(e), nb, 1);
                    int ndiff = 0, iphase = 0;
                    DET_COMP(da, db, na, 2, ndiff, iphase);
                    // Beyond two differences a two-electron operator has no matrix element.
                    // DET_COMP then returns early with ndiff = 3 and an unfinished phase, so the
                    // pair must be skipped.
                    if (ndiff <= 2)
                        h[a - 1][b - 1] += Mod_JEigen.cdet(Mod_JEigen.idetcf(3, a) + i) *
                                           Mod_JEigen.cdet(Mod_JEigen.idetcf(3, b) + j) * iphase *
                                           VLS2AM_ST(na, ndiff, db, kLsjSpinWeight);
                }
    for (int L = 1; L <= nc; ++L) {
        double x = 0.0;
        for (int a = 1; a <= nc; ++a)
            for (int b = 1; b <= nc; ++b) x += Mod_JEigen.hjjls(a, L) * h[a - 1][b - 1] * Mod_JEigen.hjjls(b, L);
        // x is the expectation value of the rebuilt matrix in LSJ column L. It equals the term's
        // eigenvalue if that column really is the state its label names.
        EXPECT_NEAR(x, expect[L - 1], 1e-12) << L;
    }
    expect_csfs_have_j();
    expect_hjjls_orthogonal();
}

TEST_F(EigenstatesTest, TypeSharedByTwoLsConfigurations) {
    const int s1 = s(1), p2 = pm(2), p3 = pm(3);
    configurations({{{{s1, 2}, {p2, 1}}, 1, 1}, {{{s1, 2}, {p3, 1}}, 1, 2}});
    // Here Jz is -1/2 while J is 1/2, so the single open electron must have 2m = -1, as checked
    // further down.
    build(1, -1, 3);
    ASSERT_EQ(Mod_ConfigParam.nconf, 2);
    EXPECT_EQ(label(1), rj("[2P1/2]#1"));
    // The number after # counts states with the same term through the whole level, so the second
    // group continues at 2.
    EXPECT_EQ(label(2), rj("[2P1/2]#2"));
    // The second configuration's determinant names 3p* where the first names 2p*.
    const Mod_JEigen_t& je = Mod_JEigen;
    // Each determinant has two entries, the 1s marker first and the open p electron second, hence
    // the offset of 2 from the start.
    EXPECT_EQ(je.defdet(je.iordet(1) + 2).iorb, p2);
    EXPECT_EQ(je.defdet(je.iordet(2) + 2).iorb, p3);
    EXPECT_EQ(je.defdet(je.iordet(2) + 2).m2, -1);
    EXPECT_EQ(je.defdet(je.iordet(2) + 1).iorb, -s1);
    expect_hjjls_orthogonal();
}

// 2p2 and 3p2 (J = 0) form two groups of the same type pattern: one diagonalisation, the second
// group takes the first group's vectors and its labels count on.
TEST_F(EigenstatesTest, SameTypeGroupIsDiagonalisedOnce) {
    ++Mod_TracErr.nout;
    Mod_TracErr.labout[static_cast<std::size_t>(Mod_TracErr.nout)] = fit_name("els2am");
    // Debug level 2 makes ELS2AM print a line for each matrix it diagonalises; the test counts
    // these lines below.
    Mod_TracErr.levout[static_cast<std::size_t>(Mod_TracErr.nout)] = 2;
    const int s1 = s(1), s2 = s(2), p1 = pm(2), p3 = pp(2), q1 = pm(3), q3 = pp(3);
    configurations({{{{s1, 2}, {s2, 2}, {p1, 2}}, 1, 1}, {{{s1, 2}, {s2, 2}, {p3, 2}}, 2, 1},
                    {{{s1, 2}, {s2, 2}, {q1, 2}}, 1, 2}, {{{s1, 2}, {s2, 2}, {q3, 2}}, 2, 2}});
    build(0, 0, 6);
    ASSERT_EQ(Mod_ConfigParam.nconf, 4);
    EXPECT_EQ(label(1), rj("[3P0]#1"));
    EXPECT_EQ(label(2), rj("[1S0]#1"));
    EXPECT_EQ(label(3), rj("[3P0]#2"));
    EXPECT_EQ(label(4), rj("[1S0]#2"));
    int ndiag = 0;
    // The whole line is compared, including the order 2, and each match adds 1. Two groups of two
    // CSFs must leave a single such line.
    for (const auto& l : listing_lines()) ndiag += l == " Debug sub. els2am for EGVQRM matrix is of order     2";
    EXPECT_EQ(ndiag, 1);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) EXPECT_EQ(Mod_JEigen.hjjls(r + 2, c + 2), Mod_JEigen.hjjls(r, c));
    expect_hjjls_orthogonal();
}

TEST_F(EigenstatesTest, ClosedShellNeon) {
    const int s1 = s(1), s2 = s(2), p1 = pm(2), p3 = pp(2);
    configurations({{{{s1, 2}, {s2, 2}, {p1, 2}, {p3, 4}}, 1, 1}});
    build(0, 0, 10);
    ASSERT_EQ(Mod_ConfigParam.nconf, 1);
    ASSERT_EQ(Mod_ConfigParam.ndet, 1);
    // All ten electrons sit in full subshells, 2 + 2 + 2 + 4, so four markers describe the
    // determinant and the CSF has the single coefficient 1.
    EXPECT_EQ(Mod_JEigen.iordet(2), 4);
    for (int e = 1; e <= 4; ++e) EXPECT_LT(Mod_JEigen.defdet(e).iorb, 0);
    EXPECT_EQ(Mod_JEigen.cdet(1), 1.0);
    EXPECT_EQ(label(1), rj("[1S0]#1"));
    EXPECT_EQ(Mod_CfgList.jj_conf(1).istate, 1);
}

TEST_F(EigenstatesTest, ThreeOpenSShellsTwoStates) {
    const int s1 = s(1), s2 = s(2), s3 = s(3);
    configurations({{{{s1, 1}, {s2, 1}, {s3, 1}}, 1, 1}});
    build(1, 1, 3, false);
    // Three spins of 1/2 couple to J = 1/2 in two ways. With Jz = 1/2 one of the three spins
    // points down, which gives three determinants.
    ASSERT_EQ(Mod_ConfigParam.nconf, 2);
    const Mod_JEigen_t& je = Mod_JEigen;
    EXPECT_EQ(Mod_CfgList.jj_conf(1).istate, 1);
    EXPECT_EQ(Mod_CfgList.jj_conf(2).istate, 2);
    EXPECT_EQ(je.idetcf(1, 1), 0);
    // Both states point at the same three determinants and differ in their coefficients, which
    // start at offsets 0 and 3. That is why six coefficients are stored.
    EXPECT_EQ(je.idetcf(1, 2), 0);
    EXPECT_EQ(je.idetcf(2, 1), 3);
    EXPECT_EQ(je.idetcf(2, 2), 3);
    EXPECT_EQ(je.idetcf(3, 2), 3);
    // The second state gets a configuration column of its own, so the occupations must have been
    // repeated there.
    EXPECT_EQ(Mod_CfgList.norcon(s2, 2), 1);
    EXPECT_EQ(Mod_ConfigParam.idim_cdet(1), 6);
    expect_csfs_have_j();
    double dot = 0.0;
    // Coefficients k and 3 + k belong to the same determinant, so the plain product sum is the
    // overlap of the two states.
    for (int k = 1; k <= 3; ++k) dot += je.cdet(k) * je.cdet(3 + k);
    EXPECT_NEAR(dot, 0.0, 1e-12);
}

TEST_F(EigenstatesTest, SecondConfigurationOfATypeGetsItsOrbitals) {
    const int s1 = s(1), s2 = s(2), s3 = s(3);
    configurations({{{{s1, 1}, {s2, 1}}, 1, 1}, {{{s1, 1}, {s3, 1}}, 1, 2}});
    build(0, 0, 2, false);
    const Mod_JEigen_t& je = Mod_JEigen;
    ASSERT_EQ(Mod_ConfigParam.ndet, 4);
    for (int k = 1; k <= 2; ++k) {
        // The coefficients are reused as they are; what changes for the second configuration is
        // the orbital in its determinants. Its entries start after the first four, so k = 1 and 2
        // read entries 5, 6 and 7, 8.
        EXPECT_EQ(je.cdet(2 + k), je.cdet(k));
        EXPECT_EQ(je.defdet(4 + 2 * k - 1).iorb, s1);
        EXPECT_EQ(je.defdet(4 + 2 * k).iorb, s3);
        EXPECT_EQ(je.defdet(4 + 2 * k).m2, je.defdet(2 * k).m2);
    }
    expect_csfs_have_j();
}

TEST_F(EigenstatesTest, ImpossibleJAndTooManyElectrons) {
    const int s1 = s(1), s2 = s(2), p1 = pm(2), p3 = pp(2);
    configurations({{{{s1, 2}, {s2, 2}, {p1, 2}}, 1, 1}, {{{s1, 2}, {s2, 2}, {p3, 2}}, 2, 1}});
    // Six electrons can couple to integer J alone, so 2J = 1 leaves no state in either
    // configuration.
    KRV_EXPECT_FATAL(build(1, 1, 6, false));
    EXPECT_TRUE(has_text("No configuration with requested total angular momentum"));
    // The fixture is restarted by hand since the first fatal stop leaves a half-built level.
    // Orbital numbers from before are void, so q1 and q3 are registered anew.
    TearDown();
    SetUp();
    const int q1 = pm(2), q3 = pp(2);
    configurations({{{{q1, 2}, {q3, 1}}, 1, 1}, {{{q1, 1}, {q3, 2}}, 2, 1}, {{{q3, 3}}, 3, 1}});
    // H = 2 is smaller than the three electrons of the level, where the default would have been 5.
    KRV_EXPECT_FATAL(build(3, 3, 3, false, 2));
    EXPECT_TRUE(has_text("Too many electrons"));
    EXPECT_TRUE(has_text("  nelc"));
}


TEST_F(EigenstatesTest, UnmatchedEigenvalueKeepsColumnsAligned) {
    // 2p+^2 J = 0 alone is no LS eigenstate (it mixes 3P0 and 1S0): "Not Found", counted; the
    // next group's state still gets its own column and label.
    const int s1 = s(1), s2 = s(2), p3 = pp(2), s3 = s(3);
    configurations({{{{s1, 2}, {s2, 2}, {p3, 2}}, 1, 1}, {{{s1, 2}, {s2, 2}, {s3, 2}}, 2, 2}});
    build(0, 0, 6);
    // The failed match is counted as an error but does not stop the run.
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_TRUE(has_text("Eigenvalue not associated to an expected value"));
    EXPECT_EQ(label(1), rj("NotFound"));  // the final form drops every blank
    EXPECT_EQ(label(2), rj("[1S0]#1"));
    // The sign of an eigenvector is free, so its absolute value is compared.
    EXPECT_NEAR(std::abs(Mod_JEigen.hjjls(1, 1)), 1.0, 1e-14);
    EXPECT_NEAR(Mod_JEigen.hjjls(2, 2), 1.0, 1e-14);
    EXPECT_EQ(Mod_JEigen.hjjls(1, 2), 0.0);
}

TEST_F(EigenstatesTest, DebugOutputOfTheDeterminantPhase) {
    for (const char* name : {"tabsam", "djsqam", "eigsam", "els2am"}) {
        ++Mod_TracErr.nout;
        Mod_TracErr.labout[static_cast<std::size_t>(Mod_TracErr.nout)] = fit_name(name);
        Mod_TracErr.levout[static_cast<std::size_t>(Mod_TracErr.nout)] = 3;
    }
    const int p1 = pm(2), p3 = pp(2);
    configurations({{{{p1, 2}, {p3, 1}}, 1, 1}, {{{p1, 1}, {p3, 2}}, 2, 1}, {{{p3, 3}}, 3, 1}});
    build(3, 3, 3);
    EXPECT_EQ(label(3), rj("[4S3/2]#1"));
    // Debug level 3 is checked by headings alone, so changes in the printed numbers do not break
    // this test.
    for (const char* line : {" Debug sub. tabsam indice,2mjc=", " Matrix of J**2 before diagonalization",
                             " J's eigenvalues", " Debug sub. eigsam itape,ndet,jt=",
                             " Matrix of L**2+S**2 before diagonalization", " Or by, with the notation [x]=sqrt(x)",
                             " Check that the matrix is unitary"})
        EXPECT_TRUE(has_text(line)) << line;
    // 2D3/2 of 2p^3 in units of [x] = sqrt(x): its jj weights over ndetLS = C(6,3) = 20.
    EXPECT_TRUE(has_text("/   "));
}


TEST_F(EigenstatesTest, ExpansionPrintOut) {
    // 1s2 2s 3s 4s, J = 1/2: two CSFs sharing three determinants, over a closed 1s.
    const int s1 = s(1), s2 = s(2), s3 = s(3), s4 = s(4);
    configurations({{{{s1, 2}, {s2, 1}, {s3, 1}, {s4, 1}}, 1, 1}});
    build(1, 1, 5, false);
    ASSERT_EQ(Mod_ConfigParam.nconf, 2);
    // The listing is restarted after the build so that it holds the output of PRT_CFGDET and
    // nothing else.
    reopen_listing();
    FArray<spin_orb_pair, 1> work(8);
    const Mod_JEigen_t& je = Mod_JEigen;
    PRT_CFGDET(2, je.idetcf, je.iordet, je.defdet, Mod_deforbit.laborb_jj, je.cdet, work);
    std::vector<std::string> got;
    for (const auto& l : listing_lines()) got.push_back(rtrim(l));
    // The expected lines take their numbers from cdet, so the test fixes layout and determinant
    // text, not the signs or values of the coefficients.
    auto es = [](double x) { return fmt::ES(x, 17, 8); };
    const std::vector<std::string> want = {
        "",
        " Wave function for configuration    1",
        fmt::X(10) + es(je.cdet(1)) + " * (2s)-1(3s)+1(4s)+1",
        fmt::X(10) + es(je.cdet(2)) + " * (2s)+1(3s)-1(4s)+1",
        fmt::X(10) + es(je.cdet(3)) + " * (2s)+1(3s)+1(4s)-1",
        " With closed shells      1s",
        "",
        " Wave function for configuration    2",
        " Same determinants as previous configuration with coefficients" + es(je.cdet(4)) + es(je.cdet(5)) +
            es(je.cdet(6)),
        " With closed shells      1s",
    };
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace krv
