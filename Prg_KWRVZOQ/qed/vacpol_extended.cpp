// Uehling potential of a uniform or Fermi-distributed nucleus and the special functions it
// rests on.
#include "Prg_KWRVZOQ/qed/vacpol_extended.h"

#include <cmath>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/qed/vacpol_point.h"
#include "Prg_MathTRX/array_view.h"

namespace krv {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInvPi = 0.3183098861837907;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kFourPi = 12.566370614359172;
constexpr double kEuler = 0.5772156649015329;
constexpr double kTiny = 1e-40;

// K_nu by Temme's method.
constexpr double kKEps = 2.220446049250313e-16;
constexpr int kKMaxIt = 10000;
constexpr double kKXmin = 2.0;

// Ki1: series below, asymptotic expansion above.
constexpr double kKi1Switch = 4.5;
constexpr double kKi1Tol = 1e-15;
constexpr int kKi1MinTerms = 4;
constexpr int kKi1MaxTerms = 100;
constexpr double kKi1Decay = 40.0;                          // range of the trapezoidal rule
constexpr double kKi1TrapezoidK = 9.8696044010893586;       // pi^2: step pi^2 / (x + 40)
constexpr double kKi1Underflow = 745.0;                     // exp(-x) underflows beyond

// Fermi quadrature.
constexpr double kFermiCut = 700.0;       // exp(y) beyond: density taken as 0
constexpr double kMultipoleTol = 1e-7;    // agreement that switches to the multipole form
constexpr double kHomFarSwitch = 5.0;     // 2(x + R) above: multipole form of the sphere
constexpr double kHomTaylor = 0.01;       // x / R below: expansion of the inside form
constexpr int kFitPoints = 90;
// Pieces that end on a logarithmic point of the integrand (s ln s at the origin for the origin
// value, |x - s| ln|x - s| at the field point x) are graded towards it: the Gauss-Legendre error
// of such a piece grows with the square of its length, so two extra pieces of 1/10 and 1/100 of
// its length bring the 100-node error from about 1e-9 to below 1e-13.
constexpr double kGradeRatio = 0.1;
constexpr int kFitTerms = 10;

// Radius and thickness of the nucleus in reduced Compton wavelengths.
double nuclear_radius() { return Mod_RadMesh.r(nucleus_param.nuc) * kVpLengthScale; }

// Gauss-Legendre sum of f over [lo, hi].
double legendre_piece(VpFunction f, double lo, double hi) {
    vp_fermi_param_t& p = vp_fermi_param;
    p.laguerre = false;
    p.o = lo;
    p.g = hi - lo;
    return GLEG(npt_leg, f);
}

// Gauss-Laguerre sum of f over [from, inf) on the scale t.
double laguerre_piece(VpFunction f, double from, double t) {
    vp_fermi_param_t& p = vp_fermi_param;
    p.laguerre = true;
    p.o = from;
    p.g = t;
    const double s = GLAG(npt_lag, f);
    p.laguerre = false;
    return s;
}

// [lo, hi] in three pieces graded towards the end at which the integrand has its logarithmic
// point (toward_hi: the upper end).
double graded_piece(VpFunction f, double lo, double hi, bool toward_hi) {
    const double d = hi - lo;
    const double d1 = kGradeRatio * d, d2 = kGradeRatio * d1;
    if (toward_hi)
        return legendre_piece(f, lo, hi - d1) + legendre_piece(f, hi - d1, hi - d2) +
               legendre_piece(f, hi - d2, hi);
    return legendre_piece(f, lo, lo + d2) + legendre_piece(f, lo + d2, lo + d1) +
           legendre_piece(f, lo + d1, hi);
}

// Three intervals [0, a], [a, b], [b, inf) of a Fermi-density integral: a = R - t, b = R + t.
// graded_origin: the first interval is graded towards s = 0.
double fermi_intervals(VpFunction f, double a, double b, double t, bool graded_origin = false) {
    double s = graded_origin ? graded_piece(f, 0.0, a, false) : legendre_piece(f, 0.0, a);
    s += legendre_piece(f, a, b);
    s += laguerre_piece(f, b, t);
    return s;
}

// Multipole form of the Fermi potential (without the factor 2Z/3).
double fermi_multipole(double x) {
    double chi1, chim1, chim3;
    RKSI1M13(2.0 * x, chi1, chim1, chim3);
    const vp_fermi_state_t& st = vp_fermi_state;
    return -(1.0 / (kPi * x)) *
           (chi1 + (2.0 / 3.0) * st.m2 * chim1 + 0.13333333333333333 * st.m4 * chim3);
}

}  // namespace

