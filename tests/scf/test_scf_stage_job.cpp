// The SCF stage of levels without iterations through the executable: energies of levels with
// hydrogenic orbitals against Dirac and non-relativistic closed forms, the set-up report, the
// tables, the wavefunction runs and the requested radial output.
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

constexpr double kC = 137.03599911;
// A value printed with 8 significant digits, computed within 1e-8 relative: half a unit of the
// last printed digit plus 1e-8.
constexpr double kPrinted8 = 6e-8;

struct Job {
    JobDir dir;
    int status = -1;
    std::string listing;
    std::vector<std::string> lines;

    Job(const std::string& base, const std::vector<ScfCase>& cases) {
        test::write_job(dir, "    : " + base + " 3600\n", base, test::job_deck(cases));
        status = dir.run().status;
        listing = dir.read(base + ".f06");
        lines = test::lines(listing);
    }
    bool has(const std::string& part) const { return listing.find(part) != std::string::npos; }
    bool has_line(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    int count_with(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    // The hartree values of an energy-table row, in the order the levels print them.
    std::vector<double> rows(const std::string& label) const {
        std::vector<double> v;
        const std::string head = " " + label + "= ";
        for (const auto& l : lines)
            if (l.rfind(head, 0) == 0) v.push_back(std::strtod(l.substr(head.size(), 17).c_str(), nullptr));
        return v;
    }
    double etot(std::size_t level = 0) const {
        const auto v = rows("Etot_(Welt.)");
        return level < v.size() ? v[level] : NAN;
    }
};

double dirac_1s(double z) { return (std::sqrt(1.0 - std::pow(z / kC, 2)) - 1.0) * kC * kC; }

ScfCase h1a() {
    ScfCase c;
    c.title = "h1a H  1s  one electron, radial output";
    c.z = "1";
    c.particles = "1";
    c.configs = "given\n1s(1) :\nend";
    c.jj = "1 :";
    c.mode = "-1 1 0 1 :";
    c.radial = "1 0 1 0 1 0 0 0 0 1 :\n1s 1s 1s 1s 0 0\n:\n1s 1s 1 0 0\n:\n1.0 1.0 :";
    return c;
}

TEST(ScfStageJob, HeliumWithHydrogenicOrbitals) {
    Job j("s2", {ScfCase{}});
    ASSERT_EQ(j.status, 0) << j.listing;
    // 2 E_1s(Z = 2) + F0(1s, 1s) of Dirac hydrogenic orbitals.
    EXPECT_NEAR(j.etot(), -2.7501149729, 1e-7);
    // One F line: k = 0, (1s;1s), F0 = 1.2500980552 (the Y^0 quadrature of the h = 0.05 grid
    // is good to about 1e-8 relative), coefficient 1.
    ASSERT_EQ(j.count_with("   F   0(1s;1s)"), 1) << j.listing;
    for (const auto& l : j.lines)
        if (l.rfind("   F   0(1s;1s)", 0) == 0) {
            EXPECT_NEAR(std::strtod(l.substr(27, 15).c_str(), nullptr), 1.2500980552, kPrinted8 * 1.25);
            EXPECT_EQ(l.substr(42), "  1.0000000E+00");
        }
    EXPECT_FALSE(j.has("Coulomb exchange integrals"));
    EXPECT_FALSE(j.has("Breit interaction, average"));
    EXPECT_TRUE(j.has("****"));
    EXPECT_TRUE(j.has("Hydr"));
    EXPECT_TRUE(j.has_line("    Orbitals flagged **** are frozen"));
    EXPECT_FALSE(j.has(" Core"));
    EXPECT_FALSE(j.has("Convergence is for"));
    EXPECT_TRUE(j.has("     1   n   y   y    50  1.000E-06  2.000E+00  1.000E+00  1.000E+00  1.000E+00"));
    EXPECT_TRUE(j.has(" Point nucleus"));
    EXPECT_TRUE(j.has("neglected"));
    EXPECT_TRUE(j.has(" ** Not all orbitals were made self-consistent               **"));
    EXPECT_TRUE(j.has(" ***************** Fundamental Constants from year 2004 *****************"));
    EXPECT_TRUE(j.has_line(" " + std::string(72, '*')));
    const auto sum = j.rows("E(SUM_SCF)__");
    ASSERT_EQ(sum.size(), 1u);
    EXPECT_EQ(sum[0], j.rows("E(Coulomb)__")[0]);
    EXPECT_TRUE(j.rows("E(g-2p_bar_)").empty());
    EXPECT_TRUE(j.rows("E(Part._siz)").empty());
    EXPECT_TRUE(j.rows("E(ScRealQED)").empty());
}

TEST(ScfStageJob, HeliumNonRelativisticLimit) {
    ScfCase c;
    c.title = "he2 He 1s2  c x 1000";
    c.c = "y 1000";
    Job j("s2", {c});
    ASSERT_EQ(j.status, 0) << j.listing;
    EXPECT_NEAR(j.etot(), -2.7500000001, 1e-7);
    EXPECT_TRUE(j.has(" 1.2500000E+00  1.0000000E+00"));
    EXPECT_TRUE(j.has(" speed of light = 1.3703599911E+05"));
}

TEST(ScfStageJob, OneElectronIonsAreDiracEnergies) {
    ScfCase u91 = h1a();
    u91.title = "u91 U 91+ 1s";
    u91.z = "92";
    u91.mode = "-1 1 0 0 :";
    u91.radial = ":";
    ScfCase h1b = h1a();
    h1b.title = "h1b H  1s  orbital from run 1";
    h1b.mode = "-1 3 1 0 :";
    h1b.radial = ":";
    Job j("s1", {h1a(), h1b, u91});
    ASSERT_EQ(j.status, 0) << j.listing;
    const auto coul = j.rows("E(Coulomb)__");
    const auto tot = j.rows("Etot_(Welt.)");
    ASSERT_EQ(tot.size(), 3u);
    EXPECT_NEAR(tot[0], -0.50000665660, 1e-8 * 0.5);
    EXPECT_NEAR(tot[2], -4861.1979040, 1e-8 * 4861.2);
    EXPECT_NEAR(tot[0], dirac_1s(1.0), 1e-8 * 0.5);
    EXPECT_NEAR(tot[2], dirac_1s(92.0), 1e-8 * 4861.2);
    EXPECT_NEAR(tot[1], tot[0], 1e-12 * 0.5);  // read back point by point
    EXPECT_EQ(coul, tot);
    EXPECT_TRUE(j.has_line(" E(Coulomb)__= -5.0000665660E-01 au        -13.60587 eV  -1.0973877664E+05 cm-1"));
    EXPECT_TRUE(j.has("   259   5.0001331E-01  -5.0000666E-01  -1.3605873E+01  -5.0000666E-01"));
    for (const char* r : {"E(Recoil_1)_", "E(Recoil_2)_"})
        for (double v : j.rows(r)) EXPECT_LT(std::abs(v), 1e-37);
    EXPECT_EQ(j.rows("E(SUM_SCF)__"), coul);
    // U91+ moments <r^4>, <r^2>, <r>, <1/r>, no <r^-3> for 1s.
    EXPECT_TRUE(j.has(" 1.85310E-07 2.55315E-04 1.34906E-02 1.24134E+02")) << j.listing;
    // Radial output of h1a (values to 1e-8 relative, the listing rounds them): R0(1s1s;1s1s),
    // <r> = (2g + 1)/(2Z) and <e^(-r)/r> = (2Z)^(2g+1) G(2g) / (G(2g+1) (2Z+1)^(2g)).
    const double g = std::sqrt(1.0 - 1.0 / (kC * kC));
    const struct {
        const char* head;
        double want, tol;
    } values[] = {
        {"       r 0(1s,1s;1s,1s)", 0.62501225566, kPrinted8},
        {"      (P1P2+Q2Q1) r**  1     for", (2 * g + 1) / 2, kPrinted8},
        {"              1s     ",
         std::pow(2.0, 2 * g + 1) * std::tgamma(2 * g) / (std::tgamma(2 * g + 1) * std::pow(3.0, 2 * g)),
         1.5e-8},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.head);
        ASSERT_EQ(j.count_with(v.head), 1);
        for (const auto& l : j.lines)
            if (l.rfind(v.head, 0) == 0) {
                EXPECT_NEAR(std::strtod(l.substr(l.find_last_of(' ')).c_str(), nullptr), v.want,
                            v.tol * v.want);
            }
    }
    // The density cards of h1a: title, header, two series cards, rho five a card (the last
    // padded with zeros), 80 columns with the case tag and the sequence number.
    const auto file = test::lines(j.dir.read("s1.f07"));
    std::size_t first = 0;
    while (first < file.size() && file[first].substr(std::min<std::size_t>(72, file[first].size())) != "krv.   1")
        ++first;
    ASSERT_LT(first + 5, file.size());
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string& card = file[first + k];
        ASSERT_EQ(card.size(), 80u) << k;
        EXPECT_EQ(card.substr(72, 4), "krv.");
        EXPECT_EQ(std::atoi(card.substr(76).c_str()), static_cast<int>(k + 1));
    }
    const std::string& header = file[first + 1];
    EXPECT_EQ(header.substr(0, 56), " 1.0000000E-02 5.0000000E-02 1.0000000E-01 1.0000000E-12");
    EXPECT_EQ(header.substr(64, 8), " Density");
    const int n = std::atoi(header.substr(56, 6).c_str());
    const std::size_t data_cards = static_cast<std::size_t>((n + 4) / 5);
    const std::string& last = file[first + 3 + data_cards];
    EXPECT_EQ(std::atoi(last.substr(76).c_str()), static_cast<int>(4 + data_cards));
    if (n % 5 != 0) {
        EXPECT_EQ(last.substr(14 * 4, 14), " 0.0000000E+00");
    }
}

