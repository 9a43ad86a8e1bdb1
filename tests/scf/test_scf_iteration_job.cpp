// The SCF iteration through the executable, on the Ne deck ne0 (point nucleus, infinitely heavy,
// Thomas-Fermi start, default steps) and its variants: Dirac-Fock and Hartree-Fock limit
// energies, identities at tight convergence, solution methods, restart from a wavefunction run,
// exotic particles, the Breit terms in the SCF, the warning paths and refused inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/scf/scf_decks.h"
#include "tests/support/deck_runner.h"

namespace krv {
namespace {

using test::JobDir;
using test::ScfCase;

ScfCase ne0(const std::string& tag = "ne0") {
    ScfCase c;
    c.title = tag + " Ne 1s2 2s2 2p6  Dirac-Fock, point nucleus, infinitely heavy";
    c.z = "10";
    c.particles = "10";
    c.configs = "given\n1s(2) 2s(2) 2p(6) :\nend";
    c.mode = "0 1 0 0 :";
    return c;
}
ScfCase he0(const std::string& tag = "he0") {
    ScfCase c = ne0(tag);
    c.z = c.particles = "2";
    c.configs = "given\n1s(2) :\nend";
    return c;
}
ScfCase be0(const std::string& tag = "be0") {
    ScfCase c = ne0(tag);
    c.z = c.particles = "4";
    c.configs = "given\n1s(2) 2s(2) :\nend";
    return c;
}
ScfCase li0(const std::string& tag) {
    ScfCase c = ne0(tag);
    c.z = c.particles = "3";
    c.configs = "given\n1s(2) 2s(1) :\nend";
    c.jj = "1 :";
    return c;
}
ScfCase nonrel(ScfCase c) {
    c.c = "y 1000";
    return c;
}
// Orbital options D (digits after the kind) for every orbital of Ne.
ScfCase ne_options(const std::string& tag, const std::string& d) {
    ScfCase c = ne0(tag);
    c.four_n = "n\nn\ny\n1s 1 " + d + " :\n2s 1 " + d + " :\n2p* 1 " + d + " :\n2p 1 " + d +
               " :\nend\nn";
    return c;
}

struct Job {
    JobDir dir;
    int status = -1;
    std::string listing;
    std::vector<std::string> lines;
    Job(const std::string& base, const std::vector<ScfCase>& cases) {
        dir.write("krvzoq.dat", "    : " + base + " 3600\n");
        dir.write(base + ".f05", test::job_deck(cases));
        status = dir.run().status;
        listing = dir.read(base + ".f06");
        lines = test::lines(listing);
    }
    // The values of the energy-table rows with this label, in listing order.
    std::vector<double> rows(const std::string& label) const {
        std::vector<double> v;
        for (const std::string& l : lines)
            if (l.rfind(" " + label + "= ", 0) == 0) v.push_back(std::strtod(l.c_str() + label.size() + 3, nullptr));
        return v;
    }
    std::vector<double> energies() const { return rows("E(Coulomb)__"); }
    // The two values of each " ETOT (a.u.)" line.
    std::vector<std::pair<double, double>> etot() const {
        std::vector<std::pair<double, double>> v;
        for (const std::string& l : lines)
            if (l.rfind(" ETOT (a.u.)", 0) == 0) {
                char* end = nullptr;
                const double a = std::strtod(l.c_str() + 12, &end);
                v.push_back({a, std::strtod(end, nullptr)});
            }
        return v;
    }
    // Orbital energies of the results table (the E column after the point count and KE).
    std::vector<double> orbital_energies() const {
        std::vector<double> v;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("NP     KE(a.u.)         E(a.u.)") != std::string::npos)
                for (std::size_t j = i + 2; j < lines.size() && !lines[j].empty(); ++j) {
                    const char* p = lines[j].c_str() + 9;
                    char* end = nullptr;
                    std::strtol(p, &end, 10);
                    std::strtod(end, &end);
                    v.push_back(std::strtod(end, nullptr));
                }
        return v;
    }
    bool has(const std::string& text) const { return listing.find(text) != std::string::npos; }
    int count(const std::string& text) const {
        int n = 0;
        for (std::size_t p = listing.find(text); p != std::string::npos; p = listing.find(text, p + 1)) ++n;
        return n;
    }
    // The line after the first one that starts with text.
    std::string after(const std::string& text) const {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind(text, 0) == 0) return lines[i + 1];
        return "";
    }
};

