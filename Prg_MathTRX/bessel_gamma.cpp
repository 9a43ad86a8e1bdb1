// Spherical Bessel functions, Bessel functions of fractional order, Gamma and the accelerated
// alternating series.
#include "Prg_MathTRX/bessel_gamma.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrtHalfPi = 1.2533141373155;   // sqrt(pi/2) as the scaling of SPHBES uses it
constexpr int kSeriesTerms = 30;                  // terms of the small-argument series

// Tolerances of the fractional-order Bessel functions.
constexpr double kBesEps = 1e-12;
constexpr double kBesTiny = 1e-30;
constexpr int kBesMaxCf1 = 10000;     // continued fraction for J'/J and Temme's series
constexpr int kBesMaxCf2 = 9999;      // complex continued fraction for (J' + iY')/(J + iY)
constexpr double kBesXmin = 2.0;      // Temme's series below, the complex fraction above

// Stirling series of ln Gamma.
constexpr double kInvSqrt2Pi = 0.39894228040143;
constexpr double kStirlingRaise = 7.0;

// Alternating series.
constexpr double kAitTol = 1e-15;
constexpr int kAitLastTerm = 99;

// Nodes and weights for the tail of the alternating series: 4-point Gauss-Laguerre (n = 1) and
// 3-point generalized Gauss-Laguerre rules for the weight s^(n-1) e^(-s) (n = 2..5).
struct TailRule {
    int np;
    double s[4];
    double w[4];
};
constexpr TailRule kTailRules[5] = {
    {4,
     {0.322547689619392, 1.745761101158346, 4.536620296921128, 9.395070912301135},
     {0.603154104341634, 0.3574186924378, 0.038887908515005, 0.000539294705561}},
    {3,
     {0.93582222752408785919, 3.3054072893322786046, 7.7587704831436335362, 0},
     {0.58868148103965934507, 0.39121605922231011628, 0.020102459738030538649, 0}},
    {3,
     {1.517387080677412495, 4.3115831337195203029, 9.1710297856030672021, 0},
     {1.0374949614904252858, 0.90575000470306536693, 0.056755033806509347255, 0}},
    {3,
     {2.14121627671772412, 5.3155171261767867149, 10.543266597105489165, 0},
     {2.8363282046707253099, 2.9512943127157045481, 0.21237748261357014198, 0}},
    {3,
     {2.7964960757934969396, 6.3182440908398349247, 11.885259833366668136, 0},
     {10.554590437657153873, 12.451564745087340563, 0.99384481725550556358, 0}},
};

// Rayleigh polynomials: j_n(x) = (P_n sin x + Q_n cos x) / x^(n+1).
void rayleigh(int n, double x, double& p, double& q) {
    const double x2 = x * x;
    switch (n) {
        case 0: p = 1.0; q = 0.0; break;
        case 1: p = 1.0; q = -x; break;
        case 2: p = 3.0 - x2; q = -3.0 * x; break;
        case 3: p = 15.0 - 6.0 * x2; q = x * (x2 - 15.0); break;
        case 4: p = 105.0 + x2 * (-45.0 + x2); q = x * (-105.0 + 10.0 * x2); break;
        case 5: p = 945.0 + x2 * (-420.0 + 15.0 * x2); q = x * (-945.0 + x2 * (105.0 - x2)); break;
        case 6:
            p = 10395.0 + x2 * (-4725.0 + x2 * (210.0 - x2));
            q = x * (-10395.0 + x2 * (1260.0 - 21.0 * x2));
            break;
        default:  // 7
            p = 135135.0 + x2 * (-62370.0 + x2 * (3150.0 - 28.0 * x2));
            q = x * (-135135.0 + x2 * (17325.0 + x2 * (-378.0 + x2)));
            break;
    }
}

double ipow(double b, int e) {
    double r = 1.0;
    for (int i = 0; i < e; ++i) r *= b;
    return r;
}

}  // namespace