TEST(ScfStageJob, MissingOrbitalIsACountedError) {
    ScfCase c;
    c.mode = "-1 3 0 0 :";
    Job j("s2", {c});
    EXPECT_EQ(j.status, 1);
    EXPECT_TRUE(j.has("    No orbital  "));
    EXPECT_TRUE(j.rows("Etot_(Welt.)").empty());
}

TEST(ScfStageJob, MistypedRadialRequestsAreSkipped) {
    ScfCase c;
    c.radial = "1 0 1 :\n1s 1s 1s 1s 0 0\n1s 1s 1s 2s 0 0\n1s 1s 1s 1s -2 0\n:\n1s 1s -3 0 0\n:";
    Job j("s2", {c});
    EXPECT_EQ(j.status, 0) << j.listing;
    EXPECT_TRUE(j.has("for 2 electron integral orbital label not found"));
    EXPECT_TRUE(j.has("value of k for 2 electron integrals is <0"));
    EXPECT_TRUE(j.has("For r**n integrals, value of k is in error"));
    EXPECT_EQ(j.count_with("(1s,1s;1s,1s)"), 1);
}

// A request list after a failed level keeps the level failed.
TEST(ScfStageJob, RadialRequestsKeepTheCountOfAFailedLevel) {
    ScfCase c;
    c.mode = "-1 3 0 0 :";
    c.radial = "0 0 1 :\n1s 1s -3 0 1\n:";
    Job j("s2", {c});
    EXPECT_EQ(j.status, 1);
}

