// Whole runs of small decks whose SCF stage, in place of the iterations, builds the Hamiltonian
// matrix with orbitals of the bare nucleus and takes one mixing step: the lists of formatted and unformatted files agree, the given and
// statistical mixing coefficients and their read-back on later passes, the matrix in the
// non-relativistic limit, and the occupations after the mixing step.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_files.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/scf/drizoq.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "tests/support/deck_runner.h"

namespace krv {
namespace {

using test::JobDir;

// What one pass of a level left.
struct Pass {
    // cw is copied before any matrix is built, so it shows what the input stage left. CSF 1 is
    // cw[0]; eig stays empty in a run without the matrix.
    std::vector<double> cw, eig, occup_after;
    cofang_counts_t counts;
    std::vector<cofcoul_rec> coul;
    std::vector<cofbreit_rec> mag;
    std::vector<cofcoul_rec> ret;
    std::vector<int> flags;
    double thr = 0.0, fac = 0.0;
    double occ_sum = 0.0;
    int npart = 0;
};
std::map<std::string, std::vector<Pass>> g_runs;  // by case tag, one entry per pass
bool g_matrix = false;                             // build the matrix and take a mixing step

std::string case_tag() { return run_files.case_tag; }

// Fills the orbital store with solutions for the nuclear potential alone, with no electron
// screening, so that matrix elements can be compared with closed hydrogenic formulas. The level
// must already be set up, since the loop takes n and kappa from its orbitals, and the store must
// be filled before HDIDIA builds the matrix.
void bare_orbitals() {
    const double alpha = solver_state.alpha, z = nucleus_param.znuc;
    NUCPOT_BLD(z);
    solver_state.zsolv = z;
    solver_state.tol_e = 1e-12;
    solver_state.max_eadj = 40;
    // The potential takes the factor alpha both on the mesh and in the origin series below;
    // scaling only one would make the two disagree near the nucleus.
    for (int t = 1; t <= grid_param.npts; ++t) Mod_RadMesh.v(t) = alpha * Mod_RadMesh.vnuc(t);
    for (int k = 1; k <= nser; ++k) origin_series.ser_v(k) = alpha * nucleus_param.ser_vnuc(k);
    for (int i = 1; i <= Mod_deforbit.norb; ++i) {
        const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
        // The power with which a Dirac orbital starts at a point nucleus; the root is real only
        // while alpha Z stays below |kappa|.
        const double gam = std::sqrt(q.kappa * q.kappa - (alpha * z) * (alpha * z));
        // The hydrogenic energy -Z^2/(2 n^2) is what the solver is given: for Z = 2 it is -2 for
        // 1s and -0.5 for n = 2.
        double en = -z * z / (2.0 * q.n * q.n);
        int np = 0;
        SDI1BH(q.n, q.kappa, q.dif, en, gam, np);
        STWRDF(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, np, np, i, i);
        Mod_OrbStore.wfpq(i).gam = gam;
        Mod_OrbStore.wfpq(i).en = en;
    }
}

// The replacement rule the SCF stage read: the SCF-input file's last record, when it is the
// record of two reals that the energy-expression reader writes.
void replacement_rule(double& thr, double& fac) {
    const int u = io_units.iscr_scfin;
    fio::rewind(u);
    // Reads on to the end of the file, so a later rule replaces an earlier one. Two reals of 8
    // bytes make 16; a coefficient pair, an integer and a real, has 12 and is passed over. With no
    // such record thr and fac keep the caller's values.
    for (;;) {
        fio::RecordReader r(u);
        if (r.read() != 0) break;
        if (r.size() == 16) {
            thr = r.r8();
            fac = r.r8();
        }
    }
}

// Runs in place of the SCF iterations: the SCF stage has read the energy expression.
void hook(int ilev) {
    // Everything is copied into p by value, because the checks run only after the whole program
    // has returned, when the shared modules no longer hold this pass.
    Pass p;
    const int nconf = Mod_ConfigParam.nconf;
    for (int c = 1; c <= nconf; ++c) p.cw.push_back(level_state.cw(c));
    p.counts = cofang_counts;
    for (int e = 1; e <= cofang_counts.nbint; ++e) p.coul.push_back(Mod_CofAng.cofcoul(e));
    for (int e = 1; e <= cofang_counts.nbmag_st; ++e) p.mag.push_back(Mod_CofAng.cofbreit(e));
    for (int e = 1; e <= cofang_counts.nb_cofret; ++e) p.ret.push_back(Mod_CofAng.cofret(e));
    for (int i = 1; i <= Mod_deforbit.norb; ++i) p.flags.push_back(Mod_ScfState.iorb_flag(i));
    p.npart = level_state.npart_lev;
    if (scf_control.icmul >= 3) replacement_rule(p.thr, p.fac);
    if (g_matrix) {
        bare_orbitals();
        Mod_JEigen.hh.fill(0.0);
        int isel = 0;
        HDIDIA(false, 0, 1.0, 1.0, false, false, isel);
        for (int c = 1; c <= nconf; ++c) p.eig.push_back(Mod_JEigen.eig(c));
        // The mixing step as the SCF iteration takes it first.
        HDIKRV(p.thr, p.fac, 0, 0, 1, ilev);
        for (int o = 1; o <= Mod_deforbit.norb; ++o) p.occ_sum += Mod_OrbStore.wfpq(o).occup;
    }
    g_runs[case_tag()].push_back(p);
}

struct Case {
    std::string tag, title, light, nucleus;
    int z, n;
    std::vector<std::string> cfgs;
    std::string jrec;
    std::vector<std::string> scf;
    bool breit_full = false;
    std::string exotic = "n";
};

// The answers of the SCF part, in deck order. The second, here "0 :", is the one deck_m varies to
// choose how the coefficients are found. The closing ":" has to stay last, so extra answers go in
// before it.
std::vector<std::string> standard_scf() { return {"1", "0 :", "-1 1 0 0 :", "0", "n", "n", "n", "n", ":"}; }

// Writes each case as a star line with tag and title, the structure answers, "end", the 2J record
// and the SCF answers, and closes the deck with "**". The answers carry no names, so their order
// alone gives them meaning; files is the answer that selects formatted or unformatted lists.
std::string deck(const std::vector<Case>& cases, const std::string& files) {
    std::string s;
    for (const Case& c : cases) {
        s += "*" + c.tag + " " + c.title + "\n";
        std::vector<std::string> r = {":", c.light, std::to_string(c.z), "krv", files};
        if (c.breit_full) {
            r.push_back("ful");
            r.push_back("n n");
        } else {
            r.push_back("neg");
        }
        for (const std::string& x : {std::string("n"), std::string("ener"), std::string("n n :"), std::string("n"), c.exotic,
                                     c.nucleus, std::to_string(c.n), std::string("given")})
            r.push_back(x);
        for (const std::string& x : c.cfgs) r.push_back(x);
        for (const std::string& x : r) s += "    " + x + "\n";
        s += "end\n    " + c.jrec + "\n    n\n";
        for (const std::string& x : c.scf) s += "    " + x + "\n";
    }
    return s + "**\n";
}

// pbf has the same input as p12 but for the full Breit option, so a difference in their magnetic
// counts comes from that option. h02 is the one case with two configurations, and its list ends
// with a one-electron entry between 1s and 2s.
std::vector<Case> deck_h() {
    const std::string l = "y 1000", nu = "y 500 0 :";
    const auto S = standard_scf();
    std::vector<Case> c = {
        {"s00", "He 1s 2s  2J=0", l, nu, 2, 2, {"1s(1) 2s(1) :"}, "0 :", S},
        {"s20", "He 1s 2s  2J=2 2M=0", l, nu, 2, 2, {"1s(1) 2s(1) :"}, "2 0 :", S},
        {"p12", "He 1s 2p  2J=2", l, nu, 2, 2, {"1s(1) 2p(1) :"}, "2 :", S},
        {"pbf", "He 1s 2p  2J=2  Breit option ful", l, nu, 2, 2, {"1s(1) 2p(1) :"}, "2 :", S, true},
        {"h02", "He 1s2 and 1s 2s  2J=0", l, nu, 2, 2, {"1s(2) :", "1s(1) 2s(1) :"}, "0 :", S},
        {"c20", "C 1s2 2s2 2p2  2J=0", l, nu, 6, 6, {"1s(2) 2s(2) 2p(2) :"}, "0 :", S},
        {"c24", "C 1s2 2s2 2p2  2J=4", l, nu, 6, 6, {"1s(2) 2s(2) 2p(2) :"}, "4 :", S},
        {"hes", "He 1s2  2J=0", l, nu, 2, 2, {"1s(2) :"}, "0 :", S},
    };
    return c;
}

int run(const std::string& driver, const std::string& base, const std::string& text, bool matrix,
        std::string* listing = nullptr) {
    JobDir job;
    test::write_job(job, driver, base, text);
    // Old passes are dropped, since at(0) would otherwise go on finding the first run. A caller
    // that compares two runs has to copy g_runs in between.
    g_runs.clear();
    g_matrix = matrix;
    set_scf_iteration(&hook);
    const int status = job.run_here([] { return KRVZOQ(); });
    set_scf_iteration(nullptr);
    if (listing) *listing = job.read(base + ".f06");
    return status;
}

std::vector<int> orbs(const cofcoul_rec& e) { return {e.o1, e.o2, e.o3, e.o4}; }

TEST(ScfDecks, FormattedAndUnformattedListsOfDeckH) {
    std::string f06;
    ASSERT_EQ(run("    : eh 3600\n", "eh", deck(deck_h(), "y y n y"), false, &f06), 0) << f06;
    const auto formatted = g_runs;
    ASSERT_EQ(run("    : hu 3600\n", "hu", deck(deck_h(), "y y y y"), false, &f06), 0) << f06;
    ASSERT_EQ(formatted.size(), 8u);
    for (const auto& [tag, passes] : formatted) {
        SCOPED_TRACE(tag);
        const Pass& a = passes.at(0);
        const Pass& b = g_runs.at(tag).at(0);
        EXPECT_EQ(a.counts.nbint, b.counts.nbint);
        EXPECT_EQ(a.counts.nb_fkgk, b.counts.nb_fkgk);
        EXPECT_EQ(a.counts.nbmag_st, b.counts.nbmag_st);
        EXPECT_EQ(a.counts.nb_cofret, b.counts.nb_cofret);
        ASSERT_EQ(a.coul.size(), b.coul.size());
        for (std::size_t e = 0; e < a.coul.size(); ++e) {
            EXPECT_EQ(orbs(a.coul[e]), orbs(b.coul[e]));
            EXPECT_EQ(a.coul[e].k, b.coul[e].k);
            EXPECT_EQ(a.coul[e].icsf, b.coul[e].icsf);
            EXPECT_EQ(a.coul[e].jcsf, b.coul[e].jcsf);
            // The bound is relative, since the formatted file keeps a limited number of digits; a
            // coefficient of 0 has to agree exactly.
            EXPECT_NEAR(a.coul[e].coef, b.coul[e].coef, 1e-10 * std::fabs(b.coul[e].coef));
        }
        ASSERT_EQ(a.mag.size(), b.mag.size());
        for (std::size_t e = 0; e < a.mag.size(); ++e) {
            EXPECT_NEAR(a.mag[e].coef1, b.mag[e].coef1, 1e-10 * std::fabs(b.mag[e].coef1));
            EXPECT_NEAR(a.mag[e].coef2, b.mag[e].coef2, 1e-10 * std::fabs(b.mag[e].coef2) + 1e-300);
        }
        EXPECT_EQ(a.flags, b.flags);
    }
    // p12: two G entries and one R entry of the orbitals 1s, 2p*, 2p.
    const Pass& p = g_runs.at("p12").at(0);
    // The counts build on each other: 0 F plus 2 G give nb_fkgk = 2, the one R entry makes
    // nb_twoel = 3, and with no one-electron entry nbint stays at 3.
    EXPECT_EQ(p.counts.nb_fk, 0);
    EXPECT_EQ(p.counts.nb_fkgk, 2);
    EXPECT_EQ(p.counts.nb_rk, 1);
    EXPECT_EQ(p.counts.nb_twoel, 3);
    EXPECT_EQ(p.counts.nb_cofoei, 0);
    EXPECT_EQ(p.counts.nbint, 3);
    EXPECT_EQ(orbs(p.coul[0]), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(orbs(p.coul[1]), (std::vector<int>{1, 3, 0, 0}));
    EXPECT_EQ(orbs(p.coul[2]), (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(p.coul[2].icsf, 1);
    EXPECT_EQ(p.coul[2].jcsf, 2);
    // All three orbitals take part in the R entry and carry 2. In c24 below the R entry joins only
    // orbitals 3 and 4, so 1s and 2s show -1.
    EXPECT_EQ(p.flags, (std::vector<int>{2, 2, 2}));
    const Pass& c24 = g_runs.at("c24").at(0);
    EXPECT_EQ(orbs(c24.coul.back()), (std::vector<int>{3, 4, 4, 4}));
    EXPECT_EQ(c24.flags, (std::vector<int>{-1, -1, 2, 2}));
    const Pass& h02 = g_runs.at("h02").at(0);
    EXPECT_EQ(orbs(h02.coul.back()), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(h02.coul.back().k, 0);
    // The full Breit option reads the Breit blocks and says so.
    EXPECT_GT(g_runs.at("pbf").at(0).counts.nbmag_st, 0);
    EXPECT_EQ(g_runs.at("p12").at(0).counts.nbmag_st, 0);
    EXPECT_NE(f06.find(" CPU Time for reading/decoding Magnetic Integrals from file was "), std::string::npos);
}

TEST(ScfDecks, MatrixAndMixingStepOfDeckH) {
    std::string f06;
    ASSERT_EQ(run("    : eh 3600\n", "eh", deck(deck_h(), "y y n y"), true, &f06), 0) << f06;
    auto e = [&](const std::string& tag, int i) { return g_runs.at(tag).at(0).eig.at(static_cast<std::size_t>(i - 1)); };
    const double z2 = 2.0, z6 = 6.0;
    // Slater integrals of hydrogenic orbitals grow in proportion to Z, and the tolerances do too.
    // For helium 32/729 * 2 = 0.0877915, the difference of -2.0363512 and -2.1241427 checked
    // further down.
    EXPECT_NEAR(e("s00", 1) - e("s20", 1), 32.0 / 729 * z2, 1e-8 * z2);
    EXPECT_NEAR(e("p12", 2) - e("p12", 1), 224.0 / 6561 * z2, 1e-8 * z2);
    EXPECT_NEAR(e("c20", 2) - e("c20", 1), 27.0 / 512 * z6, 3e-8 * z6);
    EXPECT_NEAR(e("c24", 2) - e("c24", 1), 27.0 / 1280 * z6, 3e-8 * z6);
    EXPECT_NEAR(e("p12", 1), -2.0485444292, 1e-7);
    EXPECT_NEAR(e("p12", 2), -1.9802621552, 1e-7);
    EXPECT_NEAR(e("s00", 1), -2.0363511660, 1e-7);
    EXPECT_NEAR(e("s20", 1), -2.1241426612, 1e-7);
    // Two 1s electrons give 2 * (-Z^2/2) = -4 and their repulsion 5/8 Z = 1.25, together -2.75.
    EXPECT_NEAR(e("hes", 1), -2.75, 1e-7);
    // The mixing step may move occupation between orbitals but must keep its sum, so the total has
    // to equal the particle number of the level, 6 for the carbon cases.
    for (const auto& [tag, passes] : g_runs) EXPECT_NEAR(passes.at(0).occ_sum, passes.at(0).npart, 1e-13) << tag;
    EXPECT_NE(f06.find(" Total CPU Time for hdikrv "), std::string::npos);
}

// The defaults give a deck that runs through. m01_pairs = false leaves CSF 1 of m01 without a
// coefficient, and m03_rule = false leaves out the threshold and factor of m03. m01_first is the
// first SCF answer of m01, where "0 all" makes it loop over its eigenstates.
std::vector<Case> deck_m(const std::string& m01_first = "0 all", bool m01_pairs = true, bool m03_rule = true) {
    const std::string l = "n", nu = "y 500 :";
    auto S = standard_scf();
    std::vector<std::string> m01 = {m01_first, "-1 :", "-1 1 0 0 :", "0", "n", "n", "n", "n"};
    m01.push_back(m01_pairs ? "2 0.6 1 0.8 :" : "2 0.6 :");
    m01.push_back(":");
    std::vector<std::string> m03 = {"1", "3 :", "-1 1 0 0 :", "0", "n", "n", "n", "n"};
    if (m03_rule) m03.push_back("0.01 0.05");
    m03.push_back(":");
    std::vector<std::string> m3w = S;
    m3w[1] = "-3 :";
    return {
        {"m01", "He 1s 2p  2J=2  fixed mixing coefficients", l, nu, 2, 2, {"1s(1) 2p(1) :"}, "2 :", m01},
        {"m03", "He 1s 2p  2J=2  replacement of small coefficients", l, nu, 2, 2, {"1s(1) 2p(1) :"}, "2 :", m03},
        {"m3w", "C 1s2 2s2 2p2  2J=0  statistical weights", l, nu, 6, 6, {"1s(2) 2s(2) 2p(2) :"}, "0 :", m3w},
        {"li1", "Li 1s2 2s  2J=1", l, nu, 3, 3, {"1s(2) 2s(1) :"}, "1 :", S},
    };
}

TEST(ScfDecks, MixingCoefficientInputOfDeckM) {
    std::string f06;
    ASSERT_EQ(run("    : em 3600\n", "em", deck(deck_m(), "y y n y"), false, &f06), 0) << f06;
    // m01 loops over its two eigenstates: the second pass reads the pairs from the SCF-input file.
    const auto& m01 = g_runs.at("m01");
    ASSERT_EQ(m01.size(), 2u);
    for (const Pass& p : m01) {
        // The deck names CSF 2 first, yet the values must land by CSF number. 0.8^2 + 0.6^2 = 1,
        // so normalising leaves them as given.
        EXPECT_NEAR(p.cw.at(0), 0.8, 1e-15);
        EXPECT_NEAR(p.cw.at(1), 0.6, 1e-15);
    }
    const Pass& m03 = g_runs.at("m03").at(0);
    EXPECT_DOUBLE_EQ(m03.thr, 0.01);
    EXPECT_DOUBLE_EQ(m03.fac, 0.05);
    const Pass& m3w = g_runs.at("m3w").at(0);
    // CSF 1 fills 2p* and has weight 1; CSF 2 has two of the four places in 2p and weight 6. The
    // coefficients are therefore sqrt(1/7) and sqrt(6/7).
    EXPECT_NEAR(m3w.cw.at(0), 0.3779644730, 1e-10);
    EXPECT_NEAR(m3w.cw.at(1), 0.9258200998, 1e-10);
    EXPECT_NEAR(m3w.cw.at(0), 1.0 / std::sqrt(7.0), 1e-15);
    EXPECT_NEAR(m3w.cw.at(1), std::sqrt(6.0 / 7.0), 1e-15);
}

TEST(ScfDecks, BadMixingInputEndsTheRun) {
    struct Bad {
        std::string deck, message;
    };
    // In the first deck m01 is complete and must get through before m03 stops the run; in the
    // second m01 itself stops it.
    const Bad cases[] = {
        {deck(deck_m("1", true, false), "y y n y"), " a threshold for mixing coefficient has not been provided"},
        {deck(deck_m("1", false, true), "y y n y"), " Coefficient weight not defined in a KWRV or EAL calculation"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.message);
        std::string f06;
        EXPECT_EQ(run("    : em 3600\n", "em", b.deck, false, &f06), 1);
        EXPECT_NE(f06.find(b.message), std::string::npos) << f06;
    }
}

TEST(ScfDecks, ElectronAndMuonHaveOnlyTheDirectAverage) {
    Case mx1{"mx1", "He-like: one electron and one muon", "n", "y 500 0 :", 2, 2, {"1s(1) 1s@](1) :"}, "0 :",
             standard_scf()};
    mx1.exotic = "y muon";
    std::string f06;
    ASSERT_EQ(run("    : ex 3600\n", "ex", deck({mx1}, "y y n y"), false, &f06), 0) << f06;
    ASSERT_EQ(g_runs.at("mx1").size(), 1u);
    // Exchange needs two identical particles, so an electron and a muon leave no F, G, R or
    // one-electron entry in the list.
    EXPECT_EQ(g_runs.at("mx1").at(0).counts.nbint, 0);
}

}  // namespace
}  // namespace krv