TEST(ScfIterationJob, DiracFockAndHartreeFockLimits) {
    ScfCase nd0 = ne0("nd0");
    nd0.nucleus = "y 401 :";  // default radius: uniform sphere of rms 3.024 fm
    const Job df("d1", {ne0(), he0(), be0(), nd0});
    ASSERT_EQ(df.status, 0) << df.listing;
    const std::vector<double> e = df.energies();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_NEAR(e[0], -128.6919695, 1e-5);
    EXPECT_NEAR(e[1], -2.8618133, 2e-7);
    EXPECT_NEAR(e[2], -14.5758923, 2e-6);
    EXPECT_NEAR(e[3], -128.691925, 1e-5);
    const std::vector<double> eps = df.orbital_energies();
    ASSERT_GE(eps.size(), 4u);
    const double ne_eps[4] = {-32.817472, -1.935846, -0.852829, -0.848267};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(eps[static_cast<std::size_t>(i)], ne_eps[i], 2e-5) << i;

    const Job nr("d2", {nonrel(he0("hn0")), nonrel(li0("ln0")), nonrel(be0("bn0")), nonrel(ne0("nn0"))});
    ASSERT_EQ(nr.status, 0) << nr.listing;
    const std::vector<double> h = nr.energies();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_NEAR(h[0], -2.8616800, 2e-7);
    EXPECT_NEAR(h[1], -7.4327269, 2e-6);
    EXPECT_NEAR(h[2], -14.5730232, 2e-6);
    EXPECT_NEAR(h[3], -128.5470981, 5e-6);
    // Li 1s2 2s: the 1s-2s pair has its multiplier.
    EXPECT_EQ(nr.after("Off-diagonal Lagrange multipliers").substr(0, 18), "       1s ;     2s");
}

TEST(ScfIterationJob, IdentitiesAtTightConvergence) {
    auto tight = [](ScfCase c, const std::string& z) {
        c.nbstep = "1\n1 1 100 " + z + " 1e-9 1 1 1";
        c.four_n = "n\ny 1e-10 :\nn\nn";
        return c;
    };
    ScfCase nm9 = tight(ne0("nm9"), "10");
    nm9.nucleus = "y 20 0 :";  // 20Ne mass, point nucleus
    const Job j("d3", {tight(he0("he9"), "2"), tight(ne0("ne9"), "10"), nm9});
    ASSERT_EQ(j.status, 0) << j.listing;
    // The two forms of the total energy agree.
    const auto et = j.etot();
    ASSERT_EQ(et.size(), 3u);
    for (const auto& [a, b] : et) EXPECT_NEAR(a, b, 1e-8 * std::abs(b));
    // With the nuclear mass the energy scales with the reduced mass eb / (1 + eb).
    const std::vector<double> e = j.energies();
    ASSERT_EQ(e.size(), 3u);
    const double eb = 36442.988882862301;
    ASSERT_TRUE(j.has("  eb=   36442.988882862301"));
    EXPECT_NEAR(e[2] / (eb / (1.0 + eb)), e[1], 1e-9 * std::abs(e[1]));
    const std::vector<double> r1 = j.rows("E(Recoil_1)_"), r2 = j.rows("E(Recoil_2)_");
    ASSERT_EQ(r1.size(), 3u);
    EXPECT_NE(r1[2], 0.0);
    EXPECT_NE(r2[2], 0.0);
}