// ---- modified Bessel functions ------------------------------------------------------------

void BESSIK(double x, double xnu, double& rk) {
    NameGuard guard("bessik");
    rk = 0.0;
    if (xnu < 0.0) {
        WR_ERD(true, true, "xnu", xnu, "xnu should not be negative");
        return;
    }
    if (x <= 0.0) {
        WR_ERD(true, true, "x", x, "x should not be negative");
        return;
    }
    const int nl = int(xnu + 0.5);
    const double xmu = xnu - nl;  // |mu| <= 1/2
    const double xmu2 = xmu * xmu;
    const double xi = 1.0 / x;
    const double xi2 = 2.0 * xi;
    double kmu, kmu1;
    if (x < kKXmin) {
        // Temme's series: K_mu = sum c_k f_k, K_{mu+1} = (2/x) sum c_k h_k, c_k = (x^2/4)^k / k!.
        const double half_x = 0.5 * x;
        const double pimu = kPi * xmu;
        const double r_sin = std::fabs(pimu) < kKEps ? 1.0 : pimu / std::sin(pimu);
        const double lg = -std::log(half_x);
        const double sigma = xmu * lg;
        const double r_sinh = std::fabs(sigma) < kKEps ? 1.0 : std::sinh(sigma) / sigma;
        double gam1, gam2, gampl, gammi;
        BESCHB(xmu, gam1, gam2, gampl, gammi);
        double fk = r_sin * (gam1 * std::cosh(sigma) + gam2 * r_sinh * lg);
        const double e = std::exp(sigma);
        double pk = 0.5 * e / gampl;        // (x/2)^-mu Gamma(1+mu) / 2
        double qk = 0.5 / (e * gammi);      // (x/2)^mu Gamma(1-mu) / 2
        double ck = 1.0;
        const double d = half_x * half_x;
        double sum = fk, sum1 = pk;
        bool converged = false;
        for (int k = 1; k <= kKMaxIt; ++k) {
            fk = (k * fk + pk + qk) / (double(k) * k - xmu2);
            ck *= d / k;
            pk /= (k - xmu);
            qk /= (k + xmu);
            const double del = ck * fk;
            sum += del;
            sum1 += ck * (pk - k * fk);
            if (std::fabs(del) < std::fabs(sum) * kKEps) {
                converged = true;
                break;
            }
        }
        if (!converged) WR_ERM(true, true, "Series failed to converge");
        kmu = sum;
        kmu1 = sum1 * xi2;
    } else {
        // Steed's continued fraction: K_mu = sqrt(pi/(2x)) exp(-x) / S with S summed alongside
        // the fraction for K_{mu+1} / K_mu.
        double b = 2.0 * (1.0 + x);
        double d = 1.0 / b;
        double h = d, delh = d;
        double q1 = 0.0, q2 = 1.0;
        const double a1 = 0.25 - xmu2;
        double q = a1, c = a1;
        double a = -a1;
        double s = 1.0 + q * delh;
        bool converged = false;
        for (int i = 2; i <= kKMaxIt; ++i) {
            a -= 2.0 * (i - 1);
            c = -a * c / i;
            const double qnew = (q1 - b * q2) / a;
            q1 = q2;
            q2 = qnew;
            q += c * qnew;
            b += 2.0;
            d = 1.0 / (b + a * d);
            delh = (b * d - 1.0) * delh;
            h += delh;
            const double dels = q * delh;
            s += dels;
            if (std::fabs(dels / s) < kKEps) {
                converged = true;
                break;
            }
        }
        if (!converged) WR_ERM(true, true, "failure to converge in cf2");
        h *= a1;
        kmu = std::sqrt(kPi / (2.0 * x)) * std::exp(-x) / s;
        kmu1 = kmu * (xmu + x + 0.5 - h) * xi;
    }
    for (int i = 1; i <= nl; ++i) {  // K_{o+1} = (2o/x) K_o + K_{o-1}
        const double kup = (xmu + i) * xi2 * kmu1 + kmu;
        kmu = kmu1;
        kmu1 = kup;
    }
    rk = kmu;
}

