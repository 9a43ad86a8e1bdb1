// Point-nucleus vacuum-polarisation shape functions: rational-logarithmic fits below the switch,
// exponential forms above it.
#include "Prg_KWRVZOQ/qed/vacpol_point.h"

#include <cmath>

#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

// Equal to kA[1][0], the constant of the n = 1 fit, so V11QED is continuous at x = 0; change both
// together.
constexpr double kChi2AtZero = 0.88357293375;          // chi_2(0) = 9 pi / 32
// This is kK21 * kT[1][0] = 0.003484229 * 1.990159, the limit of the n = 1 fit as x goes to 0.
constexpr double kV21AtZero = 0.00693417009645554;     // companion function at 0
constexpr double kK21 = 0.003484229197996512;          // 3 alpha / (2 pi)
constexpr double kV11Cutoff = 500.0;
constexpr double kV11Switch = 1.0;
constexpr double kV21Switch = 2.0;
constexpr double kV13Small = 0.001;
constexpr double kV13Tail = 4.0;
constexpr double kInvPi = 0.3183098861837907;
constexpr double kEuler = 0.5772156649015329;
constexpr double kAlphaInv = 137.03599911;

// V11QED, 0 < x <= 1: P(x) + x^n N(x^2)/D(x^2) ln x (columns n = 0, 1).
constexpr double kA[2][8] = {
    {-0.71740181754, 1.1780972274, -0.37499963087, 0.1308967553, -0.038258286439, -2.42972873e-05,
     -0.0003592014867, -1.71700907e-05},
    {0.88357293375, -0.28259817381, -0.58904879578, 0.12500133434, -0.032729913852, 0.0082888574511,
     -1.03277658e-05, 6.36436689e-05}};
constexpr double kC[2][3] = {{-64.0514843293, 0.711722714285, 1.0}, {-319.999594323, 2.53909995981, 1.0}};
// C(0)/D(0) is -1 for n = 0 and +1 for n = 1, which gives the leading terms -ln x and x ln x. A
// trailing 0.0 in these tables only pads the shorter polynomial.
constexpr double kD[2][3] = {{64.0514843287, -0.711722686403, 0.0008042207748},
                             {-319.999594333, 2.53901020662, 0.0}};
// V11QED, 1 < x <= 500: exp(-x) F(1/x) / (x^1.5 G(1/x)).
constexpr double kF[2][5] = {{217.2386409, 1643.364528, 2122.244512, -45.12004044, 1.0},
                             {5.018065179, 71.51891262, 211.6209929, 31.40327478, -1.0}};
constexpr double kG[2][5] = {{115.5589983, 1292.191441, 3831.198012, 2904.410075, 0.0},
                             {2.669207401, 51.72549669, 296.980972, 536.4324164, 153.5335924}};
// V21QED, 0 < x <= 2: P(x) + x^n U(x^2) ln x + x^n W(x^4) ln^2 x.
constexpr double kT[2][6] = {{1.646407, -2.092942, 0.96231, -0.25496, 0.164404, 0.0},
                             {1.990159, -2.397605, 1.046471, -0.367066, 0.06374, -0.037058}};
constexpr double kU[2][3] = {{0.137691, -0.416667, -0.097486}, {0.751198, 0.138889, 0.020886}};
constexpr double kW[2][2] = {{0.444444, 0.017361}, {-0.444444, -0.003472}};

// Coefficients are in ascending order, c[0] being the constant; N comes from the table row.
template <int N>
double horner(const double (&c)[N], double x) {
    double s = c[N - 1];
    for (int k = N - 2; k >= 0; --k) s = s * x + c[k];
    return s;
}

// The argument checks shared by V11QED and V21QED; true when the value at 0 is to be returned.
bool check_arguments(double x, int n, const char* routine) {
    if (x < 0.0) {
        NameGuard guard(routine);
        WR_ERD(true, true, "x", x, " x lower than 0");
    }
    if (x == 0.0) {
        if (n == 1) return true;
        NameGuard guard(routine);
        WR_ERI(true, true, "n", n, " x equal zero and N not equal to 1");
    }
    // The product is zero only for 0 and 1 (n = 2 and n = -1 both give 2). The callers use n as a
    // row index, so this has to be settled before any table is read.
    if (n * (n - 1) != 0) {
        NameGuard guard(routine);
        WR_ERI(true, true, "n", n, " n not equal to 0 or 1");
    }
    return false;
}

}  // namespace

double V11QED(double x, int n) {
    if (check_arguments(x, n, "v11qed")) return kChi2AtZero;
    if (x > kV11Cutoff) return 0.0;
    if (x <= kV11Switch) {
        const double x2 = x * x;
        double ratio = horner(kC[n], x2) / horner(kD[n], x2);
        // The factor x makes the logarithmic term vanish towards 0 for n = 1; for n = 0 the
        // logarithm diverges, which is why x = 0 is refused there.
        if (n == 1) ratio *= x;
        return horner(kA[n], x) + ratio * std::log(x);
    }
    const double y = 1.0 / x;
    return std::exp(-x) * horner(kF[n], y) / (std::pow(x, 1.5) * horner(kG[n], y));
}

double V13QED(double r) {
    const double x = kAlphaInv * r;
    if (x <= kV13Small) {
        const double l = std::log(x) + kEuler;
        const double x2 = x * x, x3 = x2 * x, x4 = x3 * x;
        return 0.020940022228798393 +
               kInvPi * (-0.1988229 * x + 0.5206608 * x2 - 0.1216157 * x3 - 0.6278822 * x4 +
                         l * (0.6981317 * x3 + (l / 12.0 + 0.3860745) * x4));
    }
    if (x <= kV13Tail)
        return 0.1151206950991321 * std::exp(0.372807 * x - std::sqrt(4.416798 * x * x + 11.39911 * x + 2.906096));
    // The tail is a power law, not an exponential: doubling r divides it by 16.
    return 0.002829421 / (x * x * x * x);
}

double V21QED(double x, int n) {
    if (check_arguments(x, n, "v21qed")) return kV21AtZero;
    if (x <= kV21Switch) {
        const double lx = std::log(x);
        const double x2 = x * x;
        // For n = 1 this factor takes both the ln x and ln^2 x terms to 0 at the origin, leaving
        // the constant of kT.
        const double xn = n == 1 ? x : 1.0;
        const double u = kU[n][0] + kU[n][1] * x2 + kU[n][2] * x2 * x2;
        const double w = kW[n][0] + kW[n][1] * x2 * x2;
        return kK21 * (horner(kT[n], x) + xn * u * lx + xn * w * lx * lx);
    }
    // The bracket is about 2.02 at the switch x = 2 but turns negative below x of about 0.98, so
    // this form cannot be extended to small x.
    double s = std::exp(-x) * (6.72 - 6.647 / std::sqrt(x)) / (x * x);
    if (n == 0) s *= 1.5;
    return kK21 * s;
}

}  // namespace krv
