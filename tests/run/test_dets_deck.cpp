// Determinants, J^2 eigenstates and LSJ labels as a user sees them: the listing of "krv" decks
// with ldoscf = n, the kept energy-expression file and its read-back checks on a later run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using krv::test::lines;

// The carbon deck of the determinant phase: Z, energy-file answers, particles, configuration, 2J.
std::string deck(int z, const std::string& files, int npart, const std::string& cfg, int jj2) {
    std::string s = "*cj0 carbon 2p2 J=0\n";
    for (const std::string& r :
         {std::string("    :"), std::string("    n"), "    " + std::to_string(z), std::string("    krv"),
          "    " + files, std::string("    neg"), std::string("    n"), std::string("    ener"),
          std::string("    n n :"), std::string("    n"), std::string("    n"), std::string("    n"),
          "    " + std::to_string(npart), std::string("    given"), "    " + cfg + " :", std::string("end"),
          "    " + std::to_string(jj2) + " :", std::string("    n"), std::string("**")})
        s += r + "\n";
    return s;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
bool has_line(const std::string& text, const std::string& want) {
    for (const std::string& l : lines(text))
        if (rtrim(l) == want) return true;
    return false;
}
bool has_text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DeterminantDecks, CarbonJ0AndItsEnergyFile) {
    JobDir job;
    job.write("krvzoq.dat", "    : ne :\n");
    job.write("ne.f05", deck(6, "y y n n", 6, "1s(2) 2s(2) 2p(2)", 0));
    ASSERT_EQ(job.run().status, 0);
    const std::string l = job.read("ne.f06");
    EXPECT_TRUE(has_line(l, " Build eigenstates for J=  0     and Jz=  0"));
    EXPECT_TRUE(has_text(l, " jj Configuration # "));
    EXPECT_TRUE(has_line(l, " (     2 determinants)"));
    EXPECT_TRUE(has_text(l, " CPU Time for eigenstates of J^2 "));
    EXPECT_TRUE(has_text(l, " total number of determinants"));
    EXPECT_TRUE(has_line(l, " ********************* Going from pure jj to LSJ coupling *********************"));
    EXPECT_TRUE(has_line(l, " Eigenvalue   1 =  2.0206186D+00  L=   1  S=   1    level  [3P0]#1"));
    bool second = false;
    for (const std::string& x : lines(l))
        if (x.rfind(" Eigenvalue   2 =", 0) == 0 && x.size() > 32 &&
            rtrim(x.substr(32)) == "  L=   0  S=   0    level  [1S0]#1")
            second = true;  // its eigenvalue is zero up to rounding: digits not compared
    EXPECT_TRUE(second);
    EXPECT_TRUE(has_text(l, " CPU Time for  angular + energy was "));
    // The kept file: formatted header of five integers in 6I10.
    ASSERT_TRUE(job.exists("necj0_1.f08"));
    const std::vector<std::string> f = lines(job.read("necj0_1.f08"));
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[0], "         4         2        -1         0         0");

    // Again with "compute and keep": the file exists (STATUS NEW).
    EXPECT_EQ(job.run().status, 1);
    EXPECT_TRUE(has_text(job.read("ne.f06"), " do_ener= T   keep_ener= T   kbin_f8=   F"));
    // Read back instead: the header check passes and the labels are built again.
    job.write("ne.f05", deck(6, "n y n n", 6, "1s(2) 2s(2) 2p(2)", 0));
    EXPECT_EQ(job.run().status, 0);
    EXPECT_TRUE(has_line(job.read("ne.f06"), " Eigenvalue   1 =  2.0206186D+00  L=   1  S=   1    level  [3P0]#1"));
    // The same file for 2J = 4 is refused.
    job.write("ne.f05", deck(6, "n y n n", 6, "1s(2) 2s(2) 2p(2)", 4));
    EXPECT_EQ(job.run().status, 1);
    EXPECT_TRUE(has_text(job.read("ne.f06"), " j read from unit iba_fil, is not = jjtot"));
}

TEST(DeterminantDecks, LabelsOfSmallLevels) {
    struct Case {
        int z, npart, jj2;
        const char* cfg;
        std::vector<std::string> want;  // listing lines, trailing blanks dropped
    };
    const std::vector<Case> cases = {
        {3, 3, 1, "1s(2) 2p(1)", {" Eigenvalue   1 =  2.0077320D+00  L=   1  S=   1/2  level  [2P1/2]#1"}},
        {7, 3, 3, "2p(3)",
         {" Eigenvalue   1 =  6.0077320D+00  L=   2  S=   1/2  level  [2D3/2]#1",
          " Eigenvalue   2 =  2.0077320D+00  L=   1  S=   1/2  level  [2P3/2]#1",
          " Eigenvalue   3 =  3.8659794D-02  L=   0  S=   3/2  level  [4S3/2]#1"}},
        // d3: 4F, 2D twice (two seniorities, one eigenvalue), 4P and 2P at J = 3/2; the three
        // terms with J = 9/2; eigenvalues L(L+1) + S(S+1)/97.
        {23, 3, 3, "3d(3)",
         {" Eigenvalue   1 =  1.2038660D+01  L=   3  S=   3/2  level  [4F3/2]#1",
          " Eigenvalue   2 =  6.0077320D+00  L=   2  S=   1/2  level  [2D3/2]#1",
          " Eigenvalue   3 =  6.0077320D+00  L=   2  S=   1/2  level  [2D3/2]#2",
          " Eigenvalue   4 =  2.0386598D+00  L=   1  S=   3/2  level  [4P3/2]#1",
          " Eigenvalue   5 =  2.0077320D+00  L=   1  S=   1/2  level  [2P3/2]#1"}},
        {23, 3, 9, "3d(3)",
         {" Eigenvalue   1 =  3.0007732D+01  L=   5  S=   1/2  level  [2H9/2]#1",
          " Eigenvalue   2 =  2.0007732D+01  L=   4  S=   1/2  level  [2G9/2]#1",
          " Eigenvalue   3 =  1.2038660D+01  L=   3  S=   3/2  level  [4F9/2]#1"}},
        {10, 10, 0, "1s(2) 2s(2) 2p(6)", {" Build eigenstates for J=  0     and Jz=  0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        JobDir job;
        job.write("krvzoq.dat", "    : ne :\n");
        job.write("ne.f05", deck(c.z, "y y n n", c.npart, c.cfg, c.jj2));
        EXPECT_EQ(job.run().status, 0);
        const std::string l = job.read("ne.f06");
        for (const std::string& w : c.want) EXPECT_TRUE(has_line(l, w)) << w;
        // No further level beyond the quoted ones (the closed shell has exactly one).
        int n_eig = 0, want_eig = 0;
        for (const std::string& x : lines(l)) n_eig += x.rfind(" Eigenvalue", 0) == 0;
        for (const std::string& w : c.want) want_eig += w.rfind(" Eigenvalue", 0) == 0;
        EXPECT_EQ(n_eig, want_eig > 0 ? want_eig : 1);
        if (c.z == 10) {
            EXPECT_TRUE(has_text(l, "level  [1S0]#1"));
        }
    }
    // 2J = 1 for six electrons: no configuration state function.
    JobDir job;
    job.write("krvzoq.dat", "    : ne :\n");
    job.write("ne.f05", deck(6, "y y n n", 6, "1s(2) 2s(2) 2p(2)", 1));
    EXPECT_EQ(job.run().status, 1);
    EXPECT_TRUE(has_text(job.read("ne.f06"), "No configuration with requested total angular momentum"));
}

}  // namespace