double RKI1(double x) {
    NameGuard guard("  rki1");
    if (x < kKi1Switch) {
        // Ki1(x) = pi/2 - int_0^x K_0, integrated term by term from the series of K_0.
        const double e = std::log(0.5 * x) + kEuler;
        const double q = 0.25 * x * x;
        double t = 1.0, h = 0.0;
        double s_a = 1.0, s_b = 1.0, s_c = 0.0;  // sum T_i/(2i+1), sum T_i, sum T_i H_i
        double sv = x * (s_a - e * s_b + s_c);
        double delta = 0.0;
        for (int i = 1; i <= kKi1MaxTerms; ++i) {
            t *= q / (double(i) * i) * (2.0 * i - 1.0) / (2.0 * i + 1.0);
            h += 1.0 / i;
            s_a += t / (2 * i + 1);
            s_b += t;
            s_c += t * h;
            const double snew = x * (s_a - e * s_b + s_c);
            delta = std::fabs((snew - sv) / sv);
            sv = snew;
            if (delta < kKi1Tol && i >= kKi1MinTerms) return kHalfPi - sv;
        }
        WR_ERD(true, true, "delta", delta, "delta always larger than eps");
        return kHalfPi - sv;
    }
    // Ki1(x) = int_0^inf exp(-x cosh t) / cosh t dt.  The integrand is analytic and decays
    // doubly exponentially, so the trapezoidal rule converges geometrically; the step keeps the
    // discretisation error below 1e-16 of exp(-x), the range stops where the integrand has
    // fallen by exp(-40).  (The 11-term asymptotic expansion is good to only about 1e-9, which
    // the closed forms of chi_n and the sphere potential amplify by orders of magnitude.)
    if (x > kKi1Underflow) return 0.0;
    const double h = kKi1TrapezoidK / (x + kKi1Decay);
    const double tmax = std::acosh(1.0 + kKi1Decay / x);
    double s = 0.5 * std::exp(-x);
    for (double t = h; t <= tmax; t += h) {
        const double c = std::cosh(t);
        s += std::exp(-x * c) / c;
    }
    return h * s;
}

// ---- spectral integrals chi_n -------------------------------------------------------------

void RKSI1M13(double z, double& chi1, double& chim1, double& chim3) {
    NameGuard guard("rksi1m13");
    chi1 = chim1 = chim3 = 0.0;
    if (z == 0.0) {
        WR_ERD(true, true, "z", z, "z should not be 0 for this function");
        return;
    }
    double k0, k1;
    BESSIK(z, 0.0, k0);
    BESSIK(z, 1.0, k1);
    const double ki = RKI1(z);
    const double z2 = z * z;
    chi1 = (1.0 + z2 / 12.0) * k0 - z * (5.0 / 6.0 + z2 / 12.0) * k1 + z * (0.75 + z2 / 12.0) * ki;
    chim1 = (1.0 / z - 0.5 * z) * k1 + 0.5 * k0 + 0.5 * z * ki;
    chim3 = (1.5 + 6.0 / z2) * k1 / z + 3.0 * k0 / z2;
}

double RKSI2(double z) {
    NameGuard guard("rksi2");
    if (z == 0.0) return 0.8835729338221293;
    double k0, k1;
    BESSIK(z, 0.0, k0);
    BESSIK(z, 1.0, k1);
    const double ki = RKI1(z);
    const double z2 = z * z;
    return ((27.0 - 18.0 * z2 - z2 * z2) * ki + z2 * (z2 + 19.0) * k1 - z * (z2 + 21.0) * k0) / 48.0;
}

