// Nuclear potential and charge density: point, uniform and Fermi models, the hadron finite-size
// correction against a direct integral, and the nucleus block of the listing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/qed/vacpol_extended.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_MathTRX/grid_calculus.h"
#include "tests/radial/nucleus_fixture.h"

namespace krv {
namespace {

class NuclearPotential : public test::NucleusTest {
  protected:
    // Nucleus and grid of atom z with the given records, then the potential for charge z.
    void build(int z, const NucleusInput &in = NucleusInput{}, int iparti = -1) {
        atom(z, iparti);
        NUCPOT_PAR_SET(in);
        NUCPOT_BLD(z);
    }
    // The origin series of vnuc at r.
    static double series_at(double r) {
        double s = 0.0;
        for (int k = 1; k <= 10; ++k)
            s += nucleus_param.ser_vnuc(k) * std::pow(r, k - 2);
        return s;
    }
    // Integral of cdnuc over points 1..n with its series.
    static double charge(int n, int b1) {
        FArray<double, 1> w = Mod_RadMesh.cdnuc;
        return VINT8P(w, nucleus_param.ser_vnuc2, nucleus_param.gam_cdnuc, 0, 1, n, b1, 0,
                      Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.hmesh, 10);
    }
};

NucleusInput rms_thick(double rms, double thick) {
    NucleusInput in;
    in.data_given = true;
    in.rms_read = in.thick_read = true;
    in.rms = rms;
    in.thick = thick;
    return in;
}

TEST_F(NuclearPotential, PointNucleus) {
    // A uniform nucleus first, so that stale density values would show.
    build(10);
    build(10, rms_thick(0.0, 0.0));
    const auto &n = nucleus_param;
    ASSERT_EQ(n.nuc, 1);
    for (int i = 1; i <= grid_param.npts; ++i)
        ASSERT_EQ(Mod_RadMesh.vnuc(i), -10.0 / Mod_RadMesh.r(i));
    EXPECT_EQ(n.ser_vnuc(1), -10.0);
    for (int k = 2; k <= 10; ++k)
        EXPECT_EQ(n.ser_vnuc(k), 0.0);
    for (int i = 1; i <= grid_param.npts; ++i)
        ASSERT_EQ(Mod_RadMesh.cdnuc(i), 0.0);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(n.ser_vnuc2(k), 0.0);
    EXPECT_EQ(n.gam_cdnuc, 0.0);
    EXPECT_EQ(n.nser_nuc, 0);
    EXPECT_EQ(grid_param.npnuc, 0);
    EXPECT_NEAR(series_at(Mod_RadMesh.r(1)), Mod_RadMesh.vnuc(1), 1e-10 * 10.0 / Mod_RadMesh.r(1));
}

TEST_F(NuclearPotential, UniformSphere) {
    build(45);
    const auto &n = nucleus_param;
    const auto &r = Mod_RadMesh.r;
    const auto &v = Mod_RadMesh.vnuc;
    const double z = 45.0, big_r = r(n.nuc);
    ASSERT_EQ(n.aferm, 0.0);
    EXPECT_EQ(grid_param.npnuc, n.nuc);
    EXPECT_EQ(n.nser_nuc, n.nuc);
    EXPECT_EQ(n.gam_cdnuc, 2.0);
    EXPECT_DOUBLE_EQ(n.ser_vnuc(2), -1.5 * z / big_r);
    EXPECT_DOUBLE_EQ(n.ser_vnuc(4), 0.5 * z / (big_r * big_r * big_r));
    for (int k : {1, 3, 5, 6, 7, 8, 9, 10})
        EXPECT_EQ(n.ser_vnuc(k), 0.0);
    // Continuous at R: the inner form there equals -Z/R, the value at r(nuc).
    EXPECT_DOUBLE_EQ(v(n.nuc), -z / big_r);
    EXPECT_NEAR(n.ser_vnuc(4) * big_r * big_r + n.ser_vnuc(2), v(n.nuc), 1e-14 * z / big_r);
    EXPECT_NEAR(v(n.nuc - 1), -z / (2 * big_r) * (3 - std::pow(r(n.nuc - 1) / big_r, 2)),
                1e-14 * z / big_r);
    EXPECT_NEAR(series_at(r(1)), v(1), 1e-10 * std::fabs(v(1)));
    EXPECT_NEAR(charge(n.nuc, n.nuc), 1.0, 1e-8);
    for (int i = n.nuc + 1; i <= grid_param.npts; ++i)
        ASSERT_EQ(Mod_RadMesh.cdnuc(i), 0.0);
}

// Derivative polynomials of the Fermi function in factored form (no cancellation near f = 1):
// P1 = f^2 - f, P2 = 2f^3 - 3f^2 + f, P3 = 6f^4 - 12f^3 + 7f^2 - f, with v = 1 - f.
double fermi_p(int n, double f, double v) {
    switch (n) {
    case 1:
        return -f * v;
    case 2:
        return -f * v * (2 * f - 1);
    default:
        return -f * v * (6 * f * f - 6 * f + 1);
    }
}

TEST_F(NuclearPotential, FermiDistribution) {
    struct Case {
        const char *what;
        int z;
        NucleusInput in;
    };
    for (const Case &c : {Case{"Z = 46, default thickness", 46, NucleusInput{}},
                          Case{"thick surface", 20, rms_thick(4.0, 4.0)}}) {
        build(c.z, c.in);
        const auto &n = nucleus_param;
        const auto &r = Mod_RadMesh.r;
        const auto &v = Mod_RadMesh.vnuc;
        const int npts = grid_param.npts;
        ASSERT_GT(n.aferm, 0.0) << c.what;
        EXPECT_EQ(grid_param.npnuc, 0);
        EXPECT_EQ(n.nser_nuc % 2, 1) << c.what;
        EXPECT_EQ(n.ser_vnuc(1), 0.0);
        EXPECT_EQ(n.gam_cdnuc, 2.0);
        EXPECT_NEAR(charge(n.nser_nuc, 0), 1.0, 1e-8) << c.what;
        EXPECT_NEAR(r(npts) * v(npts), -double(c.z), 1e-12 * c.z) << c.what;
        EXPECT_NEAR(series_at(r(1)), v(1), 1e-10 * std::fabs(v(1))) << c.what;
        // Density shape and its Taylor coefficients at the origin.
        const double cc = r(n.nuc), a = n.aferm;
        const double e = std::exp(-cc / a), f0 = 1 / (1 + e), v0 = e / (1 + e);
        auto fermi = [&](double x) { return 1.0 / (1.0 + std::exp((x - cc) / a)); };
        for (int i : {1, n.nuc, n.nser_nuc - 4})
            EXPECT_NEAR(Mod_RadMesh.cdnuc(i) / Mod_RadMesh.cdnuc(n.nuc),
                        r(i) * r(i) * fermi(r(i)) / (cc * cc * fermi(cc)), 1e-13)
                << c.what;
        // The potential against a direct integral of the normalised density:
        // V(r) = -Z [ (1/r) int_0^r rho + int_r^inf rho / s ]; the grid steps are about half the
        // diffuseness at the surface, which limits the agreement there to some 1e-7.
        auto direct = [&](double x) {
            auto rho = [&](double s2) { return s2 * s2 * fermi(s2); };
            const int m = 20000;
            const double top = cc + 60 * a;
            double norm = 0.0, inner = 0.0, outer = 0.0;
            for (int i = 0; i <= m; ++i) {
                const double wt = (i == 0 || i == m) ? 1 : (i % 2 ? 4 : 2);
                const double s1 = top * i / m;
                norm += wt * rho(s1) * top / (3 * m);
                const double si = x * i / m, so = x + (top - x) * i / m;
                inner += wt * rho(si) * x / (3 * m);
                outer += wt * rho(so) / so * (top - x) / (3 * m);
            }
            return -c.z * (inner / x + outer) / norm;
        };
        for (int i : {1, n.nuc / 2, n.nuc, n.nser_nuc - 10})
            EXPECT_NEAR(v(i), direct(r(i)), 2e-7 * std::fabs(v(i))) << c.what << " point " << i;
        double fact = 1.0;
        for (int k = 1; k <= 3; ++k) {
            fact *= k;
            const double want = fermi_p(k, f0, v0) / (fact * std::pow(a, k) * f0);
            EXPECT_NEAR(n.ser_vnuc2(k + 1) / n.ser_vnuc2(1), want, 1e-12 * std::fabs(want))
                << c.what << " P" << k;
        }
    }
}

// With the in-SCF vacuum polarisation the Uehling potential of the nuclear model is added point
// by point, and its fitted origin coefficients (in powers of c r) keep the series equal to
// vnuc(1).  An SCF step may build the potential for a charge zs other than znuc: the added part
// is then that of charge zs, in the points and in the series.
TEST_F(NuclearPotential, InScfVacuumPolarisation) {
    for (int z : {45, 46}) { // uniform sphere, Fermi distribution
        FArray<double, 1> vp_full;  // the added series for zs = z
        for (double frac : {1.0, 0.6}) {
            const double zs = frac * z;
            run_options.lvp_scf = false;
            build(z);
            NUCPOT_BLD(zs);
            const FArray<double, 1> plain = Mod_RadMesh.vnuc;
            const FArray<double, 1> plain_ser = nucleus_param.ser_vnuc;
            run_options.lvp_scf = true;
            vp_fermi_state = {};
            NUCPOT_BLD(zs);
            run_options.lvp_scf = false;
            const auto &n = nucleus_param;
            const auto &r = Mod_RadMesh.r;
            const VpFunction f = n.aferm > 0.0 ? V11FER : V11HOM;
            vp_fermi_state = {};
            for (int i = 1; i <= n.nuc; ++i) {
                const double u = frac * f(kVpLengthScale * r(i));
                ASSERT_LT(u, 0.0);
                EXPECT_NEAR(Mod_RadMesh.vnuc(i) - plain(i), u, 1e-9 * std::fabs(u))
                    << z << " " << frac << " " << i;
            }
            FArray<double, 1> vp_ser = n.ser_vnuc;
            for (int k = 1; k <= 10; ++k)
                vp_ser(k) -= plain_ser(k);
            EXPECT_EQ(vp_ser(1), 0.0);
            if (frac == 1.0)
                vp_full = vp_ser;
            for (int k = 2; k <= 10; ++k)
                EXPECT_NEAR(vp_ser(k), frac * vp_full(k), 1e-13 * std::fabs(vp_full(k)))
                    << z << " " << frac << " k=" << k;
            // The fit has as many terms as the series holds (constant to r^8), so the series
            // meets vnuc(1) for either model.
            EXPECT_NEAR(series_at(r(1)), Mod_RadMesh.vnuc(1), 1e-10 * std::fabs(Mod_RadMesh.vnuc(1)))
                << z << " " << frac;
            EXPECT_LT(Mod_RadMesh.vnuc(n.nuc + 1), plain(n.nuc + 1)) << z;
        }
    }
}

// Interaction of a uniform unit-charge sphere of radius big_r with one of radius a at centre
// distance d, by direct integration: the shell of radius s about the nucleus sees the average of
// the hadron potential phi_a over the shell, (G(s+d) - G(|s-d|)) / (2 s d) with G' = x phi_a(x).
double sphere_sphere(double big_r, double a, double d) {
    auto phi = [a](double x) { return x < a ? (3 - x * x / (a * a)) / (2 * a) : 1 / x; };
    auto g = [a](double x) {
        return x <= a ? (1.5 * x * x - 0.25 * x * x * x * x / (a * a)) / (2 * a)
                      : 0.625 * a + (x - a);
    };
    auto w = [&](double s) {
        if (s == 0.0 || d == 0.0)
            return phi(std::max(s, d));
        return (g(s + d) - g(std::fabs(s - d))) / (2 * s * d);
    };
    std::vector<double> cuts = {0.0, big_r};
    for (double k : {std::fabs(d - a), d + a, d})
        if (k > 0 && k < big_r)
            cuts.push_back(k);
    std::sort(cuts.begin(), cuts.end());
    double sum = 0.0;
    const int m = 4000; // Simpson intervals per segment
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
        const double lo = cuts[p], h = (cuts[p + 1] - lo) / m;
        for (int i = 0; i <= m; ++i) {
            const double s = lo + i * h;
            const double wt = (i == 0 || i == m) ? 1 : (i % 2 ? 4 : 2);
            sum += wt * 3 * s * s / (big_r * big_r * big_r) * w(s) * h / 3;
        }
    }
    return sum;
}

TEST_F(NuclearPotential, HadronFiniteSizeCorrection) {
    struct Case {
        const char *what;
        int z;
        NucleusInput in;
        int iparti;
    };
    for (const Case &c :
         {Case{"kaon in Pd (a < R)", 46, NucleusInput{}, 3},
          Case{"antiproton around a small nucleus (a > R)", 1, rms_thick(0.5, 0), 2},
          Case{"antiproton around a proton (a ~ R)", 1, NucleusInput{}, 2}}) {
        SetUp();
        atom(c.z, c.iparti);
        NUCPOT_PAR_SET(c.in);
        const double z = c.z, big_r = Mod_RadMesh.r(nucleus_param.nuc);
        const double a = hadron_rms_fm[c.iparti] * hadron_rms_to_radius;
        auto point_v = [&](double r) {
            return r > big_r ? 1 / r : (3 - r * r / (big_r * big_r)) / (2 * big_r);
        };
        const double scale = z / big_r;
        if (a < big_r) {
            EXPECT_NEAR(TFPPV(0.0), 3 * z * a * a / (10 * big_r * big_r * big_r), 1e-13 * scale)
                << c.what;
        }
        for (double x : {0.0, 0.3, 0.9, 1.0, 1.2, 1.7, 1.999}) {
            const double r = x * std::min(big_r, a) + (x > 1 ? (x - 1) * std::max(big_r, a) : 0.0);
            const double want = -z * (sphere_sphere(big_r, a, r) - point_v(r));
            EXPECT_NEAR(TFPPV(r), want, 1e-6 * std::fabs(want) + 1e-9 * scale)
                << c.what << " r=" << r;
        }
        // Zero beyond R + a, continuous at |R - a| and R + a.
        EXPECT_EQ(TFPPV(big_r + a), 0.0);
        EXPECT_EQ(TFPPV(2 * (big_r + a)), 0.0);
        for (double edge : {std::fabs(big_r - a), big_r + a})
            EXPECT_NEAR(TFPPV(edge * (1 - 1e-9)), TFPPV(edge * (1 + 1e-9)), 1e-6 * scale) << c.what;

        // In the potential: the series still matches vnuc at r(1); far points are untouched.
        exo_opts.lpart_size = 1;
        NUCPOT_BLD(z);
        const std::vector<double> with(Mod_RadMesh.vnuc.storage());
        EXPECT_NEAR(series_at(Mod_RadMesh.r(1)), with[0], 1e-10 * std::fabs(with[0])) << c.what;
        exo_opts.lpart_size = 0;
        NUCPOT_BLD(z);
        for (int i = 1; i <= grid_param.npts; ++i) {
            const double r = Mod_RadMesh.r(i);
            if (r >= big_r + a) {
                ASSERT_EQ(with[i - 1], Mod_RadMesh.vnuc(i)) << c.what << " " << i;
            } else if (r < 0.5 * (big_r + a)) {
                ASSERT_NEAR(with[i - 1] - Mod_RadMesh.vnuc(i), TFPPV(r), 1e-12 * scale) << c.what;
            }
        }
        // The correction follows the charge of the step.
        exo_opts.lpart_size = 1;
        NUCPOT_BLD(0.5 * z);
        EXPECT_NEAR(Mod_RadMesh.vnuc(1), 0.5 * with[0], 1e-13 * std::fabs(with[0])) << c.what;
        EXPECT_NEAR(series_at(Mod_RadMesh.r(1)), Mod_RadMesh.vnuc(1), 1e-10 * std::fabs(with[0]));
    }
    SetUp();
    atom(1, 1);
    NUCPOT_PAR_SET(NucleusInput{});
    expect_fatal([] { TFPPV(0.0); }, " Particle with finite size must be pion kaon sigma or pbar");
    EXPECT_TRUE(listed("tfppv"));
}

} // namespace
} // namespace krv
