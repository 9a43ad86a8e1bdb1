// Integral tables after the SCF: the energy components of the level's energy expression.
#include "Prg_KWRVZOQ/scf/tabkrv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_KWRVZOQ/scf/scf_listing.h"

namespace krv {

namespace {

// Angular coefficients of at most this size count as zero, which saves the radial integral. The
// tests are written as !(abs > limit), so a NaN coefficient is skipped too.
constexpr double kThreshold = 1.0e-40;

// Governs the listing alone; the integrals and the sums in ecomp are computed whether or not the
// tables are printed.
bool printing() { return scf_misc.iprt_int != 0; }

void print(const std::string& line) {
    if (printing()) table_row(line);
}

// With new_page set, WR_TITL(true) runs before the rows are written. Rows sent later through print
// do not repeat this heading when a table runs over a page end.
void heading(const std::string& title, const std::string& columns, bool new_page) {
    if (!printing()) return;
    if (new_page) WR_TITL(true);
    table_row("");
    table_row(title);
    table_row(columns);
}

// Cuts blanks at both ends so that labels sit tightly inside the brackets; a label of blanks alone
// gives an empty string.
std::string lab(int i) {
    const std::string& l = Mod_deforbit.laborb_jj(i);
    const auto b = l.find_first_not_of(' ');
    const auto e = l.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : l.substr(b, e - b + 1);
}

// Fills up to width w but never cuts, so an overlong label pair shifts the columns after it
// instead of losing characters.
std::string padded(std::string s, std::size_t w) {
    if (s.size() < w) s.resize(w, ' ');
    return s;
}

std::string pair2(int a, int b) { return padded("(" + lab(a) + ";" + lab(b) + ")", 19); }

std::string pair4(int a, int b, int c, int d) {
    return padded("(" + lab(a) + "," + lab(b) + ";" + lab(c) + "," + lab(d) + ")", 37);
}

std::string v(double x) { return fmt::PE(x, 15, 7); }

std::string kk(int k) { return fmt::I(k, 3); }

const char* kColumns2 = "type  k    Orb. Labels             radial      ang. cof.";
const char* kColumns4 = "type  k    Orb. Labels                             radial         ang. cof.";

}  // namespace

// Each section fetches angular coefficients, multiplies them by radial integrals and adds the
// products to its own entries of ecomp. The orbital tables and the coefficient lists must
// therefore describe the same orbital order. Later sections reuse earlier sums, so their order
// matters.
void TABKRV() {
    NameGuard guard("tabkrv");
    FArray<double, 1>& e = Mod_ScfState.ecomp;
    const int norb = Mod_deforbit.norb;
    const FArray<jjqnum_rec, 1>& q = Mod_deforbit.jjqnum;
    const cofang_counts_t& n = cofang_counts;
    const bool full_ret = scf_misc.lret_tab;

    auto same_kind = [&](int a, int b) { return q(a).kind == q(b).kind; };
    // Lowest exchange rank: the difference of the two j values (jj2 is 2j), plus one when the
    // kappas differ in sign, which makes l(a) + l(b) + k even. For kappa -1 and 1 the difference
    // is 0 and the result 1; for kappa 1 and -2 it is 1 and the result 2. Steps of 2 then keep the
    // parity.
    auto g_kmin = [&](int a, int b) {
        int k = std::abs(q(a).jj2 - q(b).jj2) / 2;
        if (static_cast<long>(q(a).kappa) * q(b).kappa < 0) ++k;
        return k;
    };

    // 1. Direct Coulomb, average level.
    e(8) = 0.0;
    heading(" Coulomb direct integrals (efk)", kColumns2, true);
    // b runs up to a, so a shell's interaction with itself is counted here; the exchange loops
    // stop at b < a. Ranks are even up to the smaller jj2: two orbitals with jj2 = 3 give k = 0
    // and 2.
    for (int a = 1; a <= norb; ++a)
        for (int b = 1; b <= a; ++b)
            for (int k = 0; k <= std::min(q(a).jj2, q(b).jj2); k += 2) {
                const double c = CFGHDF(a, b, k, 2);
                if (!(std::abs(c) > kThreshold)) continue;
                // The first two labels form one charge density and the last two the other, hence
                // a, a, b, b for a direct integral and a, b, a, b for an exchange integral.
                const double r = RKIRDF(a, a, b, b, k);
                e(8) += c * r;
                print("   F " + kk(k) + pair2(a, b) + v(r) + v(c));
            }

    // 2. Exchange Coulomb, average level.
    e(9) = 0.0;
    if (norb > 1) heading(" Coulomb exchange integrals (egk)", kColumns2, false);
    for (int a = 2; a <= norb; ++a)
        for (int b = 1; b < a; ++b) {
            if (!same_kind(a, b)) continue;
            for (int k = g_kmin(a, b); k <= (q(a).jj2 + q(b).jj2) / 2; k += 2) {
                // The minus sign of exchange is folded into c, so the sum adds and the listing
                // shows the signed coefficient. The retardation table further down keeps c
                // unsigned and subtracts instead.
                const double c = -CFGHDF(a, b, k, 3);
                if (!(std::abs(c) > kThreshold)) continue;
                const double r = RKIRDF(a, b, a, b, k);
                e(9) += c * r;
                print("   G " + kk(k) + pair2(a, b) + v(r) + v(c));
            }
        }

    // 3. Extra R^k entries.
    e(10) = 0.0;
    if (n.nb_rk > 0) heading(" Coulomb RK integrals (erk)", kColumns4, false);
    for (int pos = 1; pos <= n.nb_rk; ++pos) {
        double c = 0.0;
        int a = 0, b = 0, cc = 0, d = 0, k = 0;
        // CRKHDF fills the coefficient, the four labels and the rank for entry pos, counted from
        // 1. The coefficient is used with the sign it arrives with.
        CRKHDF(c, a, b, cc, d, k, pos);
        if (!(std::abs(c) > kThreshold)) continue;
        const double r = RKIRDF(a, b, cc, d, k);
        e(10) += c * r;
        print("   R " + kk(k) + pair4(a, b, cc, d) + v(r) + v(c));
    }

    // 4. Extra one-electron entries.
    e(11) = 0.0;
    if (n.nb_cofoei > 0)
        heading(" One electron integrals", "type       Orb. Labels             radial      ang. cof.",
                false);
    for (int pos = 1; pos <= n.nb_cofoei; ++pos) {
        double c = 0.0;
        int a = 0, b = 0;
        COEHDF(c, a, b, pos);
        // There is no threshold test in this loop, so every stored entry is evaluated and listed,
        // even one with a zero coefficient.
        const double r = AMORDF(a, b);
        e(11) += c * r;
        print("    I" + pair2(a, b) + fmt::X(3) + v(r) + v(c));
    }

    // Cleared before the return below, so that a run without Breit terms does not keep these
    // components from an earlier call.
    for (const int k : {12, 13, 4, 3, 5, 15}) e(k) = 0.0;
    if (run_options.nbreit < 0) return;

    // 6. Retardation of the Coulomb interaction in the Lorentz gauge.
    if (full_ret && norb > 1) {
        heading(" Retardation in Coul. Interaction (Lorentz Gauge), exchange integrals", kColumns2, true);
        for (int a = 2; a <= norb; ++a)
            for (int b = 1; b < a; ++b) {
                if (!same_kind(a, b)) continue;
                for (int k = g_kmin(a, b); k <= (q(a).jj2 + q(b).jj2) / 2; k += 2) {
                    const double c = CFGHDF(a, b, k, 3);
                    if (!(std::abs(c) > kThreshold)) continue;
                    // Just the excess of the retarded integral over the instantaneous one goes
                    // into e(3), because the instantaneous part is already in e(9).
                    const double dlt = RKIRET(a, b, a, b, k, 0) - RKIRDF(a, b, a, b, k);
                    e(3) -= c * dlt;
                    print(" GRet" + kk(k) + pair2(a, b) + v(dlt) + v(c));
                }
            }
        if (n.nb_rk > 0) {
            heading(" Retardation in Coul. Interaction (Lorentz Gauge), RK integrals", kColumns4, true);
            for (int pos = 1; pos <= n.nb_rk; ++pos) {
                double c = 0.0;
                int a = 0, b = 0, cc = 0, d = 0, k = 0;
                CRKHDF(c, a, b, cc, d, k, pos);
                // Same difference for the extra entries, whose instantaneous part is in e(10). It
                // is added rather than subtracted, since c carries its own sign.
                const double dlt = RKIRET(a, b, cc, d, k, 0) - RKIRDF(a, b, cc, d, k);
                e(3) += c * dlt;
                print(" RRet" + kk(k) + pair4(a, b, cc, d) + fmt::X(5) + v(dlt) + v(c));
            }
        }
    }

    // 7. Magnetic Breit, direct average.
    if (printing()) {
        table_row("");
        table_row("");
    }
    heading(" Breit interaction, average contribution: direct integrals.",
            "type  k     Orb. Labels                 radial      ang. cof.", false);
    // Only odd ranks up to jj2 occur for a shell with itself: jj2 = 3 gives k = 1 and 3.
    for (int a = 1; a <= norb; ++a)
        for (int k = 1; k <= q(a).jj2; k += 2) {
            const double m = RKIMAG(a, a, a, a, k, 1);
            double b3[3] = {0, 0, 0}, d3[3] = {0, 0, 0};
            BTMRDF(a, a, k, b3, d3);
            // With a = b the three label orders used for exchange below become one and the same
            // integral, so their weights are summed and m is computed once. The pair factor from
            // AMCRDF is halved here, unlike in the exchange loop.
            const double c = 0.5 * AMCRDF(a, a, -1) * (b3[0] + b3[1] + b3[2]);
            e(12) += c * m;
            print("  Fm " + kk(k) + pair2(a, a) + fmt::X(5) + v(m) + v(c));
        }

    // 8. Breit exchange, average level.
    if (norb > 1 && printing()) {
        table_row("");
        table_row("");
        table_row(" Breit interaction, average contribution: exchange integrals.");
    }
    for (int a = 2; a <= norb; ++a)
        for (int b = 1; b < a; ++b) {
            if (!same_kind(a, b)) continue;
            const double A = AMCRDF(a, b, -1);
            if (!(std::abs(A) > kThreshold)) continue;
            const int la = q(a).l, lb = q(b).l;
            // jj2 - l is the orbital quantum number of the small component: l = 1 gives 0 for jj2
            // = 1 and 2 for jj2 = 3.
            const int lba = q(a).jj2 - la, lbb = q(b).jj2 - lb;
            // The range couples the large component of one orbital with the small one of the
            // other, and k0 is raised if needed to make la + lb + k odd. For la = 0, lb = 1 and
            // both jj2 = 1, lba = 1 and lbb = 0, so k0 = 0, k1 = 2 and the ranks are 0 and 2.
            int k0 = std::min(std::abs(la - lbb), std::abs(lba - lb));
            if ((la + lb + k0) % 2 == 0) ++k0;
            const int k1 = std::max(la + lbb, lba + lb);
            for (int k = k0; k <= k1; k += 2) {
                double ee[3] = {0, 0, 0}, gg[3] = {0, 0, 0};
                BTMRDF(a, b, k, ee, gg);
                // Row nu belongs to weights ee[nu] and gg[nu] and to the listing tags (-1), (0),
                // (+1), so these orders must stay in step with what BTMRDF returns.
                const int ord[3][4] = {{b, a, b, a}, {b, a, a, b}, {a, b, a, b}};
                double M[3] = {0, 0, 0}, W[3] = {0, 0, 0};
                for (int nu = 0; nu < 3; ++nu) {
                    ee[nu] *= A;
                    gg[nu] *= A;
                    if (!(std::abs(ee[nu]) > kThreshold)) continue;
                    const int* o = ord[nu];
                    M[nu] = RKIMAG(o[0], o[1], o[2], o[3], k, 1);
                    if (full_ret) W[nu] = RKIRET(o[0], o[1], o[2], o[3], k, 1);
                }
                for (int nu = 0; nu < 3; ++nu) {
                    e(12) += ee[nu] * M[nu];
                    e(13) += gg[nu] * M[nu];
                    e(4) += ee[nu] * (W[nu] - M[nu]);
                    e(5) += gg[nu] * W[nu];
                }
                print("  Gm0" + kk(k) + pair2(a, b));
                print("  (-1)" + fmt::X(5) + v(M[0]) + "   (0)" + fmt::X(5) + v(M[1]) + "  (+1)" +
                      fmt::X(5) + v(M[2]));
                if (full_ret) {
                    print("  Gmw" + kk(k) + pair2(a, b));
                    print("  (-1)" + fmt::X(5) + v(W[0]) + "   (0)" + fmt::X(5) + v(W[1]) +
                          "  (+1)" + fmt::X(5) + v(W[2]));
                }
            }
            // These ranks have the opposite parity, la + lb + k even. For la = 0, lb = 1 and both
            // jj2 = 1 the start 0 is raised to 1, which is also the upper limit.
            int kr = std::abs(q(a).jj2 - q(b).jj2) / 2;
            if ((la + lb + kr) % 2 != 0) ++kr;
            for (int k = kr; k <= (q(a).jj2 + q(b).jj2) / 2; k += 2) {
                double h[4] = {0, 0, 0, 0};
                BTRRDF(a, b, k, h);
                const double f = (2.0 * k + 1.0) / 2.0;
                const int ord[4][4] = {{a, b, b, a}, {b, a, a, b}, {b, a, b, a}, {a, b, a, b}};
                double T[4] = {0, 0, 0, 0}, V[4] = {0, 0, 0, 0};
                for (int mu = 0; mu < 4; ++mu) {
                    h[mu] *= A;
                    if (!(std::abs(h[mu]) > kThreshold)) continue;
                    const int* o = ord[mu];
                    // The static term is the difference of two integrals at ranks k+1 and k-1,
                    // scaled by (2k+1)/2, which is 1.5 for k = 1. The frequency-dependent
                    // counterpart is a single RKIRET value at k-1 without that factor.
                    T[mu] = f * (RKIMAG(o[0], o[1], o[2], o[3], k + 1, -1) -
                                 RKIMAG(o[0], o[1], o[2], o[3], k - 1, -1));
                    if (full_ret) V[mu] = RKIRET(o[0], o[1], o[2], o[3], k - 1, -1);
                }
                for (int mu = 0; mu < 4; ++mu) {
                    e(13) += h[mu] * T[mu];
                    e(5) += h[mu] * V[mu];
                }
                // The first pass lists the static values T, the second, run only with full
                // retardation, the values V. The four rows follow the label orders in ord, so both
                // must change together.
                for (int pass = 0; pass < (full_ret ? 2 : 1); ++pass) {
                    const double* x = pass == 0 ? T : V;
                    const char* tag = pass == 0 ? "Rmt0" : "Rmtw";
                    print(std::string(" ") + tag + kk(k) + " " + pair4(a, b, b, a) + fmt::X(5) + v(x[0]));
                    print(fmt::X(8) + " " + pair4(b, a, a, b) + fmt::X(5) + v(x[1]));
                    print(std::string(" ") + tag + kk(k) + " " + pair4(b, a, b, a) + fmt::X(5) + v(x[2]));
                    print(fmt::X(8) + " " + pair4(a, b, a, b) + fmt::X(5) + v(x[3]));
                }
            }
        }

    // 9. The average-level Breit energies.
    e(2) = e(12);
    e(1) = e(13);

    // 10. Extra Breit entries.
    if ((n.nbmag_st > 0 || n.nb_cofret > 0) && printing()) {
        table_row("");
        table_row("");
        table_row(" Breit interaction, extra integrals.");
    }
    for (int pos = 1; pos <= n.nbmag_st; ++pos) {
        double c1 = 0.0, c2 = 0.0;
        int a = 0, b = 0, cc = 0, d = 0, k = 0, s = 0;
        // One entry carries two coefficients for the same integral: c1 weights the magnetic part,
        // e(12) and e(4), and c2 the retardation part, e(13) and e(5).
        CRKBRE(c1, c2, a, b, cc, d, k, pos, s);
        const double m = RKIMAG(a, b, cc, d, k, 1);
        const double w = full_ret ? RKIRET(a, b, cc, d, k, 1) : 0.0;
        // Without full retardation w and dlt are both zero, so these entries then add nothing to
        // e(4) and e(5).
        const double dlt = full_ret ? w - m : 0.0;
        e(12) += c1 * m;
        e(4) += c1 * dlt;
        e(5) += c2 * w;
        e(13) += c2 * m;
        print(" Rm0" + kk(k) + pair4(a, b, cc, d) + fmt::X(5) + v(m) + v(c1));
        if (full_ret) print(" Rmw" + kk(k) + pair4(a, b, cc, d) + fmt::X(5) + v(w) + v(c2));
    }
    for (int pos = 1; pos <= n.nb_cofret; ++pos) {
        double c = 0.0;
        int a = 0, b = 0, cc = 0, d = 0, k = 0, s = 0;
        CRKRET(c, a, b, cc, d, k, pos, s);
        // Same form as the average-level term, but the stored k is one lower than the rank there:
        // with K = k+1 the factor (2k+3)/2 is (2K+1)/2 and the ranks k+2 and k are K+1 and K-1. A
        // stored k = 0 gives the factor 1.5 and ranks 2 and 0.
        const double t = (2.0 * k + 3.0) / 2.0 *
                         (RKIMAG(a, b, cc, d, k + 2, -1) - RKIMAG(a, b, cc, d, k, -1));
        const double w = full_ret ? RKIRET(a, b, cc, d, k, -1) : 0.0;
        e(13) += c * t;
        e(5) += c * w;
        print("Rmt0" + kk(k) + pair4(a, b, cc, d) + fmt::X(5) + v(t) + v(c));
        if (full_ret) print("Rmtw" + kk(k) + pair4(a, b, cc, d) + fmt::X(5) + v(w) + v(c));
    }

    // 11. What the full frequency dependence adds beyond the static retardation.
    if (full_ret) e(15) = e(5) + e(4) - e(13);
}

}  // namespace krv