TEST(ScfIterationJob, SolutionMethodsAgree) {
    // Methods 2, 3 and 4 of the grid solver, the single-step solver, a Rayleigh-quotient start,
    // orthogonalisation in every iteration, and the single elimination run without deferred
    // correction close to convergence.
    const Job base("nm0", {ne0()});
    ASSERT_EQ(base.status, 0);
    const double e0 = base.energies().at(0);
    for (const auto& [tag, d] : std::vector<std::pair<std::string, std::string>>{
             {"nm2", "2"}, {"nm3", "3"}, {"nm4", "4"}, {"nms", "1 0 1"}, {"nmr", "1 0 0 0 1"},
             {"nmo", "1 0 0 1"}, {"nmd", "1 1"}}) {
        SCOPED_TRACE(tag);
        const Job j(tag, {ne_options(tag, d)});
        ASSERT_EQ(j.status, 0) << j.listing;
        EXPECT_NEAR(j.energies().at(0), e0, 1e-8 * std::abs(e0));
    }
}

TEST(ScfIterationJob, SplineSolverAgreesWithTheGridSolver) {
    // Method 5 on the p orbitals alone (no constraints), on the s orbitals alone and on every
    // orbital (the 2s is kept orthogonal to the 1s by its constraint; without it the 2s fell
    // onto the 1s, E = -190.41).  Measured: equal to the 11 printed digits with the s orbitals
    // and with every orbital in the box; an origin series without the odd powers of the point
    // nucleus left 4.3e-7 relative.
    const Job base("sp0", {ne0()});
    ASSERT_EQ(base.status, 0);
    const double e0 = base.energies().at(0);
    ScfCase nmp = ne0("nmp"), nms = ne0("nms5");
    nmp.four_n = "n\nn\ny\n1s 1 1 :\n2s 1 1 :\n2p* 1 5 :\n2p 1 5 :\nend\nn";
    nms.four_n = "n\nn\ny\n1s 1 5 :\n2s 1 5 :\n2p* 1 1 :\n2p 1 1 :\nend\nn";
    struct Row {
        std::string tag;
        ScfCase deck;
        double tol;
    };
    for (const Row& row : std::vector<Row>{{"nmp", nmp, 1e-8}, {"nms5", nms, 1e-8}, {"nm5", ne_options("nm5", "5"), 1e-8}}) {
        SCOPED_TRACE(row.tag);
        const Job j(row.tag, {row.deck});
        ASSERT_EQ(j.status, 0) << j.listing;
        EXPECT_NEAR(j.energies().at(0), e0, row.tol * std::abs(e0));
        // the 1s-2s overlap of the overlap table
        bool seen = false;
        for (const std::string& l : j.lines) {
            const std::size_t at = l.find("2s ;     1s");
            if (at == std::string::npos) continue;
            std::string v = l.substr(at + 11);
            for (char& ch : v)
                if (ch == 'D') ch = 'E';
            EXPECT_LT(std::fabs(std::strtod(v.c_str(), nullptr)), 1e-8) << l;
            seen = true;
        }
        EXPECT_TRUE(seen);
        // The spline solver's multipliers of the 1s-2s constraint from the two equations: a
        // closed shell does not change under a rotation of the pair, and they agree.
        const std::string cmp = j.after("Comparison between off-diagonal Lagrange multipliers");
        if (row.tag == "nmp") {
            EXPECT_EQ(cmp.find(";"), std::string::npos) << cmp;  // no constraint pair
            continue;
        }
        ASSERT_EQ(cmp.substr(0, 19), "       1s ;     2s ") << cmp;
        ASSERT_EQ(cmp.substr(34, 5), " <=> ") << cmp;
        EXPECT_EQ(cmp.substr(54), "     2s ;     1s ");
        const double l12 = std::strtod(cmp.substr(19, 15).c_str(), nullptr);
        const double l21 = std::strtod(cmp.substr(39, 15).c_str(), nullptr);
        EXPECT_LT(l12, 0.0);
        EXPECT_NEAR(l21 / l12, 1.0, 1e-6);
    }
}

// He 1s^2 has no exchange term: in the spline box its equation is homogeneous, and the solution
// is the lowest box state (the norm function has no root there).
TEST(ScfIterationJob, SplineSolverWithoutExchangeTerms) {
    ScfCase he5 = he0("he5");
    he5.four_n = "n\nn\ny\n1s 1 5 :\nend\nn";
    const Job j("he", {he0(), he5});
    ASSERT_EQ(j.status, 0) << j.listing;
    EXPECT_FALSE(j.has("No solution was found"));
    EXPECT_EQ(j.count("Comparison between off-diagonal Lagrange multipliers"), 1);  // no pairs
    const std::vector<double> e = j.energies();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(e[1], e[0], 1e-8 * std::abs(e[0]));
    EXPECT_NEAR(e[1], -2.8618133, 2e-7);  // the Dirac-Fock value
}

