// The eigenstate passes of a case and the level loop of each pass.
#include "Prg_KWRVZOQ/run/eigenstate_passes.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/configurations/lsj_labels.h"
#include "Prg_KWRVZOQ/continuum/free_podbound.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/operator_sel.h"
#include "Prg_KWRVZOQ/modules/physical_constants.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"
#include "Prg_KWRVZOQ/operators/zoq_comp.h"
#include "Prg_KWRVZOQ/run/energy_file_check.h"
#include "Prg_KWRVZOQ/run/run_files.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"
#include "Prg_KWRVZOQ/scf/drizoq.h"

namespace krv {

namespace {

constexpr int kEnerEal = 2;  // run_options.iener: extended average level
constexpr int kEnerRci = 3;  //                    configuration interaction
constexpr int kOpEnergy = 0;  // operator_sel.ivexpe of "ener"
constexpr int kOpPhotoionisation = 11;
constexpr int kOpAuger = 12;
constexpr int kTitleLevelPos = 72;  // title positions 73-75 (0-based 72): "1st" / "2nd"
constexpr int kBoxIndent = 15;
constexpr int kBoxWidth = 39;

double cpu_now() {
    double t = 0.0;
    CPUSECON(t);
    return t;
}

bool looping() { return eig_loop.lloop_lev(1) != 0 || eig_loop.lloop_lev(2) != 0; }

void cpu_line(const char* text, double seconds) {
    listing("");
    listing("");
    listing({text, fmt::F(seconds, 12, 3), " seconds"});
    flush_listing_files();  // a phase ends with its CPU line
}

void set_title_level(int ilev) {
    if (state_pair.nlev < 2) return;
    const char* tag = ilev == 0 ? "   " : (ilev == 1 ? "1st" : "2nd");
    listing_state.title.resize(kTitleLength, ' ');
    listing_state.title.replace(kTitleLevelPos, 3, tag);
}

void mode_box() {
    const char* label = run_options.iener == kEnerEal   ? "EAL mode "
                        : run_options.iener == kEnerRci ? "RCI mode "
                                                        : "KWRV mode";
    const std::string indent(kBoxIndent, ' ');
    const std::string stars(kBoxWidth, '*');
    listing(" ");
    listing(" ");
    listing(indent + stars);
    listing(indent + "*    Program working in " + label + "     *");
    listing(indent + stars);
    listing("");
    listing("");
}

// The per-state file of the level, deleted when it is closed at the end of the pass.
int state_unit(int ilev) { return io_units.iscr0 + ilev - 1; }

void open_state_file(int ilev) {
    const int unit = state_unit(ilev);
    const int ios = fio::open(unit, "", fio::Status::Scratch, fio::Form::Unformatted);
    if (ios != 0) WR_OPEN(unit, ios);
}

// Sizes of the level kept for the matrix-element phase.
void keep_level_sizes(int ilev) {
    state_pair_t& sp = state_pair;
    sp.ncsf_lev(ilev) = Mod_ConfigParam.nconf;
    sp.norb_lev(ilev) = Mod_deforbit.norb;
    if (ilev != 1) return;
    sp.ncsf_lev(2) = 0;
    sp.norb_lev(2) = 0;
    sp.lmax_init = 0;
    for (int i = 1; i <= Mod_deforbit.norb; ++i) sp.lmax_init = std::max(sp.lmax_init, Mod_deforbit.jjqnum(i).l);
}

// Determinants, J^2 eigenstates, energy expression, per-state body and LSJ labels of the level.
void determinant_phase(int ilev) {
    Mod_JEigen_t& je = Mod_JEigen;
    const int h = std::max(Mod_deforbit.norb, level_state.npart_lev + 2);
    const int ndetmax = jmde_cells / h;
    allocate_checked(je.jmde, " jmde", ndetmax, h);
    EIGSAM(ndetmax, h, ilev);
    case_times.t_phase = cpu_now();
    KEEPAM(state_unit(ilev));
    keep_level_sizes(ilev);
    listing("");
    listing("");
    listing({" CPU Time for keeping determinants ", fmt::F(cpu_now() - case_times.t_phase, 12, 3),
             " seconds"});

    if (run_options.multi_orbset) run_options.lsj_wanted = false;
    if (run_options.lsj_wanted) {
        const double t0 = cpu_now();
        ELS2AM(level_state.jjtot, h, level_state.npart_lev);
        cpu_line(" CPU Time for building JJ to LSJ transformation ", cpu_now() - t0);
    }
    free_checked(je.jmde, "jmde");
    free_checked(je.cdet, "cdet");
    free_checked(je.idetcf, "idetcf");
    free_checked(je.defdet, "defdet");
    free_checked(je.iordet, "iordet");
    read_back_energy_file(run_options.lcompute, run_options.lunform);
}

// The level's data that live until its end.
void free_level_data(bool with_labels) {
    if (with_labels && Mod_JEigen.lablev.allocated()) KRVZOQ_ALOC("lablev", false);
    KRVZOQ_ALOC("jj_cfg", false);
    KRVZOQ_ALOC("norcon", false);
}

// The level's SCF stage.  A state failure that leaves the stage (it has been counted and the
// state marked failed by the reporter) abandons this eigenstate only; the pass goes on.
double scf_stage(int ilev) {
    level_state.lorb_sorted = false;
    KRVZOQ_ALOC("wfpq", true, Mod_deforbit.norb, grid_param.npts);
    double etot_lev = 0.0;
    try {
        DRIZOQ(etot_lev, ilev, state_pair.nlev);
        DEBUG_SUBNAM(false, "drizoq");
    } catch (const StateFailure&) {
        TraceState& t = Mod_TracErr;
        t.lloop = false;
        if (!looping()) throw;
        if (!t.lfail[static_cast<std::size_t>(ilev)]) {
            t.lfail[static_cast<std::size_t>(ilev)] = true;
            ++t.nerr;
        }
        etot_lev = 0.0;
        // The stage did not reach its own clean-up: the level's jj-to-LSJ matrix goes here.
        if (Mod_JEigen.hjjls.allocated()) KRVZOQ_ALOC("hjjls", false);
    }
    return etot_lev;
}

void append_mixing_record(int ilev) {
    const int nconf = Mod_ConfigParam.nconf;
    const FArray<double, 1>& cw = level_state.cw;
    fio::RecordWriter w(state_unit(ilev));
    for (int c = 1; c <= nconf; ++c) w.r8(cw.allocated() && c <= cw.ubound(1) ? cw(c) : 0.0);
    w.write();
    fio::flush(state_unit(ilev));
    if (run_hooks.state_file_done != nullptr) run_hooks.state_file_done(ilev, state_unit(ilev));
}

// Counted errors after the SCF stage: cleared in looping mode, the end of the run otherwise.
void after_scf_errors(double etot_lev) {
    TraceState& t = Mod_TracErr;
    if (!looping()) {
        if (t.nerr != 0) stop_run(kExitFatal);
        return;
    }
    const int ilev = t.ilev;
    if (t.nerr != 0) {
        listing(" STOP bypassed in krvzoq, to enable looping");
        t.nerr = 0;
        // An error counted outside the iterations (input, energy expression) has skipped them:
        // the state of this pass failed as well.
        t.lfail[static_cast<std::size_t>(ilev)] = true;
    }
    const bool failed = t.lfail[static_cast<std::size_t>(ilev)];
    if (failed) eig_loop.lfail_run = true;
    if (operator_sel.ivexpe == kOpEnergy) {
        const double e_trans = 0.0;
        fio::write_line(io_units.isum, looping_energy_line(etot_lev, e_trans, failed ? ilev : 0));
    }
}

}  // namespace

int compact_level_orbitals(int istate) {
    Mod_CfgList_t& cl = Mod_CfgList;
    allocate_checked(cl.norcfr, "norcfr", maxorb, maxncf);
    allocate_checked(cl.lsqnuw, "lsqnuw", maxorb);
    cl.norcfr.fill(0);
    int nocc = 0;
    for (int i = 1; i <= cl.norb_inp; ++i) {
        bool occupied = false;
        for (int c = 1; c <= maxncf && !occupied; ++c) occupied = cl.norcfg_st(i, c, istate) > 0;
        if (!occupied) continue;
        ++nocc;
        cl.laborb_lev(nocc) = cl.laborb_inp(i);
        for (int c = 1; c <= maxncf; ++c) cl.norcfr(nocc, c) = cl.norcfg_st(i, c, istate);
        cl.lsqnuw(nocc) = cl.lsqnur(i);
    }
    return nocc;
}

std::string looping_energy_line(double etot_lev, double e_trans, int failed_state) {
    const lev_store_t& ls = lev_store;
    const bool failed = failed_state != 0;
    auto num = [&](bool fail, const std::string& field) {
        return fail ? fmt::A("failed", static_cast<int>(field.size())) : field;
    };
    std::string line = "=\"=\",";
    for (int k = 1; k <= 2; ++k) {
        std::string cfg = ls.cf_label(k);
        const int len = std::clamp(ls.cf_label_len(k), 0, static_cast<int>(cfg.size()));
        cfg.resize(static_cast<std::size_t>(len));
        line += fmt::I(ls.ieig(k), 4) + "," + cfg + "," + fmt::A(ls.lev_label(k), 18) + "," +
                num(k == failed_state, fmt::F(ls.lev_weight(k), 8, 5));
        if (k == 1) line += ",";
    }
    const double e_ev = etot_lev * phys::ev_per_hartree;
    line += ",," + num(failed, fmt::F(e_ev, 18, 5)) + "," + num(failed, fmt::F(e_ev, 18, 5)) + "," +
            num(failed, fmt::F(e_trans, 18, 5)) + "," + num(failed, fmt::ES(e_trans, 12, 5)) + "," +
            " energy";
    return line;
}

bool run_level(int ilev) {
    Mod_CfgList_t& cl = Mod_CfgList;
    run_options_t& ro = run_options;
    const bool eal = ro.iener == kEnerEal;
    Mod_TracErr.ilev = ilev;

    // 1. The level's flag for Brillouin singles, its title, a new page.
    cl.keep_single = cl.keep_single_st(ilev);
    set_title_level(ilev);
    WR_TITL(true);

    // 2. Energy-expression file and per-state file.
    if (eal)
        INI_AT3(true, false, true, ilev);
    else
        INI_AT3(ro.lcompute, ro.lkeep, ro.lunform, ilev);
    open_state_file(ilev);

    // 3. Compaction of the state's orbitals.
    level_state.npart_lev = ilev == 1 ? state_pair.nbeli : state_pair.nbelf;
    level_state.jjtot = ilev == 1 ? state_pair.jjtoti : state_pair.jjtotf;
    level_state.mjjtot = ilev == 1 ? state_pair.mjtoti : state_pair.mjtotf;
    int nocc = compact_level_orbitals(ilev);

    // 4. Canonical LS order and the jj expansion.
    case_times.t_phase = cpu_now();
    int ncfg = cl.nconf_st(ilev);
    CAN_CFGLS(cl.norcfr, maxorb, nocc, ncfg);
    SWLSTOJJ(cl.norcfr, maxorb, nocc, ncfg);
    free_checked(cl.lsqnuw, "lsqnuw");
    free_checked(cl.norcfr, "norcfr");
    cpu_line(" CPU Time for generating jj configurations ", cpu_now() - case_times.t_phase);
    listing("");
    listing("");

    // 5. The jj list and the mode box.
    P1MHDF();
    mode_box();

    // 6-10. Determinants and eigenstates, or no energy expression at all in the average mode.
    if (eal) {
        cofang_counts.nbint = 0;
        cofang_counts.nbmag_st = 0;
        cofang_counts.nb_cofret = 0;
    } else {
        determinant_phase(ilev);
    }

    // 11.
    const double now = cpu_now();
    cpu_line(" CPU Time for  angular + energy was ", now - case_times.t_case);
    case_times.t_phase = now;

    // 12. Without the SCF the level ends here; the run ends after the last level of the case.
    if (!ro.ldoscf) {
        if (Mod_JEigen.hjjls.allocated()) KRVZOQ_ALOC("hjjls", false);
        free_level_data(!eal);
        return false;
    }

    // 13-14. The SCF stage and its errors.
    const double etot_lev = scf_stage(ilev);
    after_scf_errors(etot_lev);

    // 15. The level's energy; the bound potential of a photoionisation or Auger final state.
    if (ilev == 1) {
        state_pair.etot_i = etot_lev;
        state_pair.etot_f = 0.0;
    } else {
        state_pair.etot_f = etot_lev;
        if (operator_sel.ivexpe == kOpPhotoionisation || operator_sel.ivexpe == kOpAuger) FREE_PODBOUND();
    }

    // 16.
    for (int i = 1; i <= Mod_OrbStore.norb_alloc && i <= Mod_OrbStore.wfpq.ubound(1); ++i)
        state_pair.np_max = std::max(state_pair.np_max, Mod_OrbStore.wfpq(i).np);

    // 17-19. The level's orbitals and tables, its mixing record, its configuration lists.
    KRVZOQ_ALOC("wfpq", false);
    AVEKRV_ALOC(false);
    if (!eal && Mod_JEigen.lablev.allocated()) KRVZOQ_ALOC("lablev", false);
    append_mixing_record(ilev);
    free_level_data(false);
    return true;
}

void run_eigenstate_pass() {
    TraceState& t = Mod_TracErr;
    state_pair.np_max = 0;
    t.lloop = false;
    t.lfail[1] = false;
    t.lfail[2] = false;

    bool scf_skipped = false;
    for (int ilev = 1; ilev <= state_pair.nlev; ++ilev) {
        scf_skipped = !run_level(ilev) || scf_skipped;
        flush_listing_files();  // the level's output reaches the disk
    }
    if (scf_skipped) {
        // Every level's energy expression is built and kept; that is all the case asked for.
        listing("");
        listing(" The SCF was not requested: the run ends after the energy expressions of this case");
        stop_run(kExitNormal);
    }

    eig_loop.ipass += 1;
    if (eig_loop.ipass > eig_loop.npass) KRVZOQ_ALOC("lsqnur", false);
    set_title_level(0);

    if (operator_sel.ivexpe > kOpEnergy) {
        const int ivexpe = operator_sel.ivexpe;
        ZOQ_COMP();
        operator_sel.ivexpe = ivexpe;
    }
    for (int ilev = 1; ilev <= state_pair.nlev; ++ilev) fio::close(state_unit(ilev));

    // Later passes read the energy-expression files written by the first one.
    if (looping() && run_options.lkeep) {
        run_options.lkeep = false;
        run_options.lcompute = false;
    }
}

void run_eigenstate_passes() {
    while (eig_loop.ipass <= eig_loop.npass) run_eigenstate_pass();
}

void end_case_cleanup() {
    if (eig_loop.lneigv_ar) {
        free_checked(Mod_LevLoop.neigv_ar, "neigv_ar");
        eig_loop.lneigv_ar = false;
    }
    for (int i = 1; i <= state_pair.nlev; ++i) {
        io_units.iscr_scfin = io_units.iscr0 + 8 + i;
        fio::close(io_units.iscr_scfin);
    }
}

}  // namespace krv