void BESSJY(int n, double x, double& jn, double& yn) {
    jn = 0.0;
    yn = 0.0;
    if (n < 0) return;
    if (x < 1.0) {
        const double x2 = x * x;
        double u = 1.0 - x2 / (2.0 * kSeriesTerms * (2 * n + 2 * kSeriesTerms + 1));
        double v = 1.0 + x2 / (2.0 * kSeriesTerms * (2 * n + 1 - 2 * kSeriesTerms));
        for (int k = kSeriesTerms - 1; k >= 1; --k) {
            u = 1.0 - x2 * u / (2.0 * k * (2 * n + 2 * k + 1));
            v = 1.0 + x2 * v / (2.0 * k * (2 * n + 1 - 2 * k));
        }
        double pj = 1.0;        // x^n / (2n+1)!!
        double py = 1.0 / x;    // (2n-1)!! / x^(n+1)
        for (int i = 1; i <= n; ++i) {
            pj *= x / (2 * i + 1);
            py *= (2 * i - 1) / x;
        }
        jn = pj * u;
        yn = py * v;
    } else if (n <= 7) {
        double p, q;
        rayleigh(n, x, p, q);
        const double s = std::sin(x), c = std::cos(x);
        const double xn1 = ipow(x, n + 1);
        jn = (p * s + q * c) / xn1;
        yn = (p * c - q * s) / xn1;
    } else {
        SPHBES(n, x, jn, yn);
    }
}

void CBESSJ(int n, double x, double* c, int nterm) {
    // c(2k+1) = (-1)^k x^(n+2k) / ((2k)!! (2n+2k+1)!!), built term by term.
    double t = 1.0;
    for (int i = 1; i <= n; ++i) t *= x / (2 * i + 1);
    for (int i = 1; i <= nterm; ++i) {
        if (i % 2 == 0) {
            c[i - 1] = 0.0;
            continue;
        }
        const int k = (i - 1) / 2;
        if (k > 0) t *= -x * x / ((2.0 * k) * (2 * n + 2 * k + 1));
        c[i - 1] = t;
    }
}

void SPHBES(int n, double x, double& sj, double& sy) {
    sj = 0.0;
    sy = 0.0;
    if (x <= 0.0) {
        NameGuard guard("sphbes");
        WR_ERD(true, true, " x", x, "should not be negative");
        return;
    }
    if (n < 0) {
        NameGuard guard("sphbes");
        WR_ERI(true, true, " n", n, "should not be negative");
        return;
    }
    double rj, ry, rjp, ryp;
    BESSJY2(x, n + 0.5, rj, ry, rjp, ryp);
    const double f = kSqrtHalfPi / std::sqrt(x);
    sj = f * rj;
    sy = -f * ry;
}

