// The main program: start-up, the case loop and the orderly stop.
#include "Prg_KWRVZOQ/run/krvzoq_main.h"

#include <array>
#include <exception>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/qed/vacpol_extended.h"
#include "Prg_KWRVZOQ/run/case_loop.h"
#include "Prg_KWRVZOQ/run/eigenstate_passes.h"
#include "Prg_KWRVZOQ/run/run_files.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"

namespace krv {

namespace {

constexpr const char* kDriverFile = "krvzoq.dat";
constexpr const char* kRelease = "2005.10";
constexpr const char* kReleaseDate = "Mar. 19, 2005";
constexpr int kBannerIndent = 28;
constexpr int kBannerRule = 27;

void write_banner() {
    listing("1");
    listing("");
    listing(" krvzoq: relativistic atomic structure in the multiconfiguration Dirac-Fock "
            "approximation");
    listing("         bound states, transitions, hyperfine and QED corrections of atoms and ions");
    listing("");
    const std::string indent(kBannerIndent, ' ');
    listing(indent + "krvzoq  release " + kRelease);
    listing(indent + std::string(kBannerRule, '*'));
    listing(indent + "Version date: " + kReleaseDate);
}

double cpu_now() {
    double t = 0.0;
    CPUSECON(t);
    return t;
}

// Ends the run after an error that no reporter has handled (it should not happen): the listing
// and the console say why, every unit is flushed and closed.
int internal_stop(const std::string& what) {
    const std::string line = " Run stopped by an internal error: " + what;
    listing("");
    listing(line);
    fio::write_console(line);
    try {
        fio::close_all();
    } catch (const RunStop&) {
        // a unit that could not be written was reported; the status stays the fatal one
    }
    return kExitFatal;
}

}  // namespace

void reset_run_state() {
    fio::reset_all();
    reset_trace_state();
    reset_input_buffer();
    io_units = {};
    listing_state = {};
    reset_timers();
    reset_modules();
    // Records of the upper tiers that carry state from one call to the next.  The tables that
    // are only filled once and never depend on the input (ln k!, the Adams weights, the Gauss
    // nodes, the c^k table) are kept.
    vp_fermi_param = {};
    vp_fermi_state = {};
    case_times = {};
}

int KRVZOQ() {
    try {
        reset_run_state();
        if (run_hooks.after_reset != nullptr)
            run_hooks.after_reset();
        Mod_TracErr.track_alloc = -1;  // allocation log off until a case asks for it
        Mod_TracErr.idebug = 0;
        eig_loop.lneigv_ar = false;
        DEBUG_SUBNAM(true, "      ");  // empty routine-name stack
        // Reports about an orbital name it by its jj label.
        set_orbital_label_source([](int i) { return Mod_deforbit.laborb_jj(i); });

        // The radial grid size is fixed for the whole run; its arrays live as long.
        grid_param.npts = npts_default;
        KRVZOQ_ALOCW(grid_param.npts, false);

        std::array<int, kUnitTableSize> unit_table = kDefaultUnitTable;
        int icoupl = 0;
        INI_AT1(icoupl, unit_table, kUnitTableSize, kDriverFile);
        run_options.icoupl = icoupl;

        write_banner();
        const double t_run = cpu_now();

        bool more = false;
        INI_AT2(more);
        while (more) {
            const double t_case = cpu_now();
            run_case();
            INI_AT2(more);
            // The CPU-time limit is tested only between cases.
            if (ICTIME(0))
                more = false;
            const double t = cpu_now();
            listing("");
            listing("");
            listing(" CPU Time for this case was " + fmt::F(t - t_case, 12, 3) + " seconds");
            listing("");
            listing("");
            flush_listing_files();
        }

        const double t = cpu_now();
        listing("");
        listing(" Total CPU Time for this job was " + fmt::F(t - t_run, 12, 3) + " seconds");
        listing("");
        listing("");
        // A looping run in which some eigenstate failed ends with its own status.
        stop_run(eig_loop.lfail_run ? kExitLoopFailed : kExitNormal);
    } catch (const RunStop& stop) {
        return stop.status;
    } catch (const StateFailure&) {
        if (run_hooks.internal_errors_escape)
            throw;
        return internal_stop("a state failure outside the eigenstate loop");
    } catch (const std::exception& e) {
        if (run_hooks.internal_errors_escape)
            throw;
        return internal_stop(e.what());
    }
}

}  // namespace krv