TEST(ScfStageJob, BreitOptionsReachTheEnergyTable) {
    struct Case {
        const char* breit;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ave\n    n\n    n", {"only average contibution is included  *", "as a perturbation"}},
        {"ful\n    n\n    n", {"exact contribution taken into account *", "as a perturbation"}},
        {"ful\n    y\n    n\n    n", {"Magnetic part in SCF process"}},
        {"ful\n    y\n    y", {"Magnetic part in SCF process", "Retardation part in SCF process"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.breit);
        ScfCase c;
        c.breit = k.breit;
        Job j("s2", {c});
        EXPECT_EQ(j.status, 0) << j.listing;
        for (const auto& l : k.lines) EXPECT_TRUE(j.has(l));
        EXPECT_EQ(j.rows("Etot_(Welt.)").size(), 1u);
    }
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

using test::ScfCase;

ScfCase helium_1s2p() {
    ScfCase c;
    c.title = "p1a He 1s 2p  c x 1000";
    c.c = "y 1000";
    c.configs = "given\n1s(1) 2p(1) :\nend";
    c.jj = "2 :";
    c.mode = "-1 2 0 0 :";
    return c;
}

// He-like levels with hydrogenic Z = 2 orbitals in the non-relativistic limit: closed forms with
// F0(1s,2p) = 118/243, G1(1s,2p) = 224/2187, F0(1s,2s) = 34/81, G0(1s,2s) = 32/729.  The looping
// case p1l repeats p1a and p1b from the SCF-input file.
TEST(ScfStageLevels, HeliumLikeLevelsAndTheirLoopingPasses) {
    ScfCase p1b = helium_1s2p();
    p1b.title = "p1b";
    p1b.neigv = "2";
    ScfCase s10 = helium_1s2p();
    s10.title = "s10";
    s10.configs = "given\n1s(1) 2s(1) :\nend";
    s10.jj = "0 :";
    ScfCase s12 = s10;
    s12.title = "s12";
    s12.jj = "2 :";
    ScfCase p1l = helium_1s2p();
    p1l.title = "p1l";
    p1l.neigv = "0 all";
    Job j("s3", {helium_1s2p(), p1b, s10, s12, p1l});
    ASSERT_EQ(j.status, 0) << j.listing;
    const auto e = j.rows("Etot_(Welt.)");
    ASSERT_EQ(e.size(), 6u);
    EXPECT_NEAR(e[0], -2.5 + 118.0 / 243 - 224.0 / 2187 / 3, 1e-6);
    EXPECT_NEAR(e[0], -2.0485444, 1e-6);
    EXPECT_NEAR(e[1], -1.9802622, 1e-6);
    EXPECT_NEAR(e[2], -2.5 + 34.0 / 81 + 32.0 / 729, 1e-6);
    EXPECT_NEAR(e[3], -2.1241427, 1e-6);
    EXPECT_NEAR(e[4], e[0], 1e-12 * 2.0);
    EXPECT_NEAR(e[5], e[1], 1e-12 * 2.0);
    // The 2p3/2 row of the moments has five moments, the 1s row four.
    int five = 0;
    for (const auto& l : j.lines)
        if (l.rfind("      2p", 0) == 0 && l.size() == 8 + 1 + 11 + 5 * 12) ++five;
    EXPECT_GE(five, 1);
}

// Li 1s2 np: the energy-expression file lists 1s, 3p*, 2p*; the canonical order is 1s, 2p*,
// 3p*.  The two levels are the eigenvalues of the 2 x 2 matrix of 1s2 2p and 1s2 3p; the kept
// formatted and unformatted files give the same; the looping case reads its kept file again.
TEST(ScfStageLevels, CanonicalOrderOfFileOrbitals) {
    ScfCase o1a = helium_1s2p();
    o1a.title = "o1a Li 1s2 2p / 1s2 3p";
    o1a.z = "3";
    o1a.particles = "3";
    o1a.files = "y y n y";
    o1a.configs = "given\n1s(2) 3p(1) :\n1s(2) 2p(1) :\nend";
    o1a.jj = "1 :";
    ScfCase o1b = o1a;
    o1b.title = "o1b";
    o1b.files = "y y y y";
    ScfCase o2a = o1a;
    o2a.title = "o2a";
    o2a.neigv = "2";
    ScfCase o1l = o1b;
    o1l.title = "o1l";
    o1l.neigv = "0 all";
    Job j("s4", {o1a, o1b, o2a, o1l});
    ASSERT_EQ(j.status, 0) << j.listing;
    const auto e = j.rows("Etot_(Welt.)");
    ASSERT_EQ(e.size(), 5u);
    EXPECT_NEAR(e[0], -7.2408680, 1e-6);
    EXPECT_NEAR(e[1], e[0], 1e-9 * 7.24);
    EXPECT_NEAR(e[2], -6.5891951, 1e-6);
    EXPECT_NEAR(e[3], e[0], 1e-9 * 7.24);
    EXPECT_NEAR(e[4], e[2], 1e-9 * 6.59);
}

// Coefficients read from a run of another level: more than the level's CSFs are refused.
TEST(ScfStageLevels, MixingCoefficientsFromAnotherLevelAreChecked) {
    ScfCase be1;
    be1.title = "be1 Be 1s2 2s2 + 1s2 2p2";
    be1.z = "4";
    be1.particles = "4";
    be1.configs = "given\n1s(2) 2s(2) :\n1s(2) 2p(2) :\nend";
    be1.mode = "-1 1 0 1 :";
    ScfCase be2 = be1;
    be2.title = "be2";
    be2.configs = "given\n1s(2) 2p(2) :\nend";
    be2.icmul = "1 :";
    be2.mode = "-1 3 1 0 :";
    be2.radial = "1 0.8\n2 0.6\n:\n:";
    {
        Job j("s5", {be1, be2});
        EXPECT_EQ(j.status, 1);
        EXPECT_EQ(j.rows("Etot_(Welt.)").size(), 1u);
        EXPECT_TRUE(j.has("ncfcwo"));
        EXPECT_TRUE(j.has(" too many coefficients read for ABS(icmul)=1. Use icmul=0 to rediagonalize"));
    }
    be2.mode = "-1 5 1 0 :";
    Job j("s5", {be1, be2});
    EXPECT_EQ(j.status, 1);
    EXPECT_TRUE(j.has(" Number of configurations read on file not correct for ndep=4"));
}

// Rows of exotic atoms: the pion's size (not in the potential) gives row 19 and no row 15; the
// antiproton gives row 15 and, with a point nucleus, row 19 = 0.  An orbital occupied only in a
// Brillouin-excluded CSF (3s of li3) still gets finite potentials on the results file.
TEST(ScfStageLevels, ExoticRowsAndEmptyOrbitalPotentials) {
    ScfCase pi6;
    pi6.title = "pi6 pionic C 1s";
    pi6.z = "6";
    pi6.particles = "1";
    pi6.exotic = "y pion";
    pi6.nucleus = "y 401 :";
    pi6.configs = "given\n1s@](1) :\nend";
    pi6.projection = "n\n    n";
    pi6.mode = "-1 1 0 0 :";
    ScfCase pb2 = pi6;
    pb2.title = "pb2 antiprotonic He";
    pb2.z = "2";
    pb2.exotic = "y pbar";
    pb2.nucleus = "y 401 0 :";
    pb2.particles = "3";
    pb2.configs = "given\n1s(2) 3d@](1) :\nend";
    pb2.jj = "5 :";
    ScfCase li3;
    li3.title = "li3 Li 1s2 2s + singles";
    li3.z = "3";
    li3.particles = "3";
    li3.configs = "build\n1s(2) 2s(1) :\nend\n2s 3s\nn\nn";
    li3.jj = "1 :";
    li3.mode = "-1 1 0 0 :";
    li3.radial = "0 0 0 0 0 0 0 1 :";
    Job j("s6", {pi6, pb2, li3});
    ASSERT_EQ(j.status, 0) << j.listing;
    EXPECT_EQ(j.rows("Etot_(Welt.)").size(), 3u);
    const auto size = j.rows("E(Part._siz)");
    ASSERT_EQ(size.size(), 2u);
    EXPECT_GT(size[0], 0.0);
    EXPECT_EQ(size[1], 0.0);
    EXPECT_EQ(j.rows("E(g-2p_bar_)").size(), 1u);
    const auto pots = test::lines(j.dir.read("s6.f07"));
    std::size_t numbers = 0;
    for (const auto& l : pots) {
        if (l.find("E") == std::string::npos) continue;
        ++numbers;
        EXPECT_EQ(l.find("NaN"), std::string::npos);
        EXPECT_EQ(l.find("Inf"), std::string::npos);
    }
    EXPECT_GE(numbers, 3u * 2011u);
}

// Configuration-interaction levels with a B-spline basis: the checks before the basis, and the
// basis itself not available yet.
TEST(ScfStageLevels, SplineBasisOfConfigurationInteraction) {
    ScfCase rc1;
    rc1.title = "rc1 He 1s 3s  rci";
    rc1.energy = "rci";
    rc1.files = "y n y y y";
    rc1.configs = "given\n1s(1) 3s(1) :\nend";
    rc1.mode = "-1 1 0 0 :";
    const struct {
        const char* basis;
        const char* configs;
        const char* message;
    } cases[] = {
        {"0 11", "given\n1s(1) 3s(1) :\nend", " cannot be zero to initialize spline array"},
        {"40 11", "given\n1s(1) 3s(1) :\nend", " B-spline configuration-interaction basis not available yet"},
        {"40 11", "given\n1s(2) :\n1s(1) 3s(1) :\nend",
         " No coefficient weight has been defined in a RCI or EAL calculation"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        ScfCase c = rc1;
        c.configs = k.configs;
        c.four_n = std::string("n\n    n\n    n\n    n\n    ") + k.basis + "\n    3s\nend";
        Job j("s7", {c});
        EXPECT_EQ(j.status, 1);
        EXPECT_TRUE(j.has(k.message)) << j.listing;
    }
}

}  // namespace
}  // namespace krv