void BESSJY2(double x, double xnu, double& rj, double& ry, double& rjp, double& ryp) {
    NameGuard guard("bessjy2");
    rj = ry = rjp = ryp = 0.0;
    if (x <= 0.0) {
        WR_ERD(true, true, " x", x, "should not be negative");
        return;
    }
    if (xnu < 0.0) {
        WR_ERD(true, true, " xnu", xnu, "should not be negative");
        return;
    }
    const int nl = x < kBesXmin ? int(xnu + 0.5) : std::max(0, int(xnu - x + 1.5));
    const double xmu = xnu - nl;
    const double xi = 1.0 / x;
    const double xi2 = 2.0 * xi;
    const double wronsk = xi2 / kPi;  // W[J, Y] = 2 / (pi x)

    // f = J'_nu / J_nu = nu/x - 1/(b1 - 1/(b2 - ...)), b_k = 2 (nu + k) / x, by Lentz's method;
    // the number of negative denominators gives the sign of J_nu.
    double f = xnu * xi;
    if (f < kBesTiny) f = kBesTiny;
    double cl = f, dl = 0.0, b = xi2 * xnu;
    int sign = 1;
    bool converged = false;
    for (int k = 1; k <= kBesMaxCf1; ++k) {
        b += xi2;
        dl = b - dl;
        if (std::fabs(dl) < kBesTiny) dl = kBesTiny;
        cl = b - 1.0 / cl;
        if (std::fabs(cl) < kBesTiny) cl = kBesTiny;
        dl = 1.0 / dl;
        const double delta = cl * dl;
        f *= delta;
        if (dl < 0.0) sign = -sign;
        if (std::fabs(delta - 1.0) < kBesEps) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        WR_ERD(false, true, "x", x, "x too large should try asymptotic expansion, returning 0");
        return;
    }

    // Unnormalised J and J' carried down from nu to mu.
    const double jnu = sign * kBesTiny;
    const double jpnu = f * jnu;
    double jl = jnu, jpl = jpnu;
    double order = xnu;
    for (int l = nl; l >= 1; --l) {
        const double jdown = order * xi * jl + jpl;  // J_{o-1} = (o/x) J_o + J'_o
        order -= 1.0;
        jpl = order * xi * jdown - jl;               // J'_{o-1} = ((o-1)/x) J_{o-1} - J_o
        jl = jdown;
    }
    if (jl == 0.0) jl = kBesEps;
    const double fmu = jpl / jl;

    double jmu, ymu, ymu1;
    if (x < kBesXmin) {
        // Temme's series for Y_mu and Y_{mu+1}, |mu| <= 1/2.
        const double half_x = 0.5 * x;
        const double pimu = kPi * xmu;
        const double r_sin = std::fabs(pimu) < kBesEps ? 1.0 : pimu / std::sin(pimu);
        const double lg = -std::log(half_x);  // ln(2/x)
        const double sigma = xmu * lg;
        const double r_sinh = std::fabs(sigma) < kBesEps ? 1.0 : std::sinh(sigma) / sigma;
        double gam1, gam2, gampl, gammi;
        BESCHB(xmu, gam1, gam2, gampl, gammi);
        double fk = 2.0 / kPi * r_sin * (gam1 * std::cosh(sigma) + gam2 * r_sinh * lg);
        const double e = std::exp(sigma);       // (2/x)^mu
        double pk = e / (gampl * kPi);          // (x/2)^-mu Gamma(1+mu) / pi
        double qk = 1.0 / (e * kPi * gammi);    // (x/2)^mu Gamma(1-mu) / pi
        const double half_pimu = 0.5 * pimu;
        const double r_sin2 = std::fabs(half_pimu) < kBesEps ? 1.0 : std::sin(half_pimu) / half_pimu;
        const double rq = kPi * half_pimu * r_sin2 * r_sin2;  // (2/mu) sin^2(mu pi / 2)
        double ck = 1.0;
        const double d = -half_x * half_x;
        double sum = fk + rq * qk;   // sum c_k g_k, g_k = f_k + rq q_k
        double sum1 = pk;            // sum c_k h_k, h_k = p_k - k g_k
        converged = false;
        for (int k = 1; k <= kBesMaxCf1; ++k) {
            fk = (k * fk + pk + qk) / (double(k) * k - xmu * xmu);
            ck *= d / k;
            pk /= (k - xmu);
            qk /= (k + xmu);
            const double del = ck * (fk + rq * qk);
            sum += del;
            sum1 += ck * pk - k * del;
            if (std::fabs(del) < (1.0 + std::fabs(sum)) * kBesEps) {
                converged = true;
                break;
            }
        }
        if (!converged) WR_ERM(false, true, "bessy series failed to converge");
        ymu = -sum;
        ymu1 = -sum1 * xi2;
        const double ypmu = xmu * xi * ymu - ymu1;
        jmu = wronsk / (ypmu - fmu * ymu);
    } else {
        // p + iq = (J' + iY') / (J + iY) = -1/(2x) + i + (i/x) a1/(b1 + a2/(b2 + ...)),
        // a_k = (k - 1/2)^2 - mu^2, b_k = 2 (x + k i), by Lentz's method in complex arithmetic.
        using cd = std::complex<double>;
        cd frac(kBesTiny, 0.0), cc = frac, dd(0.0, 0.0);
        converged = false;
        for (int k = 1; k <= kBesMaxCf2; ++k) {
            const double ak = (k - 0.5) * (k - 0.5) - xmu * xmu;
            const cd bk(2.0 * x, 2.0 * k);
            dd = bk + ak * dd;
            if (std::abs(dd.real()) + std::abs(dd.imag()) < kBesTiny) dd = kBesTiny;
            cc = bk + ak / cc;
            if (std::abs(cc.real()) + std::abs(cc.imag()) < kBesTiny) cc = kBesTiny;
            dd = 1.0 / dd;
            const cd delta = cc * dd;
            frac *= delta;
            if (std::abs(delta.real() - 1.0) + std::abs(delta.imag()) < kBesEps) {
                converged = true;
                break;
            }
        }
        if (!converged) WR_ERM(false, true, " cf2 failed ");
        const cd pq = cd(-0.5 * xi, 1.0) + cd(0.0, xi) * frac;
        const double p = pq.real(), q = pq.imag();
        // J' = p J - q Y and J' = f J give Y = gam J; the Wronskian fixes |J|.
        const double gam = (p - fmu) / q;
        jmu = std::sqrt(wronsk / ((p - fmu) * gam + q));
        jmu = std::copysign(jmu, jl);
        ymu = gam * jmu;
        const double ypmu = ymu * (p + q / gam);
        ymu1 = xmu * xi * ymu - ypmu;
    }

    const double scale = jmu / jl;
    rj = jnu * scale;
    rjp = jpnu * scale;
    for (int k = 1; k <= nl; ++k) {  // Y_{o+1} = (2o/x) Y_o - Y_{o-1}
        const double yup = (xmu + k) * xi2 * ymu1 - ymu;
        ymu = ymu1;
        ymu1 = yup;
    }
    ry = ymu;
    ryp = xnu * xi * ymu - ymu1;
}

