// The SCF set-up report.
#include "Prg_KWRVZOQ/scf/p2mhdf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/scf/scf_listing.h"

namespace krv {

namespace {

// The width includes the closing star, so text has 60 columns.
constexpr int kBoxWidth = 61;
constexpr double kNoCoefficient = 1.0e-40;

// Indexed by the start code ido: 1 is Thomas-Fermi, 2 hydrogenic, 4 B-spline; 0 and 3 share the
// same word.
const char* const kStartWord[5] = {"File", "T.F.", "Hydr", "File", "BSpl"};

// The column titles read downwards, the first of the six option columns spelling "Method". Their
// last letters are in the final line, so the spacing of all the lines has to change together.
void orbital_heading() {
    WR_TITL(true);
    for (const char* t : {"          M  D  N  O  R  D", "          e  e  o  r  a  a",
                          "M     M   t  f  d  t  y  m", "a     a   h  e  e  h  l  p",
                          "x     x   o  r  c  o  e  e"})
        listing(fmt::X(39) + t);
    listing(fmt::X(7) + "Orbital     Starting energy" + fmt::X(5) + "p     o   d  r  o  g  i  x");
}

std::string boxed(const std::string& text) {
    std::string s = text;
    // Shorter text is padded to 60 characters and gets its star as the 61st. Text that brings its
    // own star, such as the two 61-character Breit lines below, passes unchanged.
    if (s.size() < static_cast<std::size_t>(kBoxWidth - 1)) s.resize(kBoxWidth - 1, ' ');
    if (s.back() != '*') s += "*";
    return s;
}

void box(const std::vector<std::string>& lines) {
    const std::string stars(kBoxWidth, '*');
    listing(stars);
    for (const std::string& l : lines) listing(boxed(l));
    listing(stars);
}

std::string trimmed_label(int i) {
    const std::string& l = Mod_deforbit.laborb_jj(i);
    const auto b = l.find_first_not_of(' ');
    const auto e = l.find_last_not_of(' ');
    // A blank label must be caught first, because substr throws when started at npos.
    return b == std::string::npos ? std::string() : l.substr(b, e - b + 1);
}

void step_table() {
    listing("");
    listing(fmt::X(28) + "DESCRIPTION OF THE ITERATIVE PROCESS");
    listing("");
    listing(" Cycle  Ort  Exc  Lag  Iter   Accuracy Nuc_charge  Coef_Mix.   %Ex_Coul  %Ex_Breit");
    for (int s = 1; s <= scf_control.nbstep; ++s) {
        const scf_step& st = scf_steps.step(s);
        // One switch feeds two columns: negative meth_sw means orthogonalisation and exchange,
        // positive exchange alone, and 0 neither.
        listing(fmt::I(s, 6) + fmt::X(3) + (st.meth_sw < 0 ? "y" : "n") + fmt::X(3) +
                (st.meth_sw == 0 ? "n" : "y") + fmt::X(3) + (st.offd_sw == 0 ? "n" : "y") +
                fmt::I(st.iter_fac, 6) + fmt::ES(st.thresh, 11, 3) + fmt::ES(st.zstep, 11, 3) +
                fmt::ES(st.cmix, 11, 3) + fmt::ES(st.xscale_coul, 11, 3) +
                fmt::ES(st.xscale_breit, 11, 3));
    }
    const FArray<double, 1>& r = Mod_RadMesh.r;
    listing("");
    listing(" Schmidt orthogonalization is used if Ort.=y");
    listing(" Exchange is included if Exc.=y");
    listing(" Off-diagonal Lagrange multipliers are included if Lag.=y");
    listing(" ITER is the number of iterations divided by the number of orbitals");
    listing(" First integration point " + fmt::PD(r(1), 15, 7) + fmt::X(10) + " amesh" +
            fmt::PD(grid_param.bmesh, 15, 7));
    listing(" Last integration point  " + fmt::PD(r(grid_param.npts), 15, 7) + fmt::X(10) +
            " mesh " + fmt::PD(grid_param.hmesh, 15, 7));
    listing(" For Dirac equation: number of trials is " + fmt::I(scf_control.nsat_max, 3));
    listing(fmt::X(20) + " accuracy to be obtained is Accuracy(Cycle)/" +
            fmt::ES(scf_control.scale, 11, 3));
    listing(" Accuracy for one-electron energies " + fmt::ES(scf_control.DEmax, 14, 6));
    // The printed names are not the field names: ndep shows ido_def, ifcwf shows sw_dw and idfbeg
    // shows sw_acc.
    listing(" ndep" + fmt::I(scf_control.ido_def, 3) + fmt::X(3) + "ifcwf" +
            fmt::I(scf_control.sw_dw, 3) + fmt::X(3) + "nuc" + fmt::I(nucleus_param.nuc, 4) +
            fmt::X(3) + "idfbeg" + fmt::I(scf_control.sw_acc, 3));
}

void energy_expression_print() {
    const cofang_counts_t& n = cofang_counts;
    const Mod_CofAng_t& C = Mod_CofAng;
    const std::string head = " **** Print out of energy expression has been requested ****";
    WR_TITL(true);
    listing(head);
    // With all three lists empty this message is the whole report, as both blocks below are
    // skipped.
    if (n.nbint == 0 && n.nbmag_st == 0 && n.nb_cofret == 0) {
        listing("");
        listing(fmt::X(12) + "Total energy reduces to average energy");
    }
    auto lab = [](int o) { return trimmed_label(o); };
    // Common start of a row: the coefficient and the two configurations whose weights multiply the
    // integral.
    auto cw = [](const cofcoul_rec& e) {
        return fmt::X(19) + fmt::PE(e.coef, 14, 7) + " CW" + fmt::I(e.icsf, 3) + fmt::I(e.jcsf, 3);
    };
    if (n.nbint > 0) {
        const std::string h = fmt::X(9) + " Coulomb interaction = average +";
        listing("");
        listing(h);
        // The counters are cumulative ends of sections in one list: Fk, Gk, Rk, then one-electron
        // entries. With nb_fk = 4, nb_fkgk = 6, nb_twoel = 9 and nbint = 11 the sections are 1-4,
        // 5-6, 7-9 and 10-11. The last section is printed first.
        for (int e = n.nb_twoel + 1; e <= n.nbint; ++e) {
            const cofcoul_rec& c = C.cofcoul(e);
            table_row(cw(c) + "   OEI  (" + lab(c.o1) + ";" + lab(c.o2) + ")", h);
        }
        for (int e = 1; e <= n.nb_fkgk; ++e) {
            const cofcoul_rec& c = C.cofcoul(e);
            table_row(cw(c) + (e <= n.nb_fk ? "  Fk  " : "  Gk  ") + fmt::I(c.k, 2) + "(" +
                          lab(c.o1) + ";" + lab(c.o2) + ")",
                      h);
        }
        for (int e = n.nb_fkgk + 1; e <= n.nb_twoel; ++e) {
            const cofcoul_rec& c = C.cofcoul(e);
            table_row(cw(c) + "  Rk  " + fmt::I(c.k, 2) + "(" + lab(c.o1) + "," + lab(c.o2) + ";" +
                          lab(c.o3) + "," + lab(c.o4) + ")",
                      h);
        }
    }
    if (n.nbmag_st > 0 || n.nb_cofret > 0) {
        const std::string h = fmt::X(9) + "Magnetic interaction = average +";
        listing("");
        listing(h);
        for (int e = 1; e <= n.nbmag_st; ++e) {
            const cofbreit_rec& b = C.cofbreit(e);
            table_row(fmt::X(19) + fmt::PE(b.coef1, 14, 7) + " CW" + fmt::I(b.icsf, 3) +
                          fmt::I(b.jcsf, 3) + " Mag  " + fmt::I(b.k, 2) + "(" + lab(b.a) + "," +
                          lab(b.b) + ";" + lab(b.c) + "," + lab(b.d) + ")",
                      h);
            // The retardation coefficient belongs to the integral named in the row above, so its
            // line carries no labels and is dropped when the coefficient is negligible.
            if (std::abs(b.coef2) > kNoCoefficient)
                table_row(fmt::X(19) + fmt::PE(b.coef2, 14, 7) + fmt::X(12) + " Ret", h);
        }
        for (int e = 1; e <= n.nb_cofret; ++e) {
            const cofcoul_rec& c = C.cofret(e);
            table_row(cw(c) + " RMT " + fmt::I(c.k, 2) + "(" + lab(c.o1) + "," + lab(c.o2) + ";" +
                          lab(c.o3) + "," + lab(c.o4) + ")",
                      h);
        }
    }
}

}  // namespace

// Besides printing, this routine changes state used after it: it overwrites ido, sets
// grid_param.maxuse and zsolv, may change icmul, and counts missing orbitals in nerr. The orbital
// table must come first, since it prints the start codes in ido, which are then replaced by core
// markers.
void P2MHDF(FArray<int, 1>& ido, int ndep) {
    NameGuard guard("p2mhdf");
    const int norb = Mod_deforbit.norb;
    const int nconf = Mod_ConfigParam.nconf;
    const int npts = grid_param.npts;
    const Mod_CfgList_t& cl = Mod_CfgList;
    scf_control_t& c = scf_control;

    orbital_heading();
    int maxuse = 0;
    bool frozen = false;
    for (int i = 1; i <= norb; ++i) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(i);
        maxuse = std::max(maxuse, w.np);
        const bool fz = c.ifrozen(i) != 0;
        frozen = frozen || fz;
        std::string row = std::string(" ") + (fz ? "****" : "    ") + " " + Mod_deforbit.laborb_jj(i) +
                          fmt::PD(w.en, 20, 7) + fmt::I(npts, 6) + fmt::I(w.np, 6) + " ";
        for (int k = 0; k < 6; ++k) row += fmt::X(2) + c.scf_opt(i)[static_cast<std::size_t>(k)];
        // The clamp keeps a code outside 0 to 4 from indexing past the table: it shows the word of
        // the nearest valid code.
        row += fmt::X(2) + kStartWord[std::clamp(ido(i), 0, 4)];
        if (w.np <= 0) {
            // A missing orbital is counted but does not stop the loop, so one run lists every
            // orbital that is absent.
            ++Mod_TracErr.nerr;
            row += "    No orbital  ";
        } else {
            row += "    ";
        }
        if (Mod_deforbit.jjqnum(i).dif == kDifExotic) row += fmt::A(exo_opts.name, 4);
        table_row(row);
    }
    // Leaves ten points beyond the longest orbital, within the mesh: a largest np of 400 gives
    // 410, while 595 on a mesh of 600 points gives 600.
    grid_param.maxuse = std::min(maxuse + 10, npts);
    if (frozen) {
        listing("");
        listing("    Orbitals flagged **** are frozen");
    }