// Z = 80, point nucleus (gam = 0.81 for s orbitals): below its first interior knot the spline
// follows r^gam to 1e-4 only, and the grid points there take the origin series.  Hg^79+ 1s
// against the closed-form Dirac energy, Hg^76+ 1s2 2s2 against the grid solvers (the spline
// values on those points left 3e-7 relative).
TEST(ScfIterationJob, SplineSolverAtAHeavyPointNucleus) {
    ScfCase h1 = he0("h1"), h5 = he0("h5"), b0 = be0("b0"), b5 = be0("b5");
    h1.z = h5.z = b0.z = b5.z = "80";
    h1.particles = h5.particles = "1";
    h1.configs = h5.configs = "given\n1s(1) :\nend";
    h1.jj = h5.jj = "1 :";
    h5.four_n = "n\nn\ny\n1s 1 5 :\nend\nn";
    b5.four_n = "n\nn\ny\n1s 1 5 :\n2s 1 5 :\nend\nn";
    const Job j("hz", {h1, h5, b0, b5});
    ASSERT_EQ(j.status, 0) << j.listing;
    const std::vector<double> e = j.energies();
    ASSERT_EQ(e.size(), 4u);
    const double c = 137.03599911, za = 80.0 / c;
    const double dirac = c * c * (std::sqrt(1.0 - za * za) - 1.0);  // -3532.19209334
    EXPECT_NEAR(e[0] / dirac, 1.0, 1e-10);
    EXPECT_NEAR(e[1] / dirac, 1.0, 1e-9);
    EXPECT_NEAR(e[3] / e[2], 1.0, 1e-8);
}

TEST(ScfIterationJob, RestartFromTheWrittenRunAndLoopingReplay) {
    ScfCase ne1 = ne0("ne1"), ne2 = ne0("ne2");
    ne1.mode = "0 1 0 1 :";  // written as run 1
    ne2.mode = "0 3 1 0 :";  // every orbital from run 1
    const Job j("d5", {ne1, ne2});
    ASSERT_EQ(j.status, 0) << j.listing;
    const std::vector<double> e = j.energies();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(e[1], e[0], 1e-10 * std::abs(e[0]));
    // ne2 starts converged: one solution per orbital.
    ASSERT_EQ(j.count(" Results for cycle No.  1      and iterations:"), 2);
    std::size_t second = j.listing.rfind(" Results for cycle No.  1      and iterations:");
    EXPECT_EQ(j.listing.substr(j.listing.find('\n', second) + 1, 17), "    1   2   3   4");

    ScfCase p2l = he0("p2l"), p22 = he0("p22");
    p2l.configs = p22.configs = "given\n1s(1) 2p(1) :\nend";
    p2l.jj = p22.jj = "2 :";
    p2l.neigv = "0 all";
    p22.neigv = "2";
    const Job p("p2", {p2l, p22});
    ASSERT_EQ(p.status, 0) << p.listing;
    const std::vector<double> ep = p.energies();
    ASSERT_EQ(ep.size(), 3u);  // two passes of p2l, then p22
    EXPECT_NEAR(ep[1], ep[2], 1e-12 * std::abs(ep[2]));
}

TEST(ScfIterationJob, ExoticParticles) {
    ScfCase pi1 = ne0("pi1"), mu1 = ne0("mu1");
    for (ScfCase* c : {&pi1, &mu1}) {
        c->z = c->particles = "1";
        c->configs = "given\n1s@](1) :\nend";
    }
    pi1.exotic = "y pion";
    pi1.projection = "n\nn";  // pion size not in the potential
    mu1.exotic = "y muon";
    mu1.jj = "1 :";
    const Job j("d6", {pi1, mu1});
    ASSERT_EQ(j.status, 0) << j.listing;
    const std::vector<double> e = j.energies();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(e[0], -136.575073821, 1e-8 * 136.575073821);  // Klein-Gordon
    EXPECT_NEAR(e[1], -103.385518273, 1e-8 * 103.385518273);  // Dirac
}

