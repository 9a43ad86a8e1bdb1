// Vacuum-polarisation functions: fitted point-nucleus forms against the spectral integrals,
// the closed forms in modified Bessel functions against direct quadrature, the extended-nucleus
// potentials against each other and against the point form, and the physics of the Uehling
// energy of a hydrogen-like 1s level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/qed/vacpol_extended.h"
#include "Prg_KWRVZOQ/qed/vacpol_point.h"
#include "tests/Prg_MathTRX/math_fixture.h"

namespace krv {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHartreeEv = 27.2113845;
constexpr double kC = 137.03599911;
constexpr double kAlpha = 1.0 / kC;

double rel(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

// chi_n(z) by direct quadrature: t = cosh u turns the integrand into a smooth, doubly
// exponentially decaying function of u; Gauss-Legendre on short intervals.
double chi_direct(int n, double z) {
    std::vector<double> x(40), w(40);
    double s = 0.0;
    for (double lo = 0.0; lo < 12.0; lo += 0.25) {
        GAULEG(lo, lo + 0.25, x.data(), w.data(), 40);
        for (int i = 0; i < 40; ++i) {
            const double c = std::cosh(x[i]), sh = std::sinh(x[i]);
            const double arg = -z * c - (n + 1) * std::log(c);
            if (arg < -700) continue;
            s += w[i] * std::exp(arg) * (1.0 + 0.5 / (c * c)) * sh * sh;
        }
    }
    return s;
}

TEST(VacPolPoint, UehlingForms) {
    EXPECT_NEAR(V11QED(0.0, 1), 0.88357293375, 1e-14);
    EXPECT_NEAR(V11QED(0.0, 1), 9.0 * kPi / 32.0, 1e-10);
    const double below = V11QED(1.0, 0), above = V11QED(std::nextafter(1.0, 2.0), 0);
    EXPECT_NEAR(below, 0.17793357899, 1e-10);
    EXPECT_LT(rel(below, 0.1779335788892), 1e-9);
    EXPECT_LT(rel(above, below), 5e-9);
    EXPECT_EQ(V11QED(500.0001, 0), 0.0);
    EXPECT_EQ(V11QED(1e4, 1), 0.0);
    EXPECT_GT(V11QED(500.0, 0), 0.0);
    EXPECT_LT(V11QED(500.0, 0), 1e-215);
    EXPECT_NEAR(V11QED(1e-300, 0), -std::log(1e-300) - 0.71740181754, 1e-8);
    // Both functions against the spectral integrals over a table of x.
    // The accuracy of the fitted constants: chi_1 to about 1e-9 below x = 1.5, both to a few
    // 1e-7 up to x = 5, and a few 1e-5 in the exponential tail.
    struct Fit {
        double x, tol0, tol1;
    };
    const Fit fits[] = {{0.01, 1e-10, 1e-10}, {0.1, 1e-10, 3e-9}, {0.5, 1e-9, 3e-7}, {0.9, 1e-9, 3e-7},
                        {1.5, 1e-8, 3e-9},    {3.0, 1e-7, 3e-8},  {5.0, 3e-7, 3e-7}, {10.0, 5e-5, 1e-6},
                        {40.0, 5e-5, 1e-5}};
    for (const Fit& f : fits) {
        EXPECT_LT(rel(V11QED(f.x, 0), chi_direct(1, f.x)), f.tol0) << f.x;
        EXPECT_LT(rel(V11QED(f.x, 1), chi_direct(2, f.x)), f.tol1) << f.x;
    }
}

TEST(VacPolPoint, KallenSabryAndWichmannKrollForms) {
    EXPECT_EQ(V21QED(0.0, 1), 0.00693417009645554);
    EXPECT_NEAR(V21QED(1e-14, 1), V21QED(0.0, 1), 1e-13);  // the companion is continuous at 0
    const double up = std::nextafter(2.0, 3.0);
    EXPECT_LT(rel(V21QED(2.0, 0), 3.7135e-4), 2e-4);
    EXPECT_LT(rel(V21QED(up, 0), 3.5717e-4), 2e-4);
    EXPECT_LT(rel(V21QED(2.0, 1), 2.5314e-4), 2e-4);
    EXPECT_LT(rel(V21QED(up, 1), 2.3811e-4), 2e-4);
    const double r4 = 4.0 / kC;
    EXPECT_LT(rel(V13QED(r4), 9.285e-6), 2e-4);
    EXPECT_LT(rel(V13QED(std::nextafter(r4, 1.0)), 1.105e-5), 5e-4);
    // A jump of about 0.04 % at x = 0.001.
    const double jump = V13QED(0.001 * (1 + 1e-12) / kC) / V13QED(0.001 * (1 - 1e-12) / kC) - 1.0;
    EXPECT_GT(std::fabs(jump), 1e-4);
    EXPECT_LT(std::fabs(jump), 1e-3);
}

TEST(VacPolKernels, BesselAndSpectralIntegrals) {
    struct K {
        double x, k0, k1;
    };
    const K ks[] = {{0.01, 4.721244730161095, 99.973894118296248},
                    {0.3, 1.3724600605442974, 3.055992033457325},
                    {1, 0.42102443824070833, 0.60190723019723457},
                    {1.99, 0.1153017675517768, 0.14171756162240131},
                    {2, 0.11389387274953344, 0.13986588181652243},
                    {3.7, 0.015630659921626662, 0.017628035102223267},
                    {10, 1.7780062316167652e-5, 1.8648773453825585e-5},
                    {50, 3.4101677497894955e-23, 3.4441022267175556e-23},
                    {300, 3.7236948548891433e-132, 3.7298958583323727e-132}};
    for (const K& k : ks) {
        double k0, k1;
        BESSIK(k.x, 0.0, k0);
        BESSIK(k.x, 1.0, k1);
        EXPECT_LT(rel(k0, k.k0), 1e-14) << k.x;
        EXPECT_LT(rel(k1, k.k1), 1e-14) << k.x;
    }
    EXPECT_LT(rel(RKI1(0.1), 1.2286318830369222), 1e-13);
    EXPECT_LT(rel(RKI1(1.0), 0.32828647817111835), 1e-13);
    EXPECT_NEAR(RKI1(4.5), 0.0058688294, 1e-10);
    EXPECT_LT(rel(RKI1(std::nextafter(4.5, 0.0)), RKI1(4.5)), 1e-9);
    EXPECT_LT(rel(RKI1(8.0), 0.0001388415054529972), 1e-13);
    // Far out the closed forms of chi_n cancel to a part in 1e5 (z = 50): Ki1 must hold to the
    // last digits there, which an asymptotic series of 1e-9 accuracy does not.
    EXPECT_LT(rel(RKI1(20.0), 5.608816316551497e-10), 1e-13);
    EXPECT_LT(rel(RKI1(50.0), 3.3771991805743436e-23), 1e-13);

    EXPECT_EQ(RKSI2(0.0), 0.8835729338221293);
    double c3, c4;
    RKSI34(0.0, c3, c4);
    EXPECT_EQ(c3, 0.4);
    EXPECT_EQ(c4, 0.2454369260617026);
    for (double z : {0.05, 0.1, 0.7, 1.0, 2.0, 3.5, 4.49, 4.5, 6.0, 12.0}) {
        double c1, cm1, cm3;
        RKSI1M13(z, c1, cm1, cm3);
        RKSI34(z, c3, c4);
        EXPECT_LT(rel(c1, chi_direct(1, z)), 1e-9) << z;
        EXPECT_LT(rel(cm1, chi_direct(-1, z)), 1e-9) << z;
        EXPECT_LT(rel(cm3, chi_direct(-3, z)), 1e-9) << z;
        EXPECT_LT(rel(RKSI2(z), chi_direct(2, z)), 1e-9) << z;
        EXPECT_LT(rel(c3, chi_direct(3, z)), 1e-9) << z;
        EXPECT_LT(rel(c4, chi_direct(4, z)), 1e-9) << z;
    }
    EXPECT_EQ(Mod_TracErr.nsub, 0);
}

// A grid whose point nuc lies on the nuclear radius, as the grid builder leaves it.
class ExtendedNucleus : public test::MathListing {
protected:
    void SetUp() override {
        test::MathListing::SetUp();
        saved_r_ = Mod_RadMesh.r;
        saved_nuc_ = nucleus_param;
        Mod_RadMesh.r.allocate(400);
        for (int i = 1; i <= 400; ++i) Mod_RadMesh.r(i) = r1_ * std::exp(0.05 * (i - 1));
        nucleus_param.nuc = 41;
        nucleus_param.znuc = 46.0;
        vp_fermi_state = {};
    }
    void TearDown() override {
        Mod_RadMesh.r = saved_r_;
        nucleus_param = saved_nuc_;
        vp_fermi_state = {};
        test::MathListing::TearDown();
    }
    double radius_bohr() const { return Mod_RadMesh.r(41); }
    // The point-nucleus Uehling potential at x.
    static double point(double x) { return -(2.0 * nucleus_param.znuc / (3.0 * kPi * x)) * V11QED(2.0 * x, 0); }

    const double r1_ = 1.1e-4 * std::exp(-0.05 * 40);  // r(41) = 1.1e-4 bohr
    FArray<double, 1> saved_r_;
    nucleus_param_t saved_nuc_;
};

TEST_F(ExtendedNucleus, UniformSphere) {
    const double rr = radius_bohr() * kC;  // R in reduced Compton wavelengths
    // Finite and negative at the origin, proportional to Z.
    const double v0 = V11HOM(0.0);
    EXPECT_TRUE(std::isfinite(v0));
    EXPECT_LT(v0, 0.0);
    EXPECT_EQ(V11HOM(1e-41), v0);
    const double v46 = V11HOM(0.3 * rr);
    nucleus_param.znuc = 23.0;
    EXPECT_LT(rel(V11HOM(0.3 * rr), 0.5 * v46), 1e-15);
    nucleus_param.znuc = 46.0;
    // Continuity: origin -> inside (quadratic in x) -> at R -> outside -> far form.
    EXPECT_LT(rel(V11HOM(1e-3 * rr), v0), 1e-5);
    // Deep inside the differences of the inside form are replaced by their expansion in x; the
    // two meet where the expansion stops (x = R/100), within the scatter of the differences.
    const double xt = 0.01 * rr;
    EXPECT_LT(rel(V11HOM(std::nextafter(xt, 0.0)), V11HOM(xt)), 1e-9);
    for (double f : {0.5, 2.0, 5.0}) {  // smooth quadratic rise: V(x) - V(0) ~ x^2
        const double ratio = (V11HOM(f * xt) - v0) / (V11HOM(xt) - v0);
        EXPECT_NEAR(ratio, f * f, 1e-3 * f * f) << f;
    }
    EXPECT_LT(rel(V11HOM(std::nextafter(rr, 1.0)), V11HOM(rr)), 1e-9);
    const double xs = 2.5 - rr;  // 2(x + R) = 5
    EXPECT_LT(rel(V11HOM(std::nextafter(xs, 10.0)), V11HOM(xs)), 2e-9);
    // Far from the nucleus: the point form plus the finite-size term 0.4 R^2 chi_-1/chi_1.
    for (double x : {0.5, 1.0, 3.0}) {
        double c1, cm1, cm3;
        RKSI1M13(2.0 * x, c1, cm1, cm3);
        const double size_term = 0.4 * rr * rr * cm1 / c1;
        const double d = V11HOM(x) / point(x) - 1.0;
        EXPECT_GT(d, 0.5 * size_term) << x;
        EXPECT_LT(d, 1.5 * size_term) << x;
    }
}

TEST_F(ExtendedNucleus, FermiDistribution) {
    const double rr = radius_bohr() * kC;
    // Thickness -> 0: the uniform sphere.
    nucleus_param.aferm = 1e-3 * radius_bohr();
    for (double x : {0.0, 0.5 * rr, 2.0 * rr, 0.1, 1.0}) {
        const double vf = V11FER(x), vh = V11HOM(x);
        EXPECT_LT(rel(vf, vh), 1e-3) << x;
        EXPECT_LT(vf, 0.0);
    }
    // A realistic surface: increasing x switches to the multipole form, which agrees with the
    // quadrature; a smaller x goes back to quadrature.
    nucleus_param.aferm = 0.1 * radius_bohr();
    vp_fermi_state = {};
    double x = 1e-4;
    while (!vp_fermi_state.asymptotic && x < 10.0) {
        V11FER(x);
        x *= 1.2;
    }
    ASSERT_TRUE(vp_fermi_state.asymptotic);
    const double far = 2.0 * x;
    const double v_multipole = V11FER(far);
    V11FER(1e-4);
    EXPECT_FALSE(vp_fermi_state.asymptotic);
    // The same point by quadrature, from a fresh set-up.
    vp_fermi_state = {};
    const double v_quad = V11FER(far);
    EXPECT_FALSE(vp_fermi_state.asymptotic);
    // The quadrature carries the few 1e-7 error of the fitted chi_2 kernel.
    EXPECT_LT(rel(v_multipole, v_quad), 3e-7);
    EXPECT_TRUE(std::isfinite(V11FER(0.0)));
    // Far from the nucleus: differs from the point form by about the finite-size term.
    double c1, cm1, cm3;
    RKSI1M13(2.0, c1, cm1, cm3);
    vp_fermi_state = {};
    const double d = V11FER(1.0) / point(1.0) - 1.0;
    EXPECT_GT(d, 0.2 * 0.4 * rr * rr * cm1 / c1);
    EXPECT_LT(d, 3.0 * 0.4 * rr * rr * cm1 / c1);
    // t = R is accepted.
    nucleus_param.aferm = radius_bohr();
    vp_fermi_state = {};
    EXPECT_TRUE(std::isfinite(V11FER(0.0)));
    EXPECT_TRUE(std::isfinite(V11FER(0.5)));
}

// The sphere's potential against the point-charge potential averaged over its charge:
// V(x) = Z / (pi R^3 2x) int_0^R s [chi_2(2(x + s)) - chi_2(2|x - s|)] ds (from chi_2' = -chi_1),
// on pieces halving towards s = x, where the integrand has its |x - s| ln|x - s| point.  A large
// sphere (R = 2, so that 2(x + R) > 5 inside it) must keep the inside form for x <= R.
TEST_F(ExtendedNucleus, UniformSphereAgainstItsCharge) {
    std::vector<double> u(24), w(24);
    auto averaged = [&](double x, double rr) {
        auto piece = [&](double lo, double hi) {
            GAULEG(lo, hi, u.data(), w.data(), 24);
            double s = 0.0;
            for (int i = 0; i < 24; ++i)
                s += w[i] * u[i] * (RKSI2(2.0 * (x + u[i])) - RKSI2(2.0 * std::fabs(x - u[i])));
            return s;
        };
        auto halving = [&](double lo, double hi, bool toward_hi) {
            double s = 0.0, b = hi - lo;
            for (int k = 0; k < 45; ++k, b *= 0.5)
                s += toward_hi ? piece(hi - b, hi - 0.5 * b) : piece(lo + 0.5 * b, lo + b);
            return s + (toward_hi ? piece(hi - b, hi) : piece(lo, lo + b));
        };
        const double s = x < rr ? halving(0.0, x, true) + halving(x, rr, false) : halving(0.0, rr, true);
        return nucleus_param.znuc / (kPi * rr * rr * rr) * s / (2.0 * x);
    };
    struct Case {
        double radius, x_r, tol;  // radius in reduced Compton wavelengths, x / R
    };
    const double r0 = radius_bohr() * kC;
    const Case cases[] = {{r0, 1e-3, 1e-10},     {r0, 0.011, 2e-10},     {r0, 0.3, 1e-10},
                          {r0, 1.0, 1e-10},      {r0, 1.5, 1e-10},       {r0, 0.3 / r0, 1e-10},
                          {r0, 2.4 / r0, 2e-9},  {r0, 3.0 / r0, 1e-10},  {2.0, 0.15, 1e-10},
                          {2.0, 0.3, 1e-10},     {2.0, 0.95, 1e-10},     {2.0, 1.0, 1e-10}};
    const FArray<double, 1> grid = Mod_RadMesh.r;
    for (const Case& c : cases) {
        for (int i = 1; i <= 400; ++i) Mod_RadMesh.r(i) = grid(i) * c.radius / r0;
        const double rr = radius_bohr() * kC, x = c.x_r * rr;
        EXPECT_LT(rel(V11HOM(x), averaged(x, rr)), c.tol) << "R " << rr << " x " << x;
    }
}

// Normalisation and moments of the Fermi density against the Sommerfeld expansion, which ends
// after a few terms for a power weight: int_0^inf s^m / (1 + exp((s - R)/t)) ds = R^(m+1)/(m+1)
// + (pi^2/6) t^2 m R^(m-1) + (7 pi^4/360) t^4 m(m-1)(m-2) R^(m-3) + (31 pi^6/15120) t^6 m!/(m-6)!
// R^(m-5), up to terms of order exp(-R/t), here exp(-20).
TEST_F(ExtendedNucleus, FermiMoments) {
    nucleus_param.aferm = 0.05 * radius_bohr();
    V11FER(0.0);
    const double c = radius_bohr() * kC, p2 = kPi * kPi * std::pow(0.05 * c, 2);
    const double i0 = std::pow(c, 3) / 3 + p2 * c / 3;
    const double i1 = std::pow(c, 5) / 5 + (2.0 / 3) * p2 * std::pow(c, 3) + (7.0 / 15) * p2 * p2 * c;
    const double i2 = std::pow(c, 7) / 7 + p2 * std::pow(c, 5) + (7.0 / 3) * p2 * p2 * std::pow(c, 3) +
                      (31.0 / 21) * p2 * p2 * p2 * c;
    EXPECT_LT(rel(vp_fermi_state.norm, 1.0 / (4.0 * kPi * i0)), 1e-10);
    EXPECT_LT(rel(vp_fermi_state.m2, i1 / i0), 1e-10);
    EXPECT_LT(rel(vp_fermi_state.m4, i2 / i0), 1e-10);
}

// The origin fit with the number of terms asked for: coef(1) = f(0) exactly, the fitted series
// reproduces f at its sample points, and nothing beyond ndev is written.
TEST_F(ExtendedNucleus, OriginFit) {
    nucleus_param.aferm = 0.1 * radius_bohr();
    struct Case {
        VpFunction f;
        int ndev;
        double tol;
    };
    // The Fermi values hold about 1e-13 (graded quadrature); what the fit leaves, a few 1e-10,
    // is the origin value by chi_1 against the limit x -> 0 of the chi_2 quadrature.
    const Case cases[] = {{V11HOM, 10, 1e-9}, {V11HOM, 9, 1e-9}, {V11FER, 10, 1e-9}, {V11FER, 9, 1e-9}};
    for (const Case& cs : cases) {
        double coef[10];
        for (double& c : coef) c = 7.0;  // sentinel
        vp_fermi_state = {};
        V11COE(coef, cs.ndev, cs.f, kC);
        vp_fermi_state.x_prev = 0.0;
        vp_fermi_state.asymptotic = false;
        EXPECT_EQ(coef[0], cs.f(0.0));
        for (int k = cs.ndev; k < 10; ++k) EXPECT_EQ(coef[k], 7.0) << cs.ndev;
        const double h = kC * Mod_RadMesh.r(1) / 90.0;
        double worst = 0.0;
        for (int i = 1; i < 90; ++i) {
            const double y = i * h;
            double s = 0.0, p = 1.0;
            for (int k = 0; k < cs.ndev; ++k) {
                s += coef[k] * p;
                p *= y;
            }
            worst = std::max(worst, rel(s, cs.f(y)));
        }
        EXPECT_LT(worst, cs.tol) << (cs.f == V11HOM ? "sphere " : "Fermi ") << cs.ndev;
    }
}

// The Fermi quadrature near the origin against the same integrals on a finely graded set of
// pieces (40 halvings towards s = 0 and s = x on both sides): the logarithmic points of the
// integrands must not leave errors of the 100-node rule.
TEST_F(ExtendedNucleus, FermiQuadratureNearTheOrigin) {
    nucleus_param.aferm = 0.1 * radius_bohr();
    vp_fermi_state = {};
    const double v0 = V11FER(0.0);
    vp_fermi_param_t& p = vp_fermi_param;
    const double a = p.r - p.t, b = p.r + p.t, t = p.t;
    auto pieces = [&](VpFunction f, std::vector<double> br) {
        std::sort(br.begin(), br.end());
        double s = 0.0;
        for (std::size_t i = 0; i + 1 < br.size(); ++i) {
            p.laguerre = false;
            p.o = br[i];
            p.g = br[i + 1] - br[i];
            s += GLEG(npt_leg, f);
        }
        p.laguerre = true;
        p.o = b;
        p.g = t;
        s += GLAG(npt_lag, f);
        p.laguerre = false;
        return s;
    };
    const double zf = (2.0 / 3.0) * nucleus_param.znuc;
    std::vector<double> br0 = {0.0, a, b};
    for (int k = 1; k <= 40; ++k) br0.push_back(a * std::ldexp(1.0, -k));
    EXPECT_LT(rel(v0, -zf * 4.0 * vp_fermi_state.norm * pieces(FEKI1, br0)), 1e-12);
    const double h = kC * Mod_RadMesh.r(1) / 90.0;
    for (double x : {h, 30 * h, 90 * h, 0.5 * a, a}) {
        vp_fermi_state.x_prev = 0.0;
        vp_fermi_state.asymptotic = false;
        const double v = V11FER(x);
        p.x = x;
        std::vector<double> br = {0.0, x, a, b};
        for (int k = 1; k <= 40; ++k) {
            const double dl = x * std::ldexp(1.0, -k), dr = (x < a ? a - x : b - x) * std::ldexp(1.0, -k);
            br.insert(br.end(), {dl, x - dl, x + dr});
        }
        EXPECT_LT(rel(v, -zf * (vp_fermi_state.norm / x) * pieces(RINTV11, br)), 1e-12) << x / a;
    }
}

TEST_F(ExtendedNucleus, FatalReports) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    double coef[11];
    const std::vector<Case> cases = {
        {"thick > R",
         [] {
             nucleus_param.aferm = 1.01 * Mod_RadMesh.r(41);
             vp_fermi_state = {};
             V11FER(0.5);
         },
         " thick > radnuc "},
        {"ndev", [&] { V11COE(coef, 11, V11HOM, kC); }, " must belower than 10"},
        {"x = 0, n = 0", [] { V11QED(0.0, 0); }, "  x equal zero and N not equal to 1"},
        {"n = 2", [] { V11QED(1.0, 2); }, "  n not equal to 0 or 1"},
        {"n = -1 Kallen-Sabry", [] { V21QED(1.0, -1); }, "  n not equal to 0 or 1"},
        {"x < 0", [] { V11QED(-1.0, 0); }, "  x lower than 0"},
        {"gleg 101", [] { GLEG(101, FERMDIB); }, " n exceeds maximum value"},
        {"glag 97", [] { GLAG(97, FERMDIB); }, " n exceeds maximum value"},
        {"sum_lagleg 97 Laguerre", [] { SUM_LAGLEG(97, FERMDIB, 1); },
         " n exceeds maximum value Laguerre integration"},
        {"sum_lagleg 101 Legendre", [] { SUM_LAGLEG(101, FERMDIB, 0); },
         " n exceeds maximum value Legendre integration"},
        {"chi at z = 0",
         [] {
             double c1, cm1, cm3;
             RKSI1M13(0.0, c1, cm1, cm3);
         },
         " z should not be 0 for this function"},
        {"K of negative order",
         [] {
             double k;
             BESSIK(1.0, -1.0, k);
         },
         " xnu should not be negative"},
        {"K at x = 0",
         [] {
             double k;
             BESSIK(0.0, 0.0, k);
         },
         " x should not be negative"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fresh_listing();
        const std::vector<std::string> out = stop_listing(k.call);
        EXPECT_GE(find_line(out, k.message), 0);
        EXPECT_TRUE(contains(out, " FATAL ERROR JOB ENDED"));
    }
}

// Uehling energy of the exact point-nucleus Dirac 1s density, D(r) = (2Z)^(2g+1) r^(2g)
// exp(-2Zr) / Gamma(2g+1), g = sqrt(1 - (alpha Z)^2).
TEST(VacPolPhysics, UehlingEnergyOfHydrogenLike1s) {
    struct Case {
        double z, ev;
    };
    const Case cases[] = {{1, -8.89872e-7}, {10, -8.39613e-3}, {40, -2.085975}};
    std::vector<double> x(32), w(32);
    for (const Case& c : cases) {
        const double g = std::sqrt(1.0 - std::pow(kAlpha * c.z, 2));
        // s = 2 Z r on logarithmic intervals: int s^(2g) e^-s V(s/(2Z)) ds / Gamma(2g+1).
        double e = 0.0;
        for (double lw = std::log(1e-14); lw < std::log(80.0); lw += 0.5) {
            GAULEG(lw, lw + 0.5, x.data(), w.data(), 32);
            for (int i = 0; i < 32; ++i) {
                const double s = std::exp(x[i]);
                const double r = s / (2.0 * c.z);
                const double v = -(2.0 * kAlpha * c.z / (3.0 * kPi * r)) * V11QED(2.0 * kC * r, 0);
                e += w[i] * s * std::pow(s, 2.0 * g) * std::exp(-s) * v;
            }
        }
        e /= std::tgamma(2.0 * g + 1.0);
        EXPECT_LT(rel(e * kHartreeEv, c.ev), 1e-5) << c.z;
    }
}

}  // namespace
}  // namespace krv