    for (int i = 1; i <= norb; ++i) {
        // From here ido is a core marker: non-zero if the occupation is the same in all
        // configurations, 0 if it varies. For three configurations, occupations 2, 2, 2 leave 2
        // and 2, 1, 2 give 0. A single configuration gives 0 for every orbital, so its whole
        // occupation is printed as the configuration.
        ido(i) = nconf - 1;
        if (nconf > 1)
            for (int k = 2; k <= nconf; ++k)
                if (cl.norcon(i, k) != cl.norcon(i, 1)) ido(i) = 0;
    }

    listing("");
    listing(" List of jj configurations eigenfunctions of J2 and Jz");
    listing("");
    std::vector<int> occ(static_cast<std::size_t>(norb));
    bool flagged = false;
    for (int k = 1; k <= nconf; ++k) {
        // Only the lowest bit of avoid_cfg decides the flag; other bits are ignored.
        const bool avoid = (cl.avoid_cfg(k) & 1) != 0;
        flagged = flagged || avoid;
        // The value -1 marks an orbital that does not belong in the list. Zero cannot do this,
        // because the list of empty shells below passes 0 for its members.
        for (int i = 1; i <= norb; ++i)
            occ[static_cast<std::size_t>(i - 1)] = (ido(i) == 0 && cl.norcon(i, k) > 0) ? cl.norcon(i, k) : -1;
        keep_on_page(2);
        LIST_CF_TEXT(std::string(" Configuration ") + (avoid ? kBrillouinFlag : ' ') + fmt::I(k, 5) + " ",
                     occ);
    }
    if (flagged) {
        listing("");
        listing(std::string(" Configurations flagged with ") + kBrillouinFlag +
                " are Brillouin single excitations");
        listing("    not included in SCF (weight set automatically to zero)");
    }
    // With one configuration there is no separate core, as its occupied orbitals have all been
    // listed above.
    if (nconf > 1) {
        bool any = false;
        for (int i = 1; i <= norb; ++i) {
            const bool core = ido(i) != 0 && cl.norcon(i, 1) > 0;
            occ[static_cast<std::size_t>(i - 1)] = core ? cl.norcon(i, 1) : -1;
            any = any || core;
        }
        if (any) {
            listing("");
            LIST_CF_TEXT(" Core" + fmt::X(16), occ);
        }
    }
    {
        bool any = false;
        for (int i = 1; i <= norb; ++i) {
            // A shell is empty throughout if it is empty in the first configuration and its
            // occupation never varies. The single-configuration case is tested by itself because
            // ido is 0 there.
            const bool empty = nconf >= 1 && cl.norcon(i, 1) == 0 && (nconf == 1 || ido(i) != 0);
            occ[static_cast<std::size_t>(i - 1)] = empty ? 0 : -1;
            any = any || empty;
        }
        if (any) {
            listing("");
            LIST_CF_TEXT(" Empty shells" + fmt::X(8), occ);
        }
    }

