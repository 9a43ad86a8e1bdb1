#include "Prg_KWRVZOQ/radial/nucpot_bld.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/qed/vacpol_extended.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"
#include "Prg_MathTRX/hartree_yz.h"

namespace krv {

const double hadron_rms_fm[8] = {0.0, 0.0, 0.86, 0.56, 0.672, 0.78, 0.0, 0.0};

namespace {

constexpr int fermi_taylor_terms = 10;

bool has_size(int iparti) { return iparti >= 2 && iparti <= 5; }

// Taylor coefficients ser(1..10) of the Fermi function f(r) = 1/(1 + exp((r - c)/a)) at r = 0.
// The n-th derivative with respect to r/a is a polynomial P_n(f): P_1 = f^2 - f and
// P_(n+1) = P_n'(f) (f^2 - f).  Near the centre f0 is close to 1 and P_n(1) = 0, so P_n is
// evaluated in v = 1 - f0 (computed without cancellation) after an exact change of variable.
void fermi_taylor(double c, double a, double *ser) {
    const double e = std::exp(-c / a);
    const double f0 = 1.0 / (1.0 + e);
    const double v = e / (1.0 + e);         // 1 - f0
    double cf[fermi_taylor_terms + 2] = {}; // cf[j]: coefficient of f^j
    cf[1] = -1.0;
    cf[2] = 1.0;
    int degree = 2;
    ser[0] = f0;
    ser[1] = -v * f0 / a;
    double nfact = 1.0, apow = a;
    for (int n = 2; n <= fermi_taylor_terms - 1; ++n) {
        // P_n from P_(n-1) of the given degree (in place, highest power first).
        cf[degree + 1] = degree * cf[degree];
        for (int j = degree; j >= 2; --j)
            cf[j] = (j - 1) * cf[j - 1] - j * cf[j];
        cf[1] = -cf[1];
        ++degree;
        nfact *= n;
        apow *= a;
        // P_n(1 - v) = sum_k d_k v^k with d_k = (-1)^k sum_j cf[j] C(j, k); d_0 = P_n(1) = 0.
        double value = 0.0;
        for (int k = degree; k >= 1; --k) {
            double dk = 0.0;
            double binom = 1.0; // C(j, k) for j = k upwards
            for (int j = k; j <= degree; ++j) {
                dk += cf[j] * binom;
                binom = binom * (j + 1) / (j + 1 - k);
            }
            if (k % 2)
                dk = -dk;
            value = (value + dk) * v;
        }
        ser[n] = value / (nfact * apow);
    }
}

// Origin series of the hadron finite-size correction (times scale) added to ser_vnuc, taken from
// the same formula as TFPPV at r(1): inside the nucleus and inside |R - a| it is
// c0 + c2 r^2; in the overlap region a polynomial plus a 1/r term.
void add_finite_size_series(FArray<double, 1> &ser, double big_r, double a, double r1, double znuc,
                            double scale) {
    if (r1 <= std::fabs(big_r - a)) {
        const double aa = std::max(big_r, a), bb = std::min(big_r, a);
        const double c0 =
            -znuc * ((15.0 * aa * aa - 3.0 * bb * bb) / (10.0 * aa * aa * aa) - 1.5 / big_r);
        const double c2 = znuc * (0.5 / (aa * aa * aa) - 0.5 / (big_r * big_r * big_r));
        ser(2) += scale * c0;
        ser(4) += scale * c2;
        return;
    }
    const double r2 = big_r * big_r, a2 = a * a;
    const double kk = scale * znuc / (160.0 * r2 * big_r * a2 * a);
    ser(1) += kk * (-5.0 * std::pow(big_r - a, 4) * (r2 + a2 + 4.0 * big_r * a));
    ser(2) += kk * 24.0 * (r2 + a2 - 3.0 * big_r * a) * std::pow(big_r + a, 3) +
              scale * 1.5 * znuc / big_r;
    ser(3) += kk * (-45.0) * (r2 - a2) * (r2 - a2);
    ser(4) += kk * 40.0 * (r2 * big_r + a2 * a) - scale * 0.5 * znuc / (r2 * big_r);
    ser(5) += kk * (-15.0) * (r2 + a2);
    ser(7) += kk;
}

// The in-SCF vacuum polarisation: the Uehling potential of the extended nucleus (uniform sphere
// or Fermi distribution) added to vnuc and, fitted near the origin, to ser_vnuc.  The fit is in
// powers of y = c r, so coefficient k enters the r^(k-1) term as c^(k-1) coef(k).  ser_vnuc(2..10)
// holds the constant and the powers r^1 .. r^8, so the fit is asked for exactly these 9 terms: a
// longer fit cut short would leave its last term's share of the fitted values out of the series.
// V11HOM and V11FER are written for the charge znuc; the potential here is for the step's charge
// z, so the addition is scaled by z / znuc.
void add_scf_vacuum_polarisation(double z) {
    constexpr double c = kVpLengthScale;
    constexpr double negligible_vp = 1e-15;
    constexpr int vp_series_terms = nser - 1;
    auto &nuc = nucleus_param;
    auto &mesh = Mod_RadMesh;
    const VpFunction f = nuc.aferm > 0.0 ? V11FER : V11HOM;
    const double scale = nuc.znuc != 0.0 ? z / nuc.znuc : 1.0;
    double coef[10];
    V11COE(coef, vp_series_terms, f, c);
    double ck = scale;
    for (int k = 1; k <= vp_series_terms; ++k) {
        nuc.ser_vnuc(k + 1) += ck * coef[k - 1];
        ck *= c;
    }
    double q = 1.0;
    for (int i = 1; i <= grid_param.npts; ++i) {
        const double u = scale * f(c * mesh.r(i));
        if (i > nuc.nuc) q = std::fabs(u / mesh.vnuc(i));
        mesh.vnuc(i) += u;
        if (i > nuc.nuc && q <= negligible_vp) break;
    }
}

} // namespace

void TFPPV_SERIES(FArray<double, 1> &ser) {
    const auto &nuc = nucleus_param;
    ser.fill(0.0);
    if (!has_size(nuc.iparti) || nuc.nuc <= 1) return;
    const double a = hadron_rms_fm[nuc.iparti] * hadron_rms_to_radius;
    add_finite_size_series(ser, Mod_RadMesh.r(nuc.nuc), a, Mod_RadMesh.r(1), nuc.znuc, 1.0);
}

double TFPPV(double r) {
    const auto &nuc = nucleus_param;
    if (!has_size(nuc.iparti)) {
        NameGuard guard("tfppv");
        WR_ERM(true, true, " Particle with finite size must be pion kaon sigma or pbar");
    }
    const double big_r = Mod_RadMesh.r(nuc.nuc);
    const double a = hadron_rms_fm[nuc.iparti] * hadron_rms_to_radius;
    double u;
    if (r <= std::fabs(big_r - a)) {
        const double aa = std::max(big_r, a), bb = std::min(big_r, a);
        u = (15.0 * aa * aa - 3.0 * bb * bb - 5.0 * r * r) / (10.0 * aa * aa * aa);
    } else if (r < big_r + a) {
        const double r2 = big_r * big_r, a2 = a * a, x2 = r * r;
        const double bracket = 24.0 * (r2 + a2 - 3.0 * big_r * a) * r * std::pow(big_r + a, 3) +
                               x2 * x2 * x2 - 45.0 * x2 * (r2 - a2) * (r2 - a2) -
                               15.0 * x2 * x2 * (r2 + a2) -
                               5.0 * std::pow(big_r - a, 4) * (r2 + a2 + 4.0 * big_r * a) +
                               40.0 * x2 * r * (r2 * big_r + a2 * a);
        u = -bracket / (160.0 * r * r2 * big_r * a2 * a);
    } else {
        return 0.0;
    }
    const double v = r > big_r ? 1.0 / r : (3.0 - r * r / (big_r * big_r)) / (2.0 * big_r);
    return -nuc.znuc * (u - v);
}

void NUCPOT_BLD(double z) {
    NameGuard guard("nucpot_bld");
    auto &nuc = nucleus_param;
    auto &mesh = Mod_RadMesh;
    auto &ser_work = origin_series.ser_work;
    const int npts = grid_param.npts;
    nuc.ser_vnuc.fill(0.0);
    grid_param.npnuc = 0;

    if (nuc.aferm > 0.0) {
        // Fermi distribution, normalised through its Y^0 function.
        const double c = mesh.r(nuc.nuc);
        const double a = nuc.aferm;
        ser_work.fill(0.0);
        mesh.work.fill(0.0);
        fermi_taylor(c, a, ser_work.data());
        const double f0 = ser_work(1);
        int ndens = npts;
        for (int i = 1; i <= npts; ++i) {
            const double ri = mesh.r(i);
            const double e = 1.0 + std::exp((ri - c) / a);
            mesh.work(i) = ri * ri / e;
            if (e * f0 > fermi_density_floor) {
                ndens = i;
                break;
            }
        }
        if (ndens % 2 == 0)
            ndens -= 1;
        nuc.nser_nuc = ndens;
        for (int k = 1; k <= nser; ++k)
            nuc.ser_vnuc2(k) = ser_work(k);
        for (int i = 1; i <= npts; ++i)
            mesh.cdnuc(i) = mesh.work(i);
        nuc.gam_cdnuc = 2.0;

        YKFUN1(mesh.vnuc.data(), nuc.ser_vnuc.data(), mesh.work.data(), ser_work.data(),
               mesh.r.data(), mesh.drt.data(), 2.0, 2, grid_param.hmesh, 0, nser, ndens, npts);
        const double norm = 1.0 / mesh.vnuc(ndens);
        for (int k = 1; k <= nser; ++k)
            nuc.ser_vnuc2(k) *= norm;
        for (int i = 1; i <= npts; ++i)
            mesh.cdnuc(i) *= norm;
        double y[nser + 1];
        for (int k = 1; k <= nser; ++k)
            y[k] = nuc.ser_vnuc(k);
        nuc.ser_vnuc(1) = 0.0;
        for (int k = 1; k <= nser - 1; ++k)
            nuc.ser_vnuc(k + 1) = -z * norm * y[k];
        for (int i = 1; i <= npts; ++i)
            mesh.vnuc(i) = -z * norm * mesh.vnuc(i) / mesh.r(i);
    } else {
        for (int i = 1; i <= npts; ++i)
            mesh.vnuc(i) = -z / mesh.r(i);
        if (nuc.nuc <= 1) {
            // Point nucleus: no charge density.
            nuc.ser_vnuc(1) = -z;
            mesh.cdnuc.fill(0.0);
            nuc.ser_vnuc2.fill(0.0);
            nuc.gam_cdnuc = 0.0;
            nuc.nser_nuc = 0;
        } else {
            // Uniformly charged sphere of radius R = r(nuc).
            const double big_r = mesh.r(nuc.nuc);
            grid_param.npnuc = nuc.nuc;
            nuc.ser_vnuc(2) = -1.5 * z / big_r;
            nuc.ser_vnuc(4) = 0.5 * z / (big_r * big_r * big_r);
            for (int i = 1; i <= nuc.nuc - 1; ++i)
                mesh.vnuc(i) = nuc.ser_vnuc(4) * mesh.r(i) * mesh.r(i) + nuc.ser_vnuc(2);
            nuc.ser_vnuc2.fill(0.0);
            nuc.ser_vnuc2(1) = 3.0 / (big_r * big_r * big_r);
            mesh.cdnuc.fill(0.0);
            for (int i = 1; i <= nuc.nuc; ++i)
                mesh.cdnuc(i) = nuc.ser_vnuc2(1) * mesh.r(i) * mesh.r(i);
            nuc.nser_nuc = nuc.nuc;
            nuc.gam_cdnuc = 2.0;
        }
    }

    if (run_options.lvp_scf)
        add_scf_vacuum_polarisation(z);

    // Finite size of an orbiting hadron.  TFPPV is written for the charge znuc; the potential
    // here is for the step's charge z, so the correction is scaled by z / znuc.
    if (exo_opts.lpart_size != 0 && has_size(nuc.iparti) && nuc.nuc > 1) {
        const double scale = nuc.znuc != 0.0 ? z / nuc.znuc : 1.0;
        const double big_r = mesh.r(nuc.nuc);
        const double a = hadron_rms_fm[nuc.iparti] * hadron_rms_to_radius;
        add_finite_size_series(nuc.ser_vnuc, big_r, a, mesh.r(1), nuc.znuc, scale);
        for (int i = 1; i <= npts; ++i) {
            const double u = scale * TFPPV(mesh.r(i));
            if (std::fabs(u / mesh.vnuc(i)) < negligible_correction)
                break;
            mesh.vnuc(i) += u;
        }
    }
}

void NUCPOT_PRT() {
    NameGuard guard("nucpot_prt");
    namespace f = fmt;
    const auto &nuc = nucleus_param;
    const std::string b5(5, ' ');
    auto radius_line = [&](const char *label, double bohr) {
        listing(b5 + label + f::ES(bohr, 17, 7) + " a.u." + b5 + f::ES(bohr * bohr_to_fm, 17, 7) +
                " Fm");
    };
    // Charge model.
    listing("");
    if (nuc.nuc <= 1) {
        listing(" Point nucleus");
    } else {
        listing(nuc.aferm > 0.0 ? " Fermi distribution:" : " Uniform charge distribution:");
        radius_line("nuclear radius     ", Mod_RadMesh.r(nuc.nuc));
        radius_line("mean square radius ", nuc.rms * fm_to_bohr);
        if (nuc.aferm > 0.0)
            radius_line("thickness parameter", four_ln3 * nuc.aferm);
    }

    // Nucleus box.
    const std::string stars = b5 + std::string(56, '*');
    auto boxed = [&](const std::string &text) {
        std::string s = text;
        if (s.size() < 55)
            s.resize(55, ' ');
        listing(b5 + s + "*");
    };
    const int iz = static_cast<int>(nuc.znuc);
    if (nuc.ipart_nuc > 0) {
        listing(stars);
        listing(b5 + "* Nucleus is a particle (positron, muon, pion)         *");
        listing(b5 + "* Particle: " + f::A(nuc.elem_symbol, 2) +
                ", mass: " + f::F(nuc.atmass, 12, 5) + "             *");
        listing(stars);
    } else if (nuc.atmass > 400.0) {
        listing(stars);
        listing(b5 + "* Infinitely heavy nucleus, no recoil effects          *");
        listing(b5 + "* Element: " + f::A(nuc.elem_symbol, 2) + ", Atomic number: " + f::I(iz, 3) +
                "                      *");
        listing(stars);
    } else if (nuc.elem_symbol != "--") {
        listing(stars);
        listing(b5 + "* Mass from The Ame2003 atomic mass evaluation (II)    *");
        boxed("* G. Audi, A.H. Wapstra and C. Thibault");
        listing(b5 + "* Nuclear Physics A729 p. 337-676 (2003)               *");
        listing(b5 + "* Element: " + f::A(nuc.elem_symbol, 2) + ", Atomic number: " + f::I(iz, 3) +
                ", Nucleon number: " + f::I(nuc.anuc, 3) + " *");
        listing(b5 + "* Atomic Mass : " + f::F(nuc.atmass, 16, 12) + " +/- " +
                f::F(nuc.atmass_err, 14, 12) + " u  *");
        listing(stars);
    }

    // Reduced masses (finite mass only).
    if (nuc.atmass < 400.0) {
        if (nuc.iparti > 0) {
            const std::string name = f::A(exo_opts.name, 4);
            listing(b5 + "Mass of the ion for e- reduced mass  " + f::ES(nuc.amnuc, 17, 7) +
                    "   u.");
            listing(b5 + "              Electron reduced mass  " + f::F(nuc.redm_el, 17, 7) +
                    " a.u.");
            listing("   Mass of the ion for " + name + " reduced mass  " + f::ES(nuc.amass, 17, 7) +
                    "  u.");
            listing(std::string(23, ' ') + name + " reduced mass  " + f::F(nuc.redm_ex, 17, 7) +
                    " a.u.");
        } else {
            listing(b5 + "Mass of the ion for reduced mass  " + f::ES(nuc.amnuc, 17, 7) + "   u.");
            listing(b5 + "           Electron reduced mass  " + f::F(nuc.redm_el, 17, 7) + " a.u.");
        }
        listing("");
    }
}

} // namespace krv