double GAMMLN(double x) {
    double p = 1.0;
    while (x <= kStirlingRaise) {
        p *= x;
        x += 1.0;
    }
    const double z = -1.0 / (x * x);
    const double c = 0.029550653594771;  // 3617/122400
    const double s =
        1.0 / 12.0 +
        c * z *
            (0.094000552944429 +
             z * (0.026857300841266 +
                  z * (0.020142975630949 +
                       z * (0.028485016043766 + z * (0.064889492592009 + z * (0.21692435294868 + z))))));
    return (x - 0.5) * std::log(x) - x - std::log(p * kInvSqrt2Pi) + s / x;
}

double GAMMA(double x) { return std::exp(GAMMLN(x)); }

double AITSUM(double x, int n) {
    NameGuard guard("aitsum", Mod_TracErr.idebug);
    if (n < 1) {
        WR_ERI(true, true, "n", n, "should be larger or equal to 1");
        return 0.0;
    }
    if (x > 1.0) {
        WR_ERD(true, true, "fac", x, "should be smaller or equal to 1");
        return 0.0;
    }
    // Partial sums of 1 - x/2^n + x^2/3^n - ..., the common factor x applied at the end.
    const double s1 = 1.0 - x / ipow(2.0, n);
    const double s2 = s1 + x * x / ipow(3.0, n);
    if (std::fabs(s2 - s1) <= kAitTol * std::fabs(s2)) return x * s2;
    double est = s2 - (s2 - s1) * (s2 - s1) / (s2 - 2.0 * s1 + 1.0);
    double del = 0.0;  // last change of the Aitken estimate
    double s_old = s1, s_prev = s2, s = s2;
    double xpow = x * x;
    for (int k = 4; k <= kAitLastTerm; ++k) {
        if (k > 4) {
            s_old = s_prev;
            s_prev = s;
        }
        xpow *= x;
        const double term = xpow / ipow(double(k), n);
        s += (k % 2 == 0) ? -term : term;
        if (std::fabs(s - s_prev) <= kAitTol * std::fabs(s)) return x * s;
        const double den = s + s_old - 2.0 * s_prev;
        if (std::fabs(den) <= kAitTol * std::fabs(s)) {
            listing(" n=" + fmt::I(n, 4) + fmt::X(4) + "fac=" + fmt::D(x, 13, 6) + fmt::X(4) + "l=" +
                    fmt::I(k, 4) + fmt::X(4) + "del=" + fmt::D(del, 10, 2) + fmt::X(4) + "sa2=" +
                    fmt::D(est, 10, 2));
            WR_ERM(true, true, "Problems with convergence of Aitken");
            return x * s;
        }
        const double est_new = s - (s - s_prev) * (s - s_prev) / den;
        del = est_new - est;
        if (std::fabs(est_new - est) < kAitTol * std::fabs(est_new)) return x * est_new;
        est = est_new;
    }
    if (n <= 5) {
        // Tail from k = 100 on: -(x^99 / Gamma(n)) int t^(n-1) e^(-100 t) / (1 + x e^(-t)) dt.
        const TailRule& rule = kTailRules[n - 1];
        double q = 0.0;
        for (int j = 0; j < rule.np; ++j) q += rule.w[j] / (1.0 + x * std::exp(-rule.s[j] / 100.0));
        double gamma_n = 1.0;
        for (int i = 2; i < n; ++i) gamma_n *= i;
        const double r = -ipow(x, kAitLastTerm) / (ipow(100.0, n) * gamma_n) * q;
        return x * (s + r);
    }
    listing(" fac=" + fmt::D(x, 14, 8) + fmt::X(4) + "n=" + fmt::I(n, 6) + fmt::X(4) + "del=" +
            fmt::D(del, 10, 2) + fmt::X(4) + "sa2=" + fmt::D(est, 20, 13));
    WR_ERM(true, true, "Series not converged after 100 steps");
    return x * est;
}

}  // namespace krv