    const cofang_counts_t& n = cofang_counts;
    listing("");
    listing(fmt::X(9) + "Energy is average energy");
    if (n.nbint > 0) {
        listing(fmt::X(8) + " + " + fmt::I(n.nbint, 10) + " extra Coulomb integrals distributed among");
        // nb_fkgk counts the Fk and Gk entries together, so the Gk number is a difference: 6 - 4 =
        // 2.
        listing(fmt::X(11) + fmt::I(n.nb_cofoei, 10) + " OEI" + fmt::I(n.nb_fk, 10) + " FK" +
                fmt::I(n.nb_fkgk - n.nb_fk, 10) + " GK" + fmt::I(n.nb_rk, 10) + " RK");
    }
    if (n.nbmag_st > 0) listing(fmt::X(8) + " + " + fmt::I(n.nbmag_st, 10) + " extra magnetic integrals");
    if (n.nb_cofret > 0)
        listing(fmt::X(8) + " + " + fmt::I(n.nb_cofret, 10) + " extra retardation integrals");

    const Mod_ConfigParam_t& cp = Mod_ConfigParam;
    if (c.icmul >= 0 && nconf > 1) {
        listing("");
        // A selection by label takes precedence over neigv. A non-negative neigv is the number of
        // the eigenvalue, a negative one gives the configuration that must dominate: -3 means the
        // third.
        if (cp.nb_neigvsel > 0)
            listing(" Convergence is for the level having the maximum weight  for state " + cp.labsel);
        else if (cp.neigv >= 0)
            listing(" Convergence is for eigenvalue No " + fmt::I(cp.neigv, 4) + " ,the first is the lowest");
        else
            listing(" Convergence is for the level having the" + fmt::I(std::abs(cp.neigv), 4) +
                    "th configuration with maximum weight");
    }
    if (c.icmul == 0 && ndep > 3) c.icmul = 1;
    // Comes after the line above so that a single configuration ends with -1 even when ndep > 3
    // has just raised icmul to 1. The convergence text was chosen with the value from before both
    // changes.
    if (nconf <= 1) c.icmul = -1;