void RKSI34(double z, double& chi3, double& chi4) {
    NameGuard guard("rksi34");
    if (z == 0.0) {
        chi3 = 0.4;
        chi4 = 0.2454369260617026;
        return;
    }
    double k0, k1;
    BESSIK(z, 0.0, k0);
    BESSIK(z, 1.0, k1);
    const double ki = RKI1(z);
    const double z2 = z * z, z4 = z2 * z2;
    chi3 = (z * (96.0 - 31.0 * z2 - z4) * k1 + z2 * (z2 + 33.0) * k0 - z * (135.0 - 30.0 * z2 - z4) * ki) /
           240.0;
    chi4 = (z * (225.0 - 48.0 * z2 - z4) * k0 - z2 * (351.0 - 46.0 * z2 - z4) * k1 +
            (225.0 + 405.0 * z2 - 45.0 * z4 - z4 * z2) * ki) /
           1440.0;
}

// ---- integrands and node sums -------------------------------------------------------------

double FERMDIB(double u) {
    const vp_fermi_param_t& p = vp_fermi_param;
    const double s = p.o + p.g * u;
    const double y = (s - p.r) / p.t;
    if (y > kFermiCut) return 0.0;
    double v = p.g * std::pow(s, 2 * p.p + 2) / (1.0 + std::exp(y));
    if (p.laguerre) v *= std::exp(u);
    return v;
}

double FEKI1(double u) {
    NameGuard guard("feki1");
    const vp_fermi_param_t& p = vp_fermi_param;
    if (p.g == 0.0) return 0.0;  // empty interval (t = R)
    const double s = p.o + p.g * u;
    const double y = (s - p.r) / p.t;
    double chi1, chim1, chim3;
    RKSI1M13(2.0 * s, chi1, chim1, chim3);
    double v = p.g * s * chi1 / (1.0 + std::exp(y));
    if (p.laguerre) v *= std::exp(u);
    return v;
}

double RINTV11(double u) {
    const vp_fermi_param_t& p = vp_fermi_param;
    const double s = p.o + p.g * u;
    const double y = (s - p.r) / p.t;
    if (y > kFermiCut) return 0.0;
    double v = p.g * s * (V11QED(2.0 * std::fabs(p.x - s), 1) - V11QED(2.0 * (p.x + s), 1)) /
               (1.0 + std::exp(y));
    if (p.laguerre) v *= std::exp(u);
    return v;
}

void POL9(double x, double* pp, int n) {
    if (n < 1) return;
    pp[0] = 1.0;
    for (int k = 1; k < n; ++k) pp[k] = pp[k - 1] * x;
}

double GLEG(int n, VpFunction f) {
    if (n > npt_leg) {
        NameGuard guard("gleg");
        WR_ERI2(true, true, "n", n, "npt_leg", npt_leg, "n exceeds maximum value");
        return 0.0;
    }
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += vp_gauss_nodes.wleg(i) * f(vp_gauss_nodes.xleg(i));
    return s;
}

double GLAG(int n, VpFunction f) {
    if (n > npt_lag) {
        NameGuard guard("glag");
        WR_ERI2(true, true, "n", n, "npt_lag", npt_lag, "n exceeds maximum value");
        return 0.0;
    }
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += vp_gauss_nodes.wlag(i) * f(vp_gauss_nodes.xlag(i));
    return s;
}

double SUM_LAGLEG(int n, VpFunction f, int kind) {
    if (kind == 1) {
        if (n > npt_lag) {
            NameGuard guard("sum_lagleg");
            WR_ERI2(true, true, "n", n, "npt_lag", npt_lag, "n exceeds maximum value Laguerre integration");
            return 0.0;
        }
        double s = 0.0;
        for (int i = 1; i <= n; ++i) s += vp_gauss_nodes.wlag(i) * f(vp_gauss_nodes.xlag(i));
        return s;
    }
    if (n > npt_leg) {
        NameGuard guard("sum_lagleg");
        WR_ERI2(true, true, "n", n, "npt_leg", npt_leg, "n exceeds maximum value Legendre integration");
        return 0.0;
    }
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += vp_gauss_nodes.wleg(i) * f(vp_gauss_nodes.xleg(i));
    return s;
}

