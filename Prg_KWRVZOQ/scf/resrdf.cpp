// The SCF results table.
#include "Prg_KWRVZOQ/scf/resrdf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/physical_constants.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/scf/scf_listing.h"

namespace krv {

namespace {

constexpr double kNormDefect = 1.0e-8;
constexpr double kNoComponent = 1.0e-40;
constexpr double ev = phys::ev_per_hartree;

// With labels of 8 characters, the leading blank, the label and the I5 point count of a row end in
// column 14, where NP ends here.
std::string orbital_header() {
    return fmt::X(12) + "NP" + fmt::X(5) + "KE(a.u.)" + fmt::X(9) + "E(a.u.)" + fmt::X(11) +
           "E(eV)" + fmt::X(9) + "I(a.u.)";
}

// Each power heading takes 7 + 5 = 12 columns, the width of the moment fields in the rows, so a
// change of one width needs the other changed too.
std::string moment_header() {
    std::string h = fmt::X(12) + "R Max";
    for (const char* t : {"(R 4)", "(R 2)", "(R 1)", "(R-1)", "(R-3)"}) h += fmt::X(7) + t;
    return h;
}

void component_line(const char* label, double x) {
    table_row(std::string(" ") + label + fmt::X(4) + fmt::E(x, 19, 8) + " a.u." + fmt::X(5) +
              fmt::F(x * ev, 18, 5) + " eV");
}

// Runs when ecomp(15) is not zero. The magnetic part e(4) is common to both gauges, so a total is
// e(4) plus the Coulomb part of its gauge, e(5) or e(3).
void retardation_summary(const FArray<double, 1>& e) {
    table_row("");
    for (const char* t : {"********************************************",
                          "*   Full retardation has been calculated   *",
                          "*   above results are for Coulomb gauge.   *",
                          "* Are you sure you know what you are doing *",
                          "********************************************"})
        table_row(fmt::X(5) + t);
    table_row("");
    table_row("");
    struct Line {
        const char* title;
        double x;
        const char* note;
    };
    const Line lines[] = {
        {" Retard. Coulomb int. ", e(5), "  Coulomb gauge"},
        {" Retard. Coulomb int. ", e(3), "  Lorentz gauge"},
        {" Retard. Magnetic int.", e(4), ""},
        {" Total Retardation    ", e(5) + e(4), "  Coulomb gauge"},
        {" Total Retardation    ", e(3) + e(4), "  Lorentz gauge"},
        {" Total - Breit(Ret.)  ", e(15), "  Coulomb gauge"},
    };
    for (const Line& l : lines)
        table_row(std::string(l.title) + fmt::E(l.x, 16, 8) + " a.u." + fmt::F(l.x * ev, 16, 5) +
                  " eV" + l.note);
}

// The entries are gathered before anything is printed, so that a level without coupled pairs gets
// no heading. They then go out two to a line, the last one alone when their number is odd.
void lagrange_multipliers() {
    const int norb = Mod_deforbit.norb;
    const Mod_ScfState_t& s = Mod_ScfState;
    std::vector<std::string> items;
    for (int i = 2; i <= norb; ++i)
        for (int j = 1; j < i; ++j) {
            if (s.lagcode(i, j) == 0 && s.lagcode(j, i) == 0) continue;
            // epslag holds the pairs j < i packed row by row: (2,1) is entry 1, (3,1) and (3,2)
            // are 2 and 3, and (4,3) is 3*2/2 + 3 = 6. The printed value is scaled by both
            // occupations.
            const double e = s.epslag((i - 1) * (i - 2) / 2 + j) * Mod_OrbStore.wfpq(i).occup *
                             Mod_OrbStore.wfpq(j).occup;
            items.push_back(fmt::X(2) + Mod_deforbit.laborb_jj(j) + ";" +
                            Mod_deforbit.laborb_jj(i) + fmt::PE(e, 15, 7));
        }
    if (items.empty()) return;
    // Two blank lines, the title and the first row make 4 lines, which should not be split over
    // pages.
    keep_on_page(4);
    auto heading = [] {
        fio::write_line(io_units.iout, "");
        fio::write_line(io_units.iout, "");
        fio::write_line(io_units.iout, "Off-diagonal Lagrange multipliers");
    };
    for (std::size_t k = 0; k < items.size(); k += 2) {
        std::string line = items[k];
        if (k + 1 < items.size()) line += items[k + 1];
        WR_TITL(false);
        // prt_ener is read after WR_TITL(false), so the heading comes out again above the row when
        // that call has set the flag.
        if (k == 0 || listing_state.prt_ener) heading();
        fio::write_line(io_units.iout, line);
    }
}

// The B-spline solver's multipliers of each constraint pair, from the equations of both
// orbitals: at a stationary solution the two agree.
void spline_multipliers() {
    const int norb = Mod_deforbit.norb;
    const FArray<int, 2>& code = Mod_ScfState.lagcode;
    const FArray<double, 2>& lam = Mod_defspline.epslag_spl;
    keep_on_page(4);
    WR_TITL(false);
    fio::write_line(io_units.iout, "");
    fio::write_line(io_units.iout, "");
    fio::write_line(io_units.iout, "Comparison between off-diagonal Lagrange multipliers");
    for (int i = 1; i <= norb; ++i)
        for (int j = i + 1; j <= norb; ++j) {
            if (code(i, j) != 5 && code(j, i) != 5) continue;
            // epslag_spl is a full matrix with a separate entry for (i, j) and (j, i); the common
            // factor q_i q_j puts both on the scale of the packed multipliers printed before.
            const double qq = Mod_OrbStore.wfpq(i).occup * Mod_OrbStore.wfpq(j).occup;
            const std::string& li = Mod_deforbit.laborb_jj(i);
            const std::string& lj = Mod_deforbit.laborb_jj(j);
            WR_TITL(false);
            fio::write_line(io_units.iout, fmt::X(2) + li + ";" + lj + fmt::PE(lam(i, j) * qq, 15, 7) +
                                               " <=> " + fmt::PE(lam(j, i) * qq, 15, 7) + lj + ";" + li);
        }
}

}  // namespace

void RESRDF(int iodl, double& etot) {
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    FArray<double, 1>& ec = Mod_ScfState.ecomp;
    const int norb = Mod_deforbit.norb;
    const int npts = grid_param.npts;

    // Both totals start from the components and gain their orbital sums in the loop below. Orbital
    // energies count the repulsion of a pair twice, so ec(7) is subtracted there: with a
    // one-particle sum of -4 and a repulsion of 1, etot = -4 + 1 and e_orb = -2 - 1 are both -3.
    etot = ec(7) + ec(6);
    double e_orb = ec(6) - ec(7);

    // DSORDF takes the function it weights the density with from sp and ser_sp, so the nuclear
    // potential and its series must both be in place before the loop that sums ec(14).
    std::copy_n(M.vnuc.data(), npts, M.sp.data());
    for (int m = 1; m <= nser; ++m) S.ser_sp(m) = nucleus_param.ser_vnuc(m);
    ec(14) = 0.0;
    for (int i = 1; i <= norb; ++i)
        ec(14) += Mod_OrbStore.wfpq(i).occup * DSORDF(i, i, 0, -1, -1.0);

    WR_TITL(true);
    table_row(orbital_header());
    table_row("");
    for (int i = 1; i <= norb; ++i) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        const double one = AMORDF(i, i);
        // The integral is the norm of the stored orbital, which is 1 for a normalised one; the row
        // shows the deviation only above kNormDefect.
        const double defect = std::abs(DSORDF(i, i, 0, 1, 0.0) - 1.0);
        etot += w.occup * one;
        e_orb += w.occup * w.en;
        const double ke = EKIRDF(i);
        std::string row = " " + Mod_deforbit.laborb_jj(i) + fmt::I(w.np, 5) + fmt::PE(ke, 16, 7) +
                          fmt::PE(w.en, 16, 7) + fmt::PE(w.en * ev, 16, 7) + fmt::PE(one, 16, 7);
        if (defect > kNormDefect) row += fmt::PE(defect, 16, 7) + "  Normalization error ****";
        table_row(row, orbital_header());
    }
    // This component is added to the one-particle total alone; e_orb is left without it.
    etot += ec(11);