    step_table();

    // Set before NUCPOT_PRT, so that the call finds the nuclear charge of the first cycle in
    // zsolv.
    solver_state.zsolv = scf_steps.step(1).zstep;
    NUCPOT_PRT();

    if (run_options.lvp_scf) box({"* Vacuum Polarization Self-Consistent"});
    const int ip = nucleus_param.iparti;
    // The message needs both the size option and a particle code from 2 to 5.
    if (exo_opts.lpart_size != 0 && ip >= 2 && ip <= 5) box({"* Finite size of pbar or pion self-consitent"});
    std::vector<std::string> breit = {"* Breit interaction :"};
    const int nb = run_options.nbreit;
    const std::string lead = "*" + fmt::X(21);
    if (nb < 0)
        breit.push_back(lead + "neglected");
    else if (nb == 0)
        breit.push_back(lead + "only average contibution is included  *");
    else
        breit.push_back(lead + "exact contribution taken into account *");
    // The treatment is added to the scope printed above: perturbation when the interaction is kept
    // but its magnetic part is outside the SCF. Retardation is reported only together with the
    // magnetic part.
    if (nb >= 0 && !run_options.lmag_scf) breit.push_back(lead + "as a perturbation");
    if (run_options.lmag_scf) {
        breit.push_back(lead + "Magnetic part in SCF process");
        if (run_options.lret_scf) breit.push_back(lead + "Retardation part in SCF process");
    }
    box(breit);

    if (scf_misc.iprt_expr > 0) energy_expression_print();
}

}  // namespace krv