// ---- potentials ---------------------------------------------------------------------------

double V11HOM(double x) {
    NameGuard guard("v11hom");
    const double r = nuclear_radius();
    const double z = nucleus_param.znuc;
    const double r3 = r * r * r;
    if (std::fabs(x) <= kTiny) {
        double chi3, chi4;
        RKSI34(2.0 * r, chi3, chi4);
        return -(z * kInvPi) * (0.2 - 0.5 * chi3 - r * RKSI2(2.0 * r)) / r3;
    }
    // The multipole form holds only outside the charge: a sphere with 2R > 5 - 2x keeps the
    // exact inside form for x <= R.
    if (x > r && 2.0 * (x + r) > kHomFarSwitch) {
        double chi1, chim1, chim3;
        RKSI1M13(2.0 * x, chi1, chim1, chim3);
        return -(z * kInvPi) * (2.0 / (3.0 * x)) *
               (chi1 + 0.4 * r * r * chim1 + 0.05714285714285714 * r * r * r * r * chim3);
    }
    if (x < kHomTaylor * r) {
        // Deep inside, the differences chi_n(2R + 2x) - chi_n(2R - 2x) of the inside form lose
        // all but a few digits; expand them instead with chi_n' = -chi_(n-1):
        // B/x = 0.4 - sum_(k odd) (R chi_(3-k) + chi_(4-k)/2)(2R) 2^k x^(k-1) / k!, to k = 5.
        const double z2r = 2.0 * r;
        double k0, k1, c1, cm1, cm3, c3, c4;
        BESSIK(z2r, 0.0, k0);
        BESSIK(z2r, 1.0, k1);
        const double ki = RKI1(z2r);
        RKSI1M13(z2r, c1, cm1, cm3);
        RKSI34(z2r, c3, c4);
        const double c2 = RKSI2(z2r);
        const double zz = z2r * z2r;
        const double c0 = -0.25 * z2r * k0 + (1.0 + 0.25 * zz) * k1 - (0.75 + 0.25 * zz) * ki;
        const double cm2 = (2.0 / zz + 0.5) * k1 + k0 / z2r - 0.5 * ki;
        const double x2 = x * x;
        const double bx = 0.4 - 2.0 * (r * c2 + 0.5 * c3) - (8.0 / 6.0) * x2 * (r * c0 + 0.5 * c1) -
                          (32.0 / 120.0) * x2 * x2 * (r * cm2 + 0.5 * cm1);
        return -(z * kInvPi) * bx / (2.0 * r3);
    }
    double c3p, c4p, c3m, c4m;
    RKSI34(2.0 * (r + x), c3p, c4p);
    RKSI34(2.0 * std::fabs(r - x), c3m, c4m);
    if (x <= r) {
        return -(z * kInvPi) * (0.4 * x + 0.5 * r * (c3p - c3m) + 0.25 * (c4p - c4m)) / (2.0 * r3 * x);
    }
    return -(z * kInvPi) * (r * c3m + 0.5 * r * (c3p - c3m) + 0.25 * (c4p - c4m)) / (2.0 * r3 * x);
}

