// The configuration-mixing step: followed eigenvector, damping and sign, replacement of small
// coefficients, fixed coefficients, occupations, listings and the level summary; and the
// post-SCF full-Breit diagonalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_mixing.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_MathTRX/egvqrm.h"
#include "tests/energy_expression/matrix_fixture.h"

namespace krv {
namespace {

using test::FileEntry;
using test::LevelOrb;

// Eigen-solvers with chosen results (the same at every call, or a sequence of them).
std::vector<std::vector<double>> g_e, g_v;  // per call: eigenvalues, eigenvectors by columns
// Index of the next solver call. It selects the entry of g_e and g_v to hand out, and use() sets
// it back to 0.
std::size_t g_call = 0;
bool g_saw_nan = false;
void fake(double* a, double* e, int n, int lda, int& ierr, int) {
    // Once the list is used up, its last entry is given again: with one entry every call gets the
    // same answer. At least one entry is required, because size() - 1 wraps round on an empty
    // list.
    const std::size_t k = std::min(g_call++, g_e.size() - 1);
    for (int j = 0; j < n; ++j) {
        e[j] = g_e[k][static_cast<std::size_t>(j)];
        // As EGVQRM does, the fake overwrites the matrix with eigenvectors by columns. The matrix
        // has leading dimension lda, while the stored vectors are packed with n, so the two
        // strides must stay separate.
        for (int i = 0; i < n; ++i) a[i + j * lda] = g_v[k][static_cast<std::size_t>(i + j * n)];
    }
    ierr = 0;
}
// The first call returns chosen results, later calls the real ones (and look for NaN).
void fake_then_real(double* a, double* e, int n, int lda, int& ierr, int iasc) {
    // fake() advances g_call itself, so this branch is taken once after each use().
    if (g_call == 0) {
        fake(a, e, n, lda, ierr, iasc);
        return;
    }
    ++g_call;
    // The scan has to come before EGVQRM, which replaces the matrix by its eigenvectors. The flag
    // accumulates over calls until use() clears it.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) g_saw_nan = g_saw_nan || std::isnan(a[i + j * lda]);
    EGVQRM(a, e, n, lda, ierr, iasc);
}
// Sets the chosen results and installs the solver in one go. Resetting the call counter matters
// when a test calls this several times, as the new list would otherwise be entered in the middle.
void use(const std::vector<std::vector<double>>& e, const std::vector<std::vector<double>>& v,
         EigenSolverFn fn = &fake) {
    g_e = e;
    g_v = v;
    g_call = 0;
    g_saw_nan = false;
    set_hdidia_eigensolver(fn);
}

// Fixture for HDIKRV. setup() builds a named level, use() optionally replaces the eigen-solver,
// and step() runs one mixing step, whose results are then read from level_state, mixing_state,
// lev_store and the listing.
class MixingStep : public test::MatrixTest {
protected:
    void TearDown() override {
        // The solver hook is not part of the test object. Left in place, it would give the chosen
        // eigenpairs to later tests that expect a real diagonalisation.
        set_hdidia_eigensolver(nullptr);
        if (HasFailure()) std::cout << listing_text();
        MatrixTest::TearDown();
    }
    // icmul selects the treatment of the coefficients and is set after the level is built. The
    // tests use 0 for diagonalising, -1 for coefficients held fixed, 1 for input coefficients at
    // the first call, and 3 for replacement of small ones at the first call.
    void setup(const std::string& tag, int icmul = 0, const std::vector<int>& excl = {}) {
        fresh();
        matrix_level(test::matrix_level(tag), excl);
        scf_control.icmul = icmul;
    }
    void step(int istep, int nstep) { HDIKRV(thr_, fac_, 0, istep, nstep, 1); }
    double cw(int c) const { return level_state.cw(c); }
    // Every CSF holds the same number of particles, so with normalised coefficients this sum
    // equals that number. A deviation points to a wrong normalisation or to occupations left over
    // from older coefficients.
    double occupation_sum() const {
        double s = 0.0;
        for (int o = 1; o <= Mod_deforbit.norb; ++o) s += Mod_OrbStore.wfpq(o).occup;
        return s;
    }
    // LSJ labels: hjjls columns (state r in the CSF basis) and level labels.
    void lsj(const std::vector<std::vector<double>>& cols, const std::vector<std::string>& labels) {
        const int n = Mod_ConfigParam.nconf;
        KRVZOQ_ALOC("hjjls", true, n, n);
        KRVZOQ_ALOC("lablev", true, n);
        for (int r = 1; r <= n; ++r) {
            // The outer index of cols is the LSJ state and the inner one the CSF, the reverse of
            // the index order in hjjls(c, r).
            for (int c = 1; c <= n; ++c) Mod_JEigen.hjjls(c, r) = cols[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
            const std::string& l = labels[static_cast<std::size_t>(r - 1)];
            // Labels are right-justified in 18 characters. A longer label would make the unsigned
            // difference wrap round, so 18 is the limit here.
            Mod_JEigen.lablev(r) = std::string(18 - l.size(), ' ') + l;
        }
        run_options.lsj_wanted = true;
    }
    // Threshold and replacement value for small coefficients: with icmul 3 and no labels, a
    // coefficient of 0.0045, below 0.01, becomes 0.05 before normalisation.
    double thr_ = 0.01, fac_ = 0.05;
};

TEST_F(MixingStep, FollowedRootOfHelium1s2p) {
    // neigv 1 and 2 follow the lower and the upper root; -1 and -2 the root with the larger
    // weight on CSF 1 (the lower) and on CSF 2 (the upper).
    const int neigv[] = {1, 2, -1, -2};
    const int want[] = {1, 2, 1, 2};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(neigv[t]);
        setup("p12");
        Mod_ConfigParam.neigv = neigv[t];
        step(0, 1);
        EXPECT_EQ(lev_store.ieig(1), want[t]);
        // In this level root 1 is mostly CSF 1 and root 2 mostly CSF 2, so the number of the root
        // also names its dominant CSF.
        const int big = want[t];
        EXPECT_NEAR(cw(big) * cw(big), 2.0 / 3.0, 1e-6);
        // An eigenvector has an arbitrary sign; the first step is expected to return it with its
        // dominant coefficient positive.
        EXPECT_GT(cw(big), 0.0);
        EXPECT_NEAR(occupation_sum(), 2.0, 1e-14);
    }
}

TEST_F(MixingStep, SecondStepMixesWithTheWeightOfTheCompletedStep) {
    setup("p12");
    step(0, 3);
    // A previous set of coefficients away from the eigenvector, then step 1 with c1 = 0.4.
    level_state.cw(1) = 0.6;
    // The pair (0.6, -0.8) is normalised, and its dominant coefficient is negative. cw_lead has to
    // be set to match, as it carries the signed dominant coefficient of the previous step.
    level_state.cw(2) = -0.8;
    mixing_state.cw_lead = -0.8;
    // The new eigenvector enters with 0.4 and the previous coefficients with the remaining 0.6.
    scf_steps.step(1).cmix = 0.4;
    step(1, 3);
    const double v1 = Mod_JEigen.hh(1, 1), v2 = Mod_JEigen.hh(2, 1);
    // Without this turn the solver's arbitrary sign could make the two vectors partly cancel in
    // the mixture instead of damping the change.
    const double s = (0.6 * v1 - 0.8 * v2) < 0 ? -1.0 : 1.0;  // turned to the previous coefficients
    const double a = 0.4 * s * v1 + 0.6 * 0.6, b = 0.4 * s * v2 - 0.6 * 0.8;
    // A mixture of two different unit vectors is shorter than 1, hence the division by its length.
    EXPECT_NEAR(cw(1), a / std::hypot(a, b), 1e-14);
    EXPECT_NEAR(cw(2), b / std::hypot(a, b), 1e-14);
}

TEST_F(MixingStep, SignFollowsTheOverlapWhenDominanceMoves) {
    setup("p12");
    level_state.cw(1) = 0.8;
    level_state.cw(2) = -0.6;
    mixing_state.cw_lead = 0.8;  // CSF 1 dominated before; CSF 2 dominates now
    scf_steps.step(1).cmix = 0.4;
    // Both signs of the same eigenvector must give the same result. For +1 the overlap is 0.8 x
    // 0.28 - 0.6 x 0.96 = -0.352, so the vector is turned to (-0.28, -0.96). Mixing gives 0.4 x
    // (-0.28) + 0.6 x 0.8 = 0.368 and 0.4 x (-0.96) - 0.6 x 0.6 = -0.744; divided by the length
    // 0.8300 these are 0.4434 and -0.8963.
    for (double sign : {1.0, -1.0}) {
        // The previous step has overwritten the coefficients, so each pass has to start from the
        // same pair again.
        level_state.cw(1) = 0.8;
        level_state.cw(2) = -0.6;
        use({{-2.0, -1.0}}, {{sign * 0.28, sign * 0.96, -0.96, 0.28}});
        step(1, 3);
        EXPECT_NEAR(cw(1), 0.4433541873, 1e-10);
        EXPECT_NEAR(cw(2), -0.8963465092, 1e-10);
    }
}

TEST_F(MixingStep, ReplacementOfSmallCoefficients) {
    // Two orthonormal columns; the followed one has 0.0045 on CSF 2, which is below the threshold
    // thr_ = 0.01.
    const std::vector<double> v = {0.999989874949, 0.0045, -0.0045, 0.999989874949};
    struct Case {
        const char* what;
        bool labels;
        int cfread2;
        int replaced;
        double c1, c2;
    };
    const double n = std::hypot(0.999989874949, 0.0045);
    // Without labels 0.0045 is raised to fac_ = 0.05, and the vector is divided by sqrt(0.99998 +
    // 0.0025) = 1.00124, giving 0.99875 and 0.04994. In the LSJ case both coefficients count as
    // replaced, yet the expected values are those of the normalised eigenvector.
    const Case cases[] = {
        {"no labels", false, -1, 1, 0.9987523137, 0.0499381213},
        {"from a file run", false, 3, 0, 0.999989874949 / n, 0.0045 / n},
        {"LSJ group of both CSFs", true, -1, 2, 0.999989874949 / n, 0.0045 / n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup("p12", 3);
        // Must precede lsj(), which switches the option on again for the case with labels.
        run_options.lsj_wanted = false;
        if (c.labels) lsj({{0.8, 0.6}, {-0.6, 0.8}}, {"[1P1]#1", "[3P1]#1"});
        Mod_ScfState.cfread(2) = c.cfread2;
        use({{-2.0, -1.0}}, {v});
        step(0, 2);
        EXPECT_NEAR(cw(1), c.c1, 1e-10);
        EXPECT_NEAR(cw(2), c.c2, 1e-10);
        // The count is matched in a fixed-width field, so this way of building the text works for
        // one-digit counts only.
        EXPECT_TRUE(listing_has("  ***   Out of     2 configurations weights,     " + std::to_string(c.replaced) +
                                " have been replaced                 ***"))
            << listing_text();
        // The replacement request is used up by the first call; 0 means plain diagonalisation from
        // here on.
        EXPECT_EQ(scf_control.icmul, 0);
        // The next call diagonalises without replacement.
        new_listing();
        step(1, 2);
        EXPECT_FALSE(listing_has("have been replaced"));
        EXPECT_TRUE(listing_has(" Cycle No.   1          eigenvalues"));
    }
}

TEST_F(MixingStep, LsjGroupWithAZeroCoefficientIsNotReplaced) {
    setup("p12", 3);
    // The second state spreads over both CSFs, with 0.6 and 0.8, while the solver below gives CSF
    // 2 a coefficient of exactly 0.
    lsj({{1.0, 0.0}, {0.6, 0.8}}, {"[1P1]#1", "[3P1]#1"});
    use({{-2.0, -1.0}}, {{1.0, 0.0, 0.0, 1.0}});
    step(0, 2);
    // Exact comparison is intended: neither a replacement nor a renormalisation may disturb the
    // pair (1, 0).
    EXPECT_EQ(cw(1), 1.0);
    EXPECT_EQ(cw(2), 0.0);
    EXPECT_TRUE(listing_has(" hdikrv: no replacement for the LSJ group of configuration           2 , its smallest coefficient is 0"))
        << listing_text();
    EXPECT_TRUE(listing_has("     0 have been replaced"));
}

TEST_F(MixingStep, BlockDiagonalMatrixKeepsItsEntriesAndFiniteAccuracies) {
    // The first diagonalisation gives (1, 0): the R entry scaled by cw1 cw2 = 0 must come back.
    setup("p12");
    // Full weight for the new eigenvector, so that no part of the chosen (1, 0) remains in the
    // coefficients after step 1.
    scf_steps.step(1).cmix = 1.0;
    use({{-2.0, -1.0}}, {{1.0, 0.0, 0.0, 1.0}}, &fake_then_real);
    step(0, 1);
    // Entry 3 connects CSF 1 and CSF 2 and is scaled by cw(1) cw(2) = 1 x 0. The scaling cannot be
    // undone by division, since that would be 0/0; the unscaled value has to come from elsewhere.
    EXPECT_EQ(Mod_CofAng.cofcoul(3).coef, 0.0);  // scaled state
    step(1, 1);
    EXPECT_FALSE(g_saw_nan);
    EXPECT_NEAR(cw(1) * cw(1), 2.0 / 3.0, 1e-6);  // the real mixing came back
    // The coefficient of CSF 2 was 0 before this step, so a change taken relative to the old value
    // would divide by zero.
    EXPECT_TRUE(std::isfinite(mixing_state.acc_v));
    EXPECT_TRUE(std::isfinite(mixing_state.acc_c));
    EXPECT_TRUE(listing_has(" Following accuracies have been reached: Eigenvalue "));
    // And with the solver that keeps the block-diagonal answer the accuracies stay finite.
    setup("p12");
    use({{-2.0, -1.0}}, {{1.0, 0.0, 0.0, 1.0}});
    step(0, 1);
    step(1, 1);
    // Both calls return identical eigenpairs, so the change is exactly 0. CSF 2 is 0 before and
    // after, and a 0/0 there would give NaN and fail the comparison.
    EXPECT_EQ(mixing_state.acc_v, 0.0);
    EXPECT_EQ(mixing_state.acc_c, 0.0);
    EXPECT_TRUE(listing_has("Eigenvector            0.00E+00 [#     1]")) << listing_text();
}

TEST_F(MixingStep, FixedCoefficientsAndTheAverageLevel) {
    // icmul -1: no diagonalisation at any call, the lists scaled once.
    setup("p12", -1);
    level_state.cw(1) = 0.6;
    level_state.cw(2) = 0.8;
    // The unscaled coefficient is the reference for checking how often the scaling has been
    // applied.
    const double plain = Mod_CofAng.cofcoul_plain(3);
    step(0, 2);
    step(1, 2);
    step(2, 2);
    EXPECT_FALSE(listing_has(" Cycle No."));
    EXPECT_FALSE(listing_has("Following accuracies"));
    // The factor is 0.6 x 0.8 = 0.48. Had each of the three steps scaled the already scaled entry,
    // it would be 0.48^3 = 0.11.
    EXPECT_NEAR(Mod_CofAng.cofcoul(3).coef, plain * 0.48, 1e-15);
    EXPECT_EQ(cw(1), 0.6);
    // icmul 1: the input coefficients at the first call only.
    setup("p12", 1);
    level_state.cw(1) = 0.6;
    level_state.cw(2) = 0.8;
    step(0, 2);
    EXPECT_FALSE(listing_has(" Cycle No."));
    EXPECT_EQ(scf_control.icmul, 0);
    step(1, 2);
    EXPECT_TRUE(listing_has(" Cycle No.   1          eigenvalues"));
    // Extended average level: never diagonalised.
    setup("p12", -2);
    // With iener = 2 the given coefficients still determine the occupations: (0.36 + 0.64) x 2
    // electrons = 2.
    run_options.iener = 2;
    level_state.cw(1) = 0.6;
    level_state.cw(2) = 0.8;
    step(0, 1);
    EXPECT_FALSE(listing_has(" Cycle No."));
    EXPECT_NEAR(occupation_sum(), 2.0, 1e-15);
}

TEST_F(MixingStep, OneStepWithoutIterations) {
    // iscf < 0: one call with istep 0, nstep 1; T = 1 and no accuracy lines.
    setup("p12");
    scf_control.iscf = -1;
    step(0, 1);
    EXPECT_FALSE(listing_has("Following accuracies"));
    // Absolute values are compared because the step may turn the sign of cw, while the column of
    // hh can keep the sign from the solver.
    EXPECT_NEAR(std::fabs(cw(1)), std::fabs(Mod_JEigen.hh(1, 1)), 1e-15);
    EXPECT_TRUE(listing_has(" **** Eigenvector #     1 (towards which convergence occurs)"));
    EXPECT_TRUE(listing_has(" Total CPU Time for hdikrv "));
}

TEST_F(MixingStep, OccupationsSumToTheParticlesAfterEveryStep) {
    for (const test::MatrixLevel& l : test::matrix_levels()) {
        SCOPED_TRACE(l.tag);
        // A level with a single CSF has no off-diagonal entry, and diagonalising without one is a
        // fatal error, so its coefficient is held fixed at 1.
        const bool one = l.orbs[0].occ.size() == 1;
        setup(l.tag, one ? -1 : 0);
        if (one) level_state.cw(1) = 1.0;
        int npart = 0;
        // The first CSF is enough to count the particles, as all CSFs of a level have the same
        // number.
        for (const LevelOrb& o : l.orbs) npart += o.occ[0];
        // A weight below 1 makes step 1 mix old and new coefficients, so the sum is also checked
        // after damping.
        scf_steps.step(1).cmix = 0.5;
        for (int s = 0; s <= 2; ++s) {
            step(s, 2);
            EXPECT_NEAR(occupation_sum(), npart, 1e-13) << s;
        }
        if (one) {
            EXPECT_EQ(lev_store.ieig(1), 1);
            EXPECT_EQ(lev_store.lev_weight(1), 1.0);
        }
    }
}

TEST_F(MixingStep, ExcludedCsfHasNoCoefficientAndNoOccupation) {
    // He 1s2, 1s 2s, 2s2 with 1s 2s excluded, fixed coefficients and diagonalised.
    const test::MatrixLevel l{"x03", 2, {{"1s", 1, -1, {2, 1, 0}}, {"2s", 2, -1, {0, 1, 2}}},
                              {{'r', 0.5, 1, 3, 0, {1, 2, 1, 2}}}};
    for (int icmul : {-1, 0}) {
        SCOPED_TRACE(icmul);
        fresh();
        matrix_level(l, {2});
        scf_control.icmul = icmul;
        // CSFs 1 and 3 alone are normalised, 0.64 + 0.36 = 1, leaving nothing for the excluded CSF
        // 2.
        level_state.cw(1) = 0.8;
        level_state.cw(2) = 0.0;
        level_state.cw(3) = 0.6;
        step(0, 1);
        // Exactly 0 is required, since the excluded CSF must not pick up even a rounding residue
        // from the step.
        EXPECT_EQ(cw(2), 0.0);
        EXPECT_NEAR(cw(1) * cw(1) + cw(3) * cw(3), 1.0, 1e-15);
        EXPECT_NEAR(occupation_sum(), 2.0, 1e-15);
    }
}

TEST_F(MixingStep, DominantTerm) {
    struct Case {
        std::vector<std::string> labels;
        std::vector<double> v;
        std::string term;
        double weight;
    };
    // Weights of states with the same term are added, whatever their # number. In the first case
    // [3P2] has 0.36 + 0.25 = 0.61 and wins over [1D2], which has the largest single coefficient
    // but only 0.3844. The expected 0.61 is not divided by the squared length 0.9944 of the given
    // vector.
    const Case cases[] = {
        {{"[3P2]#1", "[3P2]#2", "[1D2]#1"}, {0.6, 0.5, 0.62}, "[3P2]", 0.61},
        {{"Not Found", "[3P2]#1", "[1D2]#1"}, {0.3, 0.9, 0.316}, "[3P2]", 0.81},
    };
    const test::MatrixLevel l{"x03", 2, {{"1s", 1, -1, {2, 1, 0}}, {"2s", 2, -1, {0, 1, 2}}},
                              {{'r', 0.5, 1, 3, 0, {1, 2, 1, 2}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        fresh();
        matrix_level(l);
        // With unit columns each LSJ state is one CSF, so the weight of a state is the square of
        // that CSF's coefficient.
        lsj({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, c.labels);
        std::vector<double> vecs(9, 0.0);
        for (int i = 0; i < 3; ++i) vecs[static_cast<std::size_t>(i)] = c.v[static_cast<std::size_t>(i)];
        // Indices 4 and 8 are the diagonal elements of columns 2 and 3. Only column 1, belonging
        // to the lowest eigenvalue, is followed here.
        vecs[4] = vecs[8] = 1.0;
        use({{-3.0, -2.0, -1.0}}, {vecs});
        step(0, 1);
        std::string want = c.term;
        want.resize(18, ' ');
        EXPECT_EQ(lev_store.lev_label(1), want);
        EXPECT_NEAR(lev_store.lev_weight(1), c.weight, 1e-14);
    }
}

TEST_F(MixingStep, SummaryStringOverflowIsReportedButNotCounted) {
    // 26 orbitals open in one CSF and empty in the other: the compact string needs 156 columns.
    std::vector<LevelOrb> orbs;
    for (int n = 1; n <= 26; ++n) orbs.push_back({std::to_string(n + 9) + "s", n + 9, -1, {1, 0}});
    // The 26 electrons in 1s give the second CSF the same particle number as the first, which has
    // one in each of the 26 orbitals.
    orbs.push_back({"1s", 1, -1, {0, 26}});
    fresh();
    level(orbs);
    energy_file({}, {}, {}, false);
    double thr = 0, fac = 0;
    INKWRV(thr, fac, 0, true);
    AVEKRV_ALOC(true);
    // Holding the coefficients fixed avoids the diagonalisation, for which this level has no
    // off-diagonal entries.
    scf_control.icmul = -1;
    // CSF 1 must have the larger weight, 0.64 against 0.36, because its 26 open orbitals make the
    // string too long.
    level_state.cw(1) = 0.8;
    level_state.cw(2) = 0.6;
    step(0, 1);
    EXPECT_TRUE(listing_has(" Not enough space to store configruration with maximum weight. Increase in Mod_LevLoop"));
    // The message is only a report: the error count stays 0, so that the following step can run.
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    // Each item such as (10s)1 takes six columns, so 120 columns hold 20 of the 26. The two bounds
    // accept a string cut anywhere from 101 to 120.
    EXPECT_GT(lev_store.cf_label_len(1), 100);
    EXPECT_LE(lev_store.cf_label_len(1), 120);
    EXPECT_EQ(lev_store.cf_label(1).substr(0, 8), "(10s)1(1");
    step(1, 1);  // the SCF goes on
    EXPECT_EQ(Mod_TracErr.nerr, 0);
}

TEST_F(MixingStep, Listings) {
    // Twelve CSFs of s electrons (2J = 0) with chosen eigenpairs.
    std::vector<LevelOrb> orbs = {{"1s", 1, -1, {}}, {"2s", 2, -1, {}}, {"3s", 3, -1, {}}, {"4s", 4, -1, {}},
                                  {"5s", 5, -1, {}}};
    int ncsf = 0;
    // Each pair a <= b places two electrons, with occupation 2 where a equals b. Five orbitals
    // allow 15 pairs, and the loops stop at 12.
    for (int a = 0; a < 5 && ncsf < 12; ++a)
        for (int b = a; b < 5 && ncsf < 12; ++b, ++ncsf)
            for (int o = 0; o < 5; ++o) orbs[static_cast<std::size_t>(o)].occ.push_back((o == a) + (o == b));
    const test::MatrixLevel l{"x12", 2, orbs, {{'r', 0.1, 1, 2, 0, {1, 1, 1, 2}}}};
    std::vector<double> e, v(144, 0.0);
    for (int k = 1; k <= 12; ++k) {
        e.push_back(-3.0 + 0.1 * k);
        // Element (k, k) of a 12 x 12 matrix stored by columns lies at (k - 1) x 13, so
        // eigenvector k is purely CSF k.
        v[static_cast<std::size_t>((k - 1) * 13)] = 1.0;
    }
    struct Case {
        int neigv, idebug;
        std::vector<int> values, vectors;
    };
    // The expected lists run downwards. Five eigenvectors are printed: 1 to 5 when root 1 or 3 is
    // followed, but 8 to 12, two on either side, for root 10.
    const Case cases[] = {
        {1, 1, {5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
        {3, 1, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
        {10, 1, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {12, 11, 10, 9, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neigv);
        fresh();
        matrix_level(l);
        Mod_ConfigParam.neigv = c.neigv;
        use({e}, {v});
        step(0, 1);
        std::vector<int> values, vectors;
        for (const std::string& line : listing_lines()) {
            // An eigenvalue is written as No., a five-column number and an equals sign, which puts
            // the sign at offset 8. Checking it leaves out eigenvector components, which also
            // start with No.
            for (std::size_t at = line.find("No."); at != std::string::npos; at = line.find("No.", at + 1))
                if (line.size() > at + 8 && line[at + 8] == '=') values.push_back(std::stoi(line.substr(at + 3, 5)));
            // The prefix is 20 characters long, so the number of the eigenvector starts at column
            // 20.
            if (line.rfind(" **** Eigenvector # ", 0) == 0) vectors.push_back(std::stoi(line.substr(20, 5)));
        }
        // Only the leading entries are compared, so further eigenvalue lines in the listing do not
        // matter. The minimum keeps resize() from filling a short list with zeros.
        values.resize(std::min(values.size(), c.values.size()));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(vectors, c.vectors);
    }
}

TEST_F(MixingStep, ComponentGroupsAndConfigurationWeights) {
    // Seven CSFs: the components come in groups of five and two; a type of 0.9 % is not listed,
    // one of 1.0 % is, and the core 1s is never shown.
    std::vector<LevelOrb> orbs = {{"1s", 1, -1, {2, 2, 2, 2, 2, 2, 2}}, {"2s", 2, -1, {2, 1, 1, 1, 0, 0, 0}},
                                  {"3s", 3, -1, {0, 1, 0, 0, 2, 1, 0}}, {"4s", 4, -1, {0, 0, 1, 0, 0, 1, 1}},
                                  {"5s", 5, -1, {0, 0, 0, 1, 0, 0, 1}}};
    const test::MatrixLevel l{"x07", 3, orbs, {{'r', 0.1, 1, 2, 0, {2, 2, 2, 3}}}};
    fresh();
    matrix_level(l);
    scf_control.icmul = -1;
    // The seven weights add up to 1: 0.961 + 0.009 + 0.01 + 0.01 + 0.004 + 0.003 + 0.003.
    const double w[7] = {std::sqrt(0.961), std::sqrt(0.009), std::sqrt(0.01), std::sqrt(0.01), std::sqrt(0.004),
                         std::sqrt(0.003), std::sqrt(0.003)};
    for (int c = 1; c <= 7; ++c) level_state.cw(c) = w[c - 1];
    step(0, 1);
    auto type_line = [](const std::string& cfg, const std::string& pc) { return " " + pad(cfg, 70) + pc + " %"; };
    expect_lines_in_order({" List of jj configurations with a weight >= 1%", type_line("(2s)2", "   96.1"),
                           type_line("(2s)1 (4s)1", "    1.0"), type_line("(2s)1 (5s)1", "    1.0")});
    EXPECT_FALSE(listing_has("(2s)1 (3s)1")) << listing_text();
    EXPECT_FALSE(listing_has("(1s)"));
    EXPECT_EQ(lev_store.cf_label(1).substr(0, 6), "(2s)2 ");
    // The length counts the five characters of (2s)2 without the blanks that fill the stored
    // label.
    EXPECT_EQ(lev_store.cf_label_len(1), 5);
    // Seven components of a printed eigenvector: lines of five and of two.
    fresh();
    matrix_level(l);
    std::vector<double> e, v(49, 0.0);
    for (int k = 1; k <= 7; ++k) {
        e.push_back(-3.0 + 0.1 * k);
        // Diagonal elements of a 7 x 7 matrix stored by columns are 8 apart.
        v[static_cast<std::size_t>((k - 1) * 8)] = 1.0;
    }
    use({e}, {v});
    step(0, 1);
    int count5 = 0, count2 = 0;
    for (const std::string& line : listing_lines()) {
        // Blanks after the number, in place of an equals sign, tell a line of components from a
        // line of eigenvalues.
        if (line.find("No.    1     ") != std::string::npos && line.find("No.    5") != std::string::npos) ++count5;
        // Requiring No. 5 to be absent shows that the last two components stand on a line of their
        // own.
        if (line.find("No.    6") != std::string::npos && line.find("No.    7") != std::string::npos &&
            line.find("No.    5") == std::string::npos && line.find('=') == std::string::npos)
            ++count2;
    }
    EXPECT_GT(count5, 0);
    EXPECT_GT(count2, 0);
}

TEST_F(MixingStep, DiagonalisationNeedsOffDiagonalEntries) {
    test::MatrixLevel l = test::matrix_level("p12");
    l.coul.clear();
    fresh();
    matrix_level(l);
    KRV_EXPECT_FATAL(step(0, 1));
    EXPECT_TRUE(listing_has("Diagonalization without non-diagonal Coulomb elements."));
    setup("p12");
    // The Coulomb entries are present this time, but including the magnetic interaction in the SCF
    // needs magnetic off-diagonal entries as well, and this level has none.
    run_options.lmag_scf = true;
    KRV_EXPECT_FATAL(step(0, 1));
    EXPECT_TRUE(listing_has("Diagonalization for mag in SCF but without non-diagonal elements."));
}

// ---- full-Breit diagonalisation ------------------------------------------------------------

class FullBreit : public MixingStep {
protected:
    // HDIPCI works on the state a finished SCF step leaves behind: coefficients, scaled lists and
    // level summary. The listing is renewed afterwards, so the tests see only what HDIPCI writes.
    void setup_breit(const std::string& tag, bool keep) {
        setup(tag);
        run_options.nbreit = 1;
        run_options.lkeep_scfw = keep;
        step(0, 1);
        new_listing();
    }
};

TEST_F(FullBreit, KeepingTheScfCoefficients) {
    setup_breit("p12", true);
    const double c1 = cw(1), c2 = cw(2), r = Mod_CofAng.cofcoul(3).coef;
    HDIPCI();
    EXPECT_EQ(cw(1), c1);
    EXPECT_EQ(cw(2), c2);
    // The lists must end up scaled by the SCF coefficients again. A tolerance is used here because
    // scaling anew can change the last digit.
    EXPECT_NEAR(Mod_CofAng.cofcoul(3).coef, r, 1e-15);
    expect_lines_in_order({"          Diagonalization with full Breit after SCF",
                           "          * Just for information since configuration weights from SCF are kept *",
                           " Configuration coefficients (jj states)", " While those from SCF are"});
    EXPECT_TRUE(listing_has(" CPU Time for hdipci "));
}

TEST_F(FullBreit, ReplacingTheScfCoefficients) {
    setup_breit("p12", false);
    const double c1 = cw(1);
    HDIPCI();
    EXPECT_TRUE(listing_has(" * Configuration weights from this diagonalization will replace those from SCF *"));
    // A positive product means equal signs, without assuming which sign the SCF step chose.
    EXPECT_GT(cw(1) * c1, 0.0);  // the first CSF keeps its sign
    EXPECT_NEAR(std::hypot(cw(1), cw(2)), 1.0, 1e-14);
    EXPECT_NEAR(occupation_sum(), 2.0, 1e-14);
    // The lists are scaled by the coefficients now held.
    EXPECT_NEAR(Mod_CofAng.cofcoul(3).coef, Mod_CofAng.cofcoul_plain(3) * cw(1) * cw(2), 1e-15);
}

TEST_F(FullBreit, SignOfTheFirstCsf) {
    setup_breit("p12", false);
    // Turning both coefficients describes the same state, so only the sign convention is tested.
    level_state.cw(1) = -level_state.cw(1);  // the SCF had CSF 1 negative
    level_state.cw(2) = -level_state.cw(2);
    // The lists must be scaled by the coefficients in use whenever these are changed by hand.
    SCF_LISTS_SCALE();
    HDIPCI();
    EXPECT_LT(cw(1), 0.0);
}

TEST_F(FullBreit, OneCsfAndTheAverageLevel) {
    setup("hes", -1);
    level_state.cw(1) = -1.0;
    run_options.nbreit = 1;
    run_options.lkeep_scfw = false;
    step(0, 1);
    HDIPCI();
    // Kept exactly, including the negative sign: with one CSF there is nothing to mix, even though
    // replacing the coefficients is allowed.
    EXPECT_EQ(cw(1), -1.0);
    EXPECT_EQ(Mod_TracErr.nerr, 0);
    EXPECT_FALSE(listing_has(" Configuration coefficients (jj states)"));
    // Extended average level: not a line.
    new_listing();
    run_options.iener = 2;
    HDIPCI();
    EXPECT_TRUE(listing_lines().empty());
}

TEST_F(FullBreit, WithoutOffDiagonalElements) {
    test::MatrixLevel l = test::matrix_level("p12");
    l.coul.clear();
    fresh();
    matrix_level(l);
    // HDIPCI is called without a preceding step, because HDIKRV would already stop on the missing
    // entries with its own message.
    KRV_EXPECT_FATAL(HDIPCI());
    EXPECT_TRUE(listing_has("Diagonalization without non-diagonal elements.."));
}

TEST_F(FullBreit, EigenvectorWindows) {
    std::vector<LevelOrb> orbs = {{"1s", 1, -1, {}}, {"2s", 2, -1, {}}, {"3s", 3, -1, {}}, {"4s", 4, -1, {}},
                                  {"5s", 5, -1, {}}};
    int ncsf = 0;
    for (int a = 0; a < 5 && ncsf < 12; ++a)
        for (int b = a; b < 5 && ncsf < 12; ++b, ++ncsf)
            for (int o = 0; o < 5; ++o) orbs[static_cast<std::size_t>(o)].occ.push_back((o == a) + (o == b));
    const test::MatrixLevel l{"x12", 2, orbs, {{'r', 0.1, 1, 2, 0, {1, 1, 1, 2}}}};
    std::vector<double> e, v(144, 0.0);
    for (int k = 1; k <= 12; ++k) {
        e.push_back(-3.0 + 0.1 * k);
        v[static_cast<std::size_t>((k - 1) * 13)] = 1.0;
    }
    for (int neigv : {1, 10}) {
        SCOPED_TRACE(neigv);
        fresh();
        matrix_level(l);
        // No SCF step runs in this test, so a normalised set of coefficients has to be supplied by
        // hand.
        level_state.cw(1) = 1.0;
        Mod_ConfigParam.neigv = neigv;
        // Requests output level 1 for hdipci by name, using slot 1 of the tables; the printed
        // eigenvectors are what the test reads.
        Mod_TracErr.nout = 1;
        Mod_TracErr.labout[1] = fit_name("hdipci");
        Mod_TracErr.levout[1] = 1;
        use({e}, {v});
        HDIPCI();
        std::vector<int> vectors;
        for (const std::string& line : listing_lines())
            if (line.rfind(" **** Eigenvector # ", 0) == 0) vectors.push_back(std::stoi(line.substr(20, 5)));
        // The same window of five as in the mixing step: the lowest five for root 1, and 8 to 12
        // around root 10.
        EXPECT_EQ(vectors, neigv == 1 ? (std::vector<int>{5, 4, 3, 2, 1}) : (std::vector<int>{12, 11, 10, 9, 8}));
    }
}

}  // namespace
}  // namespace krv