TEST(ScfIterationJob, BreitTermsInTheScf) {
    ScfCase nb0 = ne0("nb0"), nbp = ne0("nbp");
    nb0.breit = "ful\ny\ny";
    nbp.breit = "ful\nn\nn";
    const Job j("d7", {nb0, nbp});
    ASSERT_EQ(j.status, 0) << j.listing;
    // One call of each builder per iteration.
    std::vector<std::string> calls;
    for (const std::string& l : j.lines)
        if (l.rfind(" CPU time for exchange", 0) == 0) calls.push_back(l.substr(l.size() - 5));
    ASSERT_GE(calls.size(), 4u);  // three lines for nb0, the Coulomb line of nbp
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_EQ(calls[2], calls[0]);
    const std::vector<double> c = j.rows("E(Coulomb)__"), m = j.rows("E(Magnetic)_"),
                              r = j.rows("E(Retardat.)"), s = j.rows("E(SUM_SCF)__");
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0], c[0] + m[0] + r[0], 1e-9 * std::abs(s[0]));
    // The SCF minimises the energy it includes: at or below that of the Coulomb orbitals.
    const double e_nbp = c[1] + m[1] + r[1];
    EXPECT_LE(s[0], e_nbp + 1e-8 * std::abs(e_nbp));
    EXPECT_LT(e_nbp - s[0], 0.05 * std::abs(m[1] + r[1]));
}

TEST(ScfIterationJob, WarningPaths) {
    ScfCase hc3 = he0("hc3"), hc1 = he0("hc1");
    hc3.nbstep = "1\n1 1 1 2 1e-12 1 1 1";
    hc1.nbstep = "2\n1 1 50 2 1e-12 1 1 1\n1 1 50 2 1e-12 1 1 1";
    hc1.four_n = "n\ny 1 :\nn\nn";
    {
        const Job j("hc3", {hc3});
        ASSERT_EQ(j.status, 0) << j.listing;
        EXPECT_TRUE(j.has("  **********     Too many iterations in the last cycle            *********"));
        EXPECT_TRUE(j.has(" Results for cycle No.  1"));
        EXPECT_EQ(j.energies().size(), 1u);  // the tables follow
    }
    {
        const Job j("hc1", {hc1});
        ASSERT_EQ(j.status, 0) << j.listing;
        EXPECT_TRUE(j.has("  **********     energy has converged but not radial wavefunction *********"));
        EXPECT_EQ(j.count(" total CPU time for cycle #"), 1);  // step 2 stops at its mixing step
        EXPECT_EQ(j.after(" Results for cycle No.  2      and iterations:"), "    0");
        EXPECT_EQ(j.energies().size(), 1u);
    }
}

TEST(ScfIterationJob, DebugRunListsIterationsAndPairCodes) {
    ScfCase ln0 = nonrel(li0("ln0"));
    ln0.debug = "scfkrv min :";
    const Job j("dbg", {ln0});
    ASSERT_EQ(j.status, 0) << j.listing;
    // One row per solution: step, solution number, changes, old and new value, label, status.
    EXPECT_TRUE(j.has("\n  1    1 ")) << j.listing;
    EXPECT_TRUE(j.has("      1s    1 y y n n n\n"));
    EXPECT_EQ(j.after(" For Lagrange parameters TESEP= 0.1000D-04"), "                    Method used");
    EXPECT_EQ(j.after("                    Method used"), "  0 -1");
}