double V11FER(double x) {
    NameGuard guard("v11fer");
    vp_fermi_state_t& st = vp_fermi_state;
    vp_fermi_param_t& p = vp_fermi_param;
    const double r = nuclear_radius();
    const double t = nucleus_param.aferm * kVpLengthScale;
    p.x = x;
    p.t = t;
    p.r = r;
    const double a = r - t, b = r + t;
    if (st.first || std::fabs(t - st.t) > kTiny || std::fabs(r - st.r) > kTiny) {
        if (a < 0.0) {
            WR_ERD(true, true, "thick", t, "thick > radnuc ");
            return 0.0;
        }
        GAULEG(0.0, 1.0, vp_gauss_nodes.xleg.ptr(1), vp_gauss_nodes.wleg.ptr(1), npt_leg);
        GAULAG(vp_gauss_nodes.xlag.ptr(1), vp_gauss_nodes.wlag.ptr(1), npt_lag, 0.0);
        double moment[3];
        for (int k = 0; k <= 2; ++k) {
            p.p = k;
            moment[k] = fermi_intervals(FERMDIB, a, b, t);
        }
        st.norm = 1.0 / (kFourPi * moment[0]);
        st.m2 = kFourPi * st.norm * moment[1];
        st.m4 = kFourPi * st.norm * moment[2];
        st.first = false;
        st.t = t;
        st.r = r;
        st.asymptotic = false;
    }
    if (x < st.x_prev) st.asymptotic = false;
    st.x_prev = x;

    double v;
    if (std::fabs(x) < kTiny) {
        v = -4.0 * st.norm * fermi_intervals(FEKI1, a, b, t, true);
    } else if (st.asymptotic) {
        v = fermi_multipole(x);
    } else {
        // Split the radial integral at the density's pieces and at the field point x, where the
        // kernel chi_2(2|x - s|) has its |x - s| ln|x - s| point; inside the density the two
        // pieces that meet at x are graded towards it.
        double sum;
        if (x <= b) {
            const double lo = x > a ? a : 0.0;
            const double hi = x < a ? a : b;
            sum = graded_piece(RINTV11, lo, x, true) + graded_piece(RINTV11, x, hi, false);
            if (x < a) sum += legendre_piece(RINTV11, a, b);
            if (x > a) sum += legendre_piece(RINTV11, 0.0, a);
            sum += laguerre_piece(RINTV11, b, t);
        } else {
            sum = legendre_piece(RINTV11, 0.0, a) + legendre_piece(RINTV11, a, b) +
                  legendre_piece(RINTV11, b, x) + laguerre_piece(RINTV11, x, t);
        }
        const double d = -(st.norm / x) * sum;
        const double bm = fermi_multipole(x);
        if (std::fabs((d - bm) / d) >= kMultipoleTol) {
            v = d;
        } else {
            v = bm;
            st.asymptotic = true;
        }
    }
    return (2.0 / 3.0) * nucleus_param.znuc * v;
}

void V11COE(double* coefp, int ndev, VpFunction f, double scale) {
    NameGuard guard("v11coe");
    if (ndev > kFitTerms) {
        WR_ERI(true, true, "ndev", ndev, "must belower than 10");
        return;
    }
    for (int k = 0; k < ndev; ++k) coefp[k] = 0.0;
    const double f0 = f(0.0);
    // The fit has ndev parameters, the constant held at 0 and the powers 1 .. ndev-1 free, so
    // that a caller whose series holds fewer terms gets the best fit of that length rather than
    // a truncated longer one.  It is made in t = y / ymax (ymax = scale r(1)), so that the
    // normal equations stay well conditioned; the coefficients are converted back to powers of
    // y at the end.
    const int nterm = ndev;
    if (nterm >= 2) {
        const double ymax = scale * Mod_RadMesh.r(1);
        const double h = ymax / kFitPoints;
        double xs[kFitPoints], ys[kFitPoints], sig[kFitPoints];
        for (int i = 0; i < kFitPoints; ++i) {
            xs[i] = double(i) / kFitPoints;
            ys[i] = i == 0 ? 0.0 : f(i * h) - f0;
            sig[i] = 1.0;
        }
        int ia[kFitTerms];
        for (int k = 0; k < nterm; ++k) ia[k] = k == 0 ? 0 : 1;
        double covar[kFitTerms * kFitTerms];
        double chisq;
        coefp[0] = 0.0;  // the constant term is held at 0 during the fit
        LFIT(xs, ys, sig, kFitPoints, coefp, ia, nterm, covar, nterm, chisq, POL9);
        double unit = 1.0;
        for (int k = 1; k < nterm; ++k) {
            unit /= ymax;
            coefp[k] *= unit;
        }
    }
    if (ndev >= 1) coefp[0] = f0;
}

}  // namespace krv
