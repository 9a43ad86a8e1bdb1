#pragma once
// Uehling potential of an extended nucleus: closed form for a uniformly charged sphere
// (V11HOM), quadrature with a switch to the multipole form for a Fermi distribution (V11FER),
// and the 10-term origin fit of either (V11COE).  Below them: the spectral integrals chi_n in
// modified Bessel functions, K_0 and K_1, the repeated integral Ki1, the integrands of the
// Fermi quadrature and the sums over the stored Gauss nodes.
//
// Distances are dimensionless multiples of the electron's reduced Compton wavelength:
// x = 137.03599911 r for r in bohr.  The nuclear radius R = r(nuc) and the Fermi thickness
// t = aferm are measured on the same fixed scale, so that x and R always agree.  Potentials are
// energies of an electron in hartree (negative for Z > 0).
#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr int npt_leg = 100;  // stored Gauss-Legendre nodes on [0, 1]
constexpr int npt_lag = 96;   // stored Gauss-Laguerre nodes for the weight exp(-u)
constexpr double kVpLengthScale = 137.03599911;  // bohr -> reduced Compton wavelengths

struct vp_gauss_nodes_t {
    FArray<double, 1> xleg = FArray<double, 1>(npt_leg);
    FArray<double, 1> wleg = FArray<double, 1>(npt_leg);
    FArray<double, 1> xlag = FArray<double, 1>(npt_lag);
    FArray<double, 1> wlag = FArray<double, 1>(npt_lag);
};
inline vp_gauss_nodes_t vp_gauss_nodes;

// The current interval of the Fermi quadrature: s = o + g u; moment power p; laguerre: the node
// weight exp(-u) is undone in the integrand.
struct vp_fermi_param_t {
    double g = 0.0, o = 0.0;
    int p = 0;
    bool laguerre = false;
    double x = 0.0, t = 0.0, r = 0.0;
};
inline vp_fermi_param_t vp_fermi_param;

// Set-up kept by V11FER between calls.
struct vp_fermi_state_t {
    bool first = true;
    double t = 0.0, r = 0.0;    // thickness and radius of the last set-up
    double norm = 0.0;          // N: 1 / (4 pi int s^2 rho)
    double m2 = 0.0, m4 = 0.0;  // <r^2>, <r^4> of the normalised density
    double x_prev = 0.0;
    bool asymptotic = false;    // multipole form in use for increasing x
};
inline vp_fermi_state_t vp_fermi_state;

using VpFunction = double (*)(double);

double V11HOM(double x);
double V11FER(double x);
// coef(1..ndev): coef(1) = f(0), coef(k) the fitted coefficient of y^(k-1), y the argument of f;
// the fit has ndev terms (the constant held at f(0)) and samples y = 0 .. 89/90 scale r(1);
// coef(ndev+1..10) are not written.  ndev > 10 is fatal.
void V11COE(double* coef, int ndev, VpFunction f, double scale);

void RKSI1M13(double z, double& chi1, double& chim1, double& chim3);
double RKSI2(double z);
void RKSI34(double z, double& chi3, double& chi4);
double RKI1(double x);              // int_x^inf K_0(s) ds
void BESSIK(double x, double xnu, double& rk);  // K_xnu(x), x > 0

double FERMDIB(double u);
double FEKI1(double u);
double RINTV11(double u);
void POL9(double x, double* p, int n);
double GLEG(int n, VpFunction f);
double GLAG(int n, VpFunction f);
double SUM_LAGLEG(int n, VpFunction f, int kind);

}  // namespace krv