    const int iscf = scf_control.iscf;
    const bool keep_cw = run_options.lkeep_scfw;
    table_row("");
    // The orbital-energy total is comparable only when every orbital was solved self-consistently
    // and the weights are still those of the SCF, since new weights change the occupations but not
    // the orbital energies.
    if (iscf == 0 && keep_cw) {
        table_row(" ETOT (a.u.)" + fmt::X(14) + fmt::E(e_orb, 20, 12) + fmt::X(12) +
                  fmt::E(etot, 20, 12));
        table_row(fmt::X(6) + "(eV)" + fmt::X(18) + fmt::F(e_orb * ev, 18, 5) + fmt::X(14) +
                  fmt::F(etot * ev, 18, 5));
        table_row("");
    } else {
        table_row(" ETOT (a.u.)" + fmt::X(46) + fmt::E(etot, 20, 12));
        table_row(fmt::X(6) + "(eV)" + fmt::X(50) + fmt::F(etot * ev, 18, 5));
        table_row(" ** Only total energy computed with one-electron integrals   **");
        table_row(" ** is meaningfull and this is the only one given since      **");
    }
    if (!keep_cw) table_row(" ** Configuration weights are from after SCF diagonalization **");
    if (iscf != 0) table_row(" ** Not all orbitals were made self-consistent               **");
    table_row("");
    table_row("");

    const char* labels[] = {"Dir.", "Exc.", "Erk.", "Eoe.", "Mag.", "Ret.", "Nuc."};
    for (int k = 8; k <= 14; ++k)
        if (std::abs(ec(k)) > kNoComponent) component_line(labels[k - 8], ec(k));
    // The average values are printed only where they tell something new, that is when the magnetic
    // energy is present and differs from its average ec(2).
    if (std::abs(ec(12)) > kNoComponent && std::abs(ec(12) - ec(2)) > kNoComponent) {
        component_line("Mag. Av.", ec(2));
        component_line("Ret. Av.", ec(1));
    }
    if (std::abs(ec(15)) > kNoComponent) retardation_summary(ec);

    table_row("");
    table_row(" 1 a.u.=" + fmt::F(ev, 12, 8) + " eV");
    table_row("");
    table_row("");

    keep_on_page(4);
    table_row(moment_header());
    table_row("");
    for (int i = 1; i <= norb; ++i) {
        std::string row = " " + Mod_deforbit.laborb_jj(i) + fmt::PE(RMAXDENS_WFREL(i), 11, 4);
        for (const int k : {4, 2, 1, -1}) row += fmt::PE(DSORDF(i, i, k, 1, 0.0), 12, 5);
        // Near the origin the density of an orbital with |kappa| = 1 falls no faster than about
        // r^2, so the integral of r^-3 over it diverges; the column stays blank for such orbitals.
        if (std::abs(Mod_deforbit.jjqnum(i).kappa) > 1) row += fmt::PE(DSORDF(i, i, -3, 1, 0.0), 12, 5);
        table_row(row, moment_header());
    }
    if (norb >= 2) OVERDF();
    if (norb >= 2 && iodl > 0) lagrange_multipliers();
    if (spl_options.nspl_scf > 0) spline_multipliers();
}

}  // namespace krv