TEST(ScfIterationJob, RefusedInputs) {
    ScfCase ht0 = he0("ht0");
    ht0.nbstep = "1\n1 1 0 2 1e-6 1 1 1";
    const Job t("ht0", {ht0});
    EXPECT_EQ(t.status, 1);
    EXPECT_TRUE(t.has(" The iteration factor of an SCF step must not be 0")) << t.listing;
    EXPECT_TRUE(t.has("was the value of the integer variable iter_fac"));

    // 3s is occupied only in the CSF that the Brillouin rule leaves out, and it is varied.
    ScfCase li4 = ne0("li4");
    li4.z = li4.particles = "3";
    li4.configs = "build\n1s(2) 2s(1) :\nend\n2s 3s\nn\nn";
    li4.jj = "1 :";
    const Job l("li4", {li4});
    EXPECT_EQ(l.status, 1);
    EXPECT_TRUE(l.has("for orbital      3s  Generalised occupation of a varied orbital is 0: freeze it or "
                      "change the configuration list"))
        << l.listing;
    EXPECT_FALSE(l.has("NaN"));

    // Frozen (SCF mode 1 with the freeze list "3s"), the empty orbital goes through: the energy
    // is that of Li 1s2 2s.
    li4.mode = "1 1 0 0 :";
    li4.four_n = "n\nn\n3s :\nn\nn";
    const Job f("li4f", {li4});
    ASSERT_EQ(f.status, 0) << f.listing;
    EXPECT_FALSE(f.has("NaN"));
    ASSERT_EQ(f.energies().size(), 1u);
    EXPECT_NEAR(f.energies()[0], -7.4335333, 1e-6);
}

TEST(ScfIterationJob, CorrelatedCarbonOrbitalEnergiesMatchTheLevel) {
    // C 1s2 2s2 2p2 J = 0 with the double excitations of 2s 2p into 3s 3p 3d (the single ones
    // left out), carbon-12 with its finite nucleus: every orbital varied, the n = 3 ones with
    // their small occupations and the multipliers that tie them to 2s and 2p.  The orbital-energy
    // form of the total energy, sum q e - E(two-electron), equals the level's energy once every
    // exchange term is the derivative of the energy expression (the rest-mass term with the
    // reduced mass) and the orbital energies belong to the final mixing coefficients.  Each step
    // has one mixing step: with the default five steps the last coefficients move a little after
    // the orbitals have converged (measured 7.9e-7 relative between the two forms); twenty steps
    // leave 1e-9, and the level's energy is the same in both.
    ScfCase c = ne0("cc3 C 1s2 2s2 2p2 with n = 3 correlation orbitals");
    c.z = c.particles = "6";
    c.nucleus = "n";
    c.configs = "lists\n1s(2) 2s(2) 2p(2) :\nend\n2s 2p\nend\n3s 3p 3d\nend\nn\nn";
    ScfCase c20 = c;
    c20.title = "c20 the same with twenty steps";
    c20.nbstep = "20";
    const std::vector<std::string> thresholds = {"1e-2", "3e-3", "1e-3", "3e-4", "1e-4", "3e-5", "1e-5", "3e-6"};
    for (std::size_t s = 0; s < 20; ++s)
        c20.nbstep += "\n1 1 50 6 " + (s < thresholds.size() ? thresholds[s] : std::string("1e-6")) + " 1 1 1";
    const Job j("cc", {c, c20});
    ASSERT_EQ(j.status, 0) << j.listing;
    EXPECT_FALSE(j.has(" **********  ")) << j.listing;
    const auto etot = j.etot();
    const std::vector<double> e = j.energies();
    ASSERT_EQ(etot.size(), 2u);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(etot[0].first, etot[0].second, 2e-6 * std::abs(etot[0].second));
    EXPECT_NEAR(etot[1].first, etot[1].second, 1e-8 * std::abs(etot[1].second));
    EXPECT_NEAR(e[1], e[0], 1e-9 * std::abs(e[0]));
    EXPECT_NEAR(e[0], etot[0].second, 1e-9);
}

TEST(ScfIterationJob, SolverFailureEndsTheLevel) {
    // Na+ starts from the converged Ne orbitals of run 1 with one energy step per solution
    // (nsat_max = 1): the first 1s solution gives up.  The orbital is named, the level has no
    // final mixing step and no tables, its run (nec = 2) is written with total energy 0, and the
    // counted error ends the run (exit 1); in looping mode the pass fails (exit 3).
    ScfCase ne1 = ne0("ne1"), na2 = ne0("na2");
    ne1.mode = "0 1 0 1 :";
    na2.z = "11";
    na2.mode = "0 3 1 2 0 1 :";
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "one eigenstate");
        na2.neigv = looping ? "0 all" : "1";
        const Job j("sf", {ne1, na2});
        EXPECT_EQ(j.status, looping ? 3 : 1) << j.listing;
        const std::size_t fail = j.listing.find("\n For orbital      1s \n");
        ASSERT_NE(fail, std::string::npos) << j.listing;
        EXPECT_NE(j.listing.rfind(" Too many steps for adjusting the energy", fail), std::string::npos);
        const std::string after = j.listing.substr(fail);
        EXPECT_EQ(after.find("Total CPU Time for hdikrv"), std::string::npos);
        EXPECT_EQ(after.find(" ETOT (a.u.)"), std::string::npos);
        EXPECT_EQ(j.energies().size(), 1u);  // ne1's table only
        EXPECT_NE(after.find(" Results are written as record #  2 on unit  9"), std::string::npos);
        EXPECT_EQ(after.find(" STOP bypassed in krvzoq, to enable looping") != std::string::npos, looping);
        // The run's last record is its total energy: 0 for the failed level.
        const std::string f09 = j.dir.read("sf.f09");
        ASSERT_GE(f09.size(), 16u);
        const std::string tail = f09.substr(f09.size() - 16);
        EXPECT_EQ(tail, std::string("\x08\0\0\0", 4) + std::string(8, '\0') + std::string("\x08\0\0\0", 4));
    }
}

TEST(ScfIterationJob, TwoConfigurationBerylliumConverges) {
    // Be 1s2 2s2 + 1s2 2p2 (three jj CSFs of J = 0): the near-degeneracy pair of the n = 2 shell,
    // iterated from the Thomas-Fermi start with the default steps, beside its one-configuration
    // Dirac-Fock value.
    auto two_cfg = [](const std::string& tag) {
        ScfCase c = be0(tag);
        c.configs = "given\n1s(2) 2s(2) :\n1s(2) 2p(2) :\nend";
        return c;
    };
    const Job j("bm", {be0(), two_cfg("bm2"), nonrel(two_cfg("bn2"))});
    ASSERT_EQ(j.status, 0) << j.listing;
    EXPECT_FALSE(j.has("Too many iterations"));
    const std::vector<double> e = j.energies();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NEAR(e[0], -14.5758923, 2e-6);
    // The variational energy lies well below the one-configuration level (the n = 2 near
    // degeneracy is worth about 0.044 hartree).
    EXPECT_LT(e[1], e[0] - 0.04);
    for (const auto& [a, b] : j.etot()) EXPECT_NEAR(a, b, 1e-7 * std::abs(b));
    // The mixing coefficients of the last mixing step of a case (the last coefficient table
    // before the next case's title).
    auto last_cw = [&](const std::string& next_title) {
        std::vector<double> c;
        for (std::size_t i = 0; i < j.lines.size(); ++i) {
            if (!next_title.empty() && j.lines[i].find(next_title) != std::string::npos) break;
            if (j.lines[i] != " Configuration coefficients (jj states)") continue;
            c.clear();
            for (std::size_t k = i + 1; k < j.lines.size() && j.lines[k].rfind("   No.", 0) == 0; ++k)
                for (std::size_t p = j.lines[k].find('='); p != std::string::npos;
                     p = j.lines[k].find('=', p + 1))
                    c.push_back(std::strtod(j.lines[k].c_str() + p + 1, nullptr));
        }
        return c;
    };
    // Normalised; in the nonrelativistic limit the two 2p2 CSFs recouple into LS 2p2 1S alone,
    // |c(2p2)/c(2p*2)| = sqrt 2.
    const std::vector<double> rel = last_cw(" bn2 Ne 1s2"), nr = last_cw("");
    for (const std::vector<double>* c : {&rel, &nr}) {
        ASSERT_EQ(c->size(), 3u);
        double sum = 0.0;
        for (double x : *c) sum += x * x;
        EXPECT_NEAR(sum, 1.0, 3e-7);
        EXPECT_GT(std::abs((*c)[0]), 0.9);
    }
    EXPECT_NEAR(std::abs(nr[2] / nr[1]), std::sqrt(2.0), 1e-4);
}

}  // namespace
}  // namespace krv
