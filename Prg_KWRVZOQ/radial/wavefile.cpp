// The wavefunction file: positioning by run number, writing a run, reading runs back by orbital
// label, and the interpolation of orbitals written on another grid.
#include "Prg_KWRVZOQ/radial/wavefile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"

namespace krv {
namespace {

// New grid points at or below this old grid index take the orbital's origin series.
constexpr int kSeriesPoints = 4;
// Lagrange nodes below and at-or-above a new point (seven in all, fewer at the end of the old
// grid).
constexpr int kNodesBelow = 4;
constexpr int kNodesAbove = 3;

// Where a reader stands: the unit, the run it is after and the complete runs passed so far,
// for the report when the file ends early or a record is damaged.
struct RunCursor {
    int unit;
    int asked;
    int found;
};

std::string file_name_of(int unit) {
    std::string name = fio::inquire_name(unit);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The file ended (or a record could not be read whole) before the run asked for was reached.
[[noreturn]] void report_short_file(const RunCursor& c, int iostat) {
    const std::string name = file_name_of(c.unit);
    const std::string what =
        iostat == fio::kIostatEnd ? "End of wavefunction file " : "Damaged record on wavefunction file ";
    if (c.asked <= 0)
        WR_ERM(true, true, what + name + " in the mixing block of the run being read");
    else
        WR_ERI2(true, true, "nrec", c.asked, "nrun_found", c.found,
                what + name + ": run nrec asked for, nrun_found complete runs before it");
    stop_run(kExitFatal);  // not reached: a fatal report does not return
}

// Loads the next record or ends the run with the report above.
void next_record(fio::RecordReader& rd, const RunCursor& c) {
    const int ios = rd.read();
    if (ios != 0) report_short_file(c, ios);
}

// A record shorter than the items its counts call for is a damaged file.
void check_items(const fio::RecordReader& rd, const RunCursor& c) {
    if (!rd.ok()) report_short_file(c, fio::kIostatDamaged);
}

// Reads count values of the current record into v(1 ..); count <= 0 reads nothing.
void read_values(fio::RecordReader& rd, FArray<double, 1>& v, int count, const RunCursor& c) {
    if (count > 0) rd.array(v.ptr(1), static_cast<std::size_t>(count));
    check_items(rd, c);
}

// Reads one whole record into v(1 .. count).
void read_vector_record(int unit, FArray<double, 1>& v, int count, const RunCursor& c) {
    fio::RecordReader rd(unit);
    next_record(rd, c);
    read_values(rd, v, count, c);
}

// An orbital label as the file holds it: 8 characters, blank-padded.
std::string label8(std::string_view s) {
    std::string l(s.substr(0, kOrbLabelWidth));
    l.resize(kOrbLabelWidth, ' ');
    return l;
}

struct RunHeader {
    double z = 0.0, r1 = 0.0, h = 0.0, b = 0.0, eps = 0.0, a = 0.0;
    int norbr = 0, ndev = 0, nuc = 0, nconf_fil = 0;
    std::string title;
};

RunHeader read_header(int unit, const RunCursor& c) {
    fio::RecordReader rd(unit);
    next_record(rd, c);
    RunHeader h;
    h.z = rd.r8();
    h.r1 = rd.r8();
    h.h = rd.r8();
    h.b = rd.r8();
    h.eps = rd.r8();
    h.a = rd.r8();
    h.norbr = rd.i4();
    h.ndev = rd.i4();
    h.nuc = rd.i4();
    h.nconf_fil = rd.i4();
    h.title = rd.chars(kTitleLength);
    check_items(rd, c);
    return h;
}

struct OrbitalHead {
    double en = 0.0;
    int maxpp = 0;
    std::string labw8;
    double gam = 0.0;
};

OrbitalHead read_orbital_head(int unit, const RunCursor& c) {
    fio::RecordReader rd(unit);
    next_record(rd, c);
    OrbitalHead o;
    o.en = rd.r8();
    o.maxpp = rd.i4();
    o.labw8 = rd.chars(static_cast<int>(kOrbLabelWidth));
    o.gam = rd.r8();
    check_items(rd, c);
    return o;
}

// Occupations of file orbital k in the run's configurations into row k of occ.
void read_occupations(int unit, FArray<int16_t, 2>& occ, int k, int nconf_fil, const RunCursor& c) {
    fio::RecordReader rd(unit);
    next_record(rd, c);
    for (int ic = 1; ic <= nconf_fil; ++ic) occ(k, ic) = rd.i2();
    check_items(rd, c);
}

// np of a file orbital: positive and within the work vector.
void check_points(int maxpp, int ndim) {
    if (maxpp <= 0)
        WR_ERI(true, true, "maxpp", maxpp, "Number of tabulation point lower or equal zero");
    if (maxpp > ndim) WR_ERI(true, true, "maxpp", maxpp, "Dimension of P too small");
}

// Passes a mixing block: M1, M2 (into scratch when it fits, else into a temporary), M3.
void pass_mixing_block(int unit, FArray<double, 1>& scratch, int nscratch, const RunCursor& c) {
    fio::RecordReader rd(unit);
    next_record(rd, c);
    const int nbconf = rd.i4();
    check_items(rd, c);
    if (nbconf <= 0)
        WR_ERI(true, true, "nbconf", nbconf, "Number of variables lower or equal to zero");
    if (nbconf <= nscratch) {
        read_vector_record(unit, scratch, nbconf, c);
    } else {
        FArray<double, 1> cwtmp;
        allocate_checked(cwtmp, "cwtmp", nbconf);
        read_vector_record(unit, cwtmp, nbconf, c);
        free_checked(cwtmp, "cwtmp");
    }
    read_vector_record(unit, scratch, 1, c);
}

// Releases the run's label table when a fatal report in looping mode leaves FILBRE while it is
// allocated, so that the next state can read the file again.
struct RunLabelsRelease {
    ~RunLabelsRelease() {
        if (std::uncaught_exceptions() > 0 && Mod_JEigen.laborb_wk.allocated())
            Mod_JEigen.laborb_wk.deallocate();
    }
};

// The last point of the current grid within r_old (0 when none is).
int last_point_within(double r_old) {
    const FArray<double, 1>& r = Mod_RadMesh.r;
    const int npts = grid_param.npts;
    const double* first = r.ptr(1);
    return static_cast<int>(std::upper_bound(first, first + npts, r_old) - first);
}

}  // namespace

void FILMOV(int nrec, int unit, FArray<double, 1>& scratch, int nscratch, bool before_mix) {
    fio::rewind(unit);
    const int npass = before_mix ? nrec : nrec - 1;
    if (npass <= 0) return;
    NameGuard guard("filmov");
    for (int n = 1; n <= npass; ++n) {
        const RunCursor c{unit, nrec, n - 1};
        const RunHeader h = read_header(unit, c);
        if (h.norbr <= 0) WR_ERI(true, true, "norbr", h.norbr, "Number of orbitals equal to zero");
        if (h.nconf_fil <= 0)
            WR_ERI(true, true, "nconf_fil", h.nconf_fil, "Number of configurations equal to zero");
        if (h.ndev > nscratch) WR_ERI(true, true, "ndev", h.ndev, "Dimension of P is too small");
        FArray<int16_t, 2> ioccfil;
        allocate_checked(ioccfil, "ioccfil", h.norbr, h.nconf_fil);
        for (int k = 1; k <= h.norbr; ++k) {
            const OrbitalHead o = read_orbital_head(unit, c);
            check_points(o.maxpp, nscratch);
            read_occupations(unit, ioccfil, k, h.nconf_fil, c);
            read_vector_record(unit, scratch, h.ndev, c);
            read_vector_record(unit, scratch, o.maxpp, c);
            read_vector_record(unit, scratch, h.ndev, c);
            read_vector_record(unit, scratch, o.maxpp, c);
        }
        if (!(before_mix && n == npass)) pass_mixing_block(unit, scratch, nscratch, c);
        free_checked(ioccfil, "ioccfil");
    }
}

void FILBWR(FArray<double, 1>& scratch, int nscratch, int norb, int irec) {
    const int unit = io_units.iwfout;
    FILMOV(irec, unit, scratch, nscratch, false);

    const int nconf = Mod_ConfigParam.nconf;
    fio::RecordWriter w(unit);
    w.r8(nucleus_param.znuc)
        .r8(Mod_RadMesh.r(1))
        .r8(grid_param.hmesh)
        .r8(grid_param.bmesh)
        .r8(grid_param.tmesh)
        .r8(nucleus_param.aferm)
        .i4(norb)
        .i4(kWaveSeriesOnFile)
        .i4(nucleus_param.nuc)
        .i4(nconf)
        .chars(listing_state.title, kTitleLength);
    w.write();
    for (int k = 1; k <= norb; ++k) {
        const wfpq_rec& o = Mod_OrbStore.wfpq(k);
        const auto np = static_cast<std::size_t>(std::max(o.np, 0));
        w.r8(o.en).i4(o.np).chars(Mod_deforbit.laborb_jj(k), static_cast<int>(kOrbLabelWidth)).r8(o.gam);
        w.write();
        for (int ic = 1; ic <= nconf; ++ic) w.i2(Mod_CfgList.norcon(k, ic));
        w.write();
        w.array(o.ap.ptr(1), kWaveSeriesOnFile);
        w.write();
        if (np > 0) w.array(o.p.ptr(1), np);
        w.write();
        w.array(o.aq.ptr(1), kWaveSeriesOnFile);
        w.write();
        if (np > 0) w.array(o.q.ptr(1), np);
        w.write();
    }

    listing("");
    listing("");
    listing({" Results are written as record #", fmt::I(irec, 3), " on unit", fmt::I(unit, 3),
             "  for run "});
    listing(listing_state.title);
    listing("");
}

void FILBWM(const FArray<double, 1>& coef, int nbconf, double etot) {
    fio::RecordWriter w(io_units.iwfout);
    w.i4(nbconf);
    w.write();
    if (nbconf >= 1) {
        w.array(coef.ptr(1), static_cast<std::size_t>(nbconf));
        w.write();
    }
    w.r8(etot);
    w.write();
}

void FILBRE(int nmix, int norb, FArray<double, 1>& p, FArray<double, 1>& pser,
            FArray<double, 1>& q, FArray<double, 1>& qser, int ndim_p, int ndim_ap,
            const FArray<int, 1>* ido, FArray<int, 1>* cfread) {
    NameGuard guard("filbre");
    const int unit = io_units.iwfin;
    const FArray<int, 1>& lecrun = scf_control.lecrun;
    FArray<wfpq_rec, 1>& wfpq = Mod_OrbStore.wfpq;

    int lecmax = 0;
    for (int i = 1; i <= norb; ++i) lecmax = std::max(lecmax, lecrun(i));
    int lecmin = lecmax;
    for (int i = 1; i <= norb; ++i)
        if (lecrun(i) > 0) lecmin = std::min(lecmin, lecrun(i));

    FILMOV(lecmin, unit, p, ndim_p, false);

    FArray<char, 1> loaded(std::max(norb, 1));
    const RunLabelsRelease release_on_failure;
    // No orbital asks for a run: nothing is read (a run 0 does not exist).
    for (int irun = lecmin; lecmax > 0 && irun <= lecmax; ++irun) {
        const RunCursor c{unit, irun, irun - 1};
        loaded.fill(0);
        const RunHeader h = read_header(unit, c);
        const bool interpolate = std::fabs(h.h - grid_param.hmesh) > kWaveGridMatch ||
                                 std::fabs(h.b - grid_param.bmesh) > kWaveGridMatch;
        if (h.norbr <= 0)
            WR_ERI(true, true, "norbr", h.norbr, "Number of orbitals lower or equal to zero");
        if (h.ndev <= 0)
            WR_ERI(true, true, "ndev", h.ndev, "Number of coefficients for serie expansion < or =0");
        if (h.nconf_fil <= 0)
            WR_ERI(true, true, "nconf_fil", h.nconf_fil, "Number of configurations equal to zero");
        if (h.ndev > ndim_ap) WR_ERI(true, true, "ndev", h.ndev, "Dimension of AP is too small");

        FArray<int16_t, 2> ioccfil;
        allocate_checked(ioccfil, "ioccfil", h.norbr, h.nconf_fil);
        KRVZOQ_ALOC("laborb_wk", true, h.norbr);
        FArray<std::string, 1>& laborb_wk = Mod_JEigen.laborb_wk;

        for (int j = 1; j <= h.norbr; ++j) {
            const OrbitalHead o = read_orbital_head(unit, c);
            laborb_wk(j) = o.labw8;
            check_points(o.maxpp, ndim_p);
            read_occupations(unit, ioccfil, j, h.nconf_fil, c);
            read_vector_record(unit, pser, h.ndev, c);
            read_vector_record(unit, p, o.maxpp, c);
            read_vector_record(unit, qser, h.ndev, c);
            read_vector_record(unit, q, o.maxpp, c);
            for (int i = 1; i <= norb; ++i) {
                if (wfpq(i).np != 0 || lecrun(i) != irun || label8(Mod_deforbit.laborb_jj(i)) != o.labw8)
                    continue;
                wfpq(i).en = o.en;
                wfpq(i).gam = o.gam;
                loaded(i) = 1;
                std::fill(pser.ptr(1) + h.ndev, pser.ptr(1) + ndim_ap, 0.0);
                std::fill(qser.ptr(1) + h.ndev, qser.ptr(1) + ndim_ap, 0.0);
                std::fill(p.ptr(1) + o.maxpp, p.ptr(1) + ndim_p, 0.0);
                std::fill(q.ptr(1) + o.maxpp, q.ptr(1) + ndim_p, 0.0);
                STWRDF(p, pser, q, qser, o.maxpp, o.maxpp, i, i);
                break;
            }
        }

        if (cfread != nullptr) {
            // Occupation of every store orbital in the run's configurations, from the first run
            // orbital with its label; a configuration state function of the level matches a run
            // configuration when the orbitals with equal occupations hold all its particles.
            FArray<int16_t, 2> iocc;
            allocate_checked(iocc, "iocc", std::max(norb, 1), h.nconf_fil);
            for (int i = 1; i <= norb; ++i) {
                const std::string lab = label8(Mod_deforbit.laborb_jj(i));
                for (int j = 1; j <= h.norbr; ++j) {
                    if (laborb_wk(j) != lab) continue;
                    for (int jc = 1; jc <= h.nconf_fil; ++jc) iocc(i, jc) = ioccfil(j, jc);
                    break;
                }
            }
            const int nconf = Mod_ConfigParam.nconf;
            for (int ic = 1; ic <= nconf; ++ic) {
                for (int jc = 1; jc <= h.nconf_fil; ++jc) {
                    int s = 0;
                    for (int i = 1; i <= norb; ++i)
                        if (Mod_CfgList.norcon(i, ic) == iocc(i, jc)) s += iocc(i, jc);
                    if (s == level_state.npart_lev) (*cfread)(ic) = jc;
                }
            }
            free_checked(iocc, "iocc");
        }

        if (interpolate) {
            bool error = false;
            INTERPOL_WFREL(loaded, norb, h.h, h.b, h.eps, h.r1, error);
            if (error)
                WR_ERI(true, false, "lecrun", irun,
                       " Above error in interpol_wfrel  occurs when reading record lecrun");
        }

        if (irun < lecmax) pass_mixing_block(unit, p, ndim_p, c);
        free_checked(ioccfil, "ioccfil");
        KRVZOQ_ALOC("laborb_wk", false);
    }

    if (lecmax != nmix) FILMOV(nmix, unit, p, ndim_p, true);

    bool missing = false;
    for (int i = 1; i <= norb; ++i) {
        if (wfpq(i).np != 0) continue;
        missing = true;
        const std::string lab = label8(Mod_deforbit.laborb_jj(i));
        if (ido != nullptr)
            listing({" Orbital ", lab, "with initial method ", fmt::I((*ido)(i), 2),
                     " not found on record no.", fmt::I(lecrun(i), 3)});
        else
            listing({" Orbital ", lab, "not found on record no.", fmt::I(lecrun(i), 3)});
    }
    if (missing)
        WR_ERI(true, true, "lecmax", lecmax, "Some orbitals not found on the file for record # lecmax");
}

void FILBRM(int& nbconf, int nmax, double& etot) {
    NameGuard guard("filbrm");
    const int unit = io_units.iwfin;
    // The run is not known here; FILBRE has positioned the unit in front of its mixing block.
    const RunCursor c{unit, 0, 0};  // reported without run numbers
    fio::RecordReader rd(unit);
    next_record(rd, c);
    nbconf = rd.i4();
    check_items(rd, c);
    allocate_checked(Mod_ScfState.cwread, "cwread", std::max(nmax, nbconf));
    if (nbconf > 0) read_vector_record(unit, Mod_ScfState.cwread, nbconf, c);
    next_record(rd, c);
    etot = rd.r8();
    check_items(rd, c);
}

void INTERPOL_WFREL(const FArray<char, 1>& flags, int norb, double h_old, double b_old,
                    double eps_old, double r1_old, bool& error) {
    error = false;
    FArray<wfpq_rec, 1>& wfpq = Mod_OrbStore.wfpq;
    const FArray<double, 1>& r = Mod_RadMesh.r;
    const int npts = grid_param.npts;

    int nflag = 0;
    int max_int = 0;
    for (int i = 1; i <= norb; ++i) {
        if (!flags(i)) continue;
        ++nflag;
        max_int = std::max(max_int, wfpq(i).np);
    }
    if (nflag == 0) return;

    // The old grid up to the longest orbital to convert.
    FArray<double, 1> r_int(std::max(max_int, 1));
    FArray<double, 1> dr_int(std::max(max_int, 1));
    r_int(1) = r1_old;
    if (max_int > 0) MESH_BUILD(r_int, dr_int, max_int, h_old, b_old, eps_old);

    if (max_int > 0 && r_int(max_int) > r(npts)) {
        NameGuard guard("interpol_wfrel");
        WR_ERD(false, true, "r_int(max_int)", r_int(max_int),
               " Last tabulation point with old mesh greater than last point of new mesh");
        error = true;
        return;
    }

    // Every orbital must keep at least one point of the new grid: otherwise there is nothing to
    // store and nothing to normalise.
    FArray<int, 1> np_old(norb);
    FArray<int, 1> np_new(norb);
    for (int i = 1; i <= norb; ++i) {
        if (!flags(i)) continue;
        np_old(i) = wfpq(i).np;
        np_new(i) = np_old(i) > 0 ? last_point_within(r_int(np_old(i))) : 0;
        if (np_new(i) < 1) {
            NameGuard guard("interpol_wfrel");
            WR_ERO(true, true, i, "has no point of the new grid within its old extent");
        }
    }

    // Old values, one column per orbital to convert, in store order.
    FArray<int, 1> index(nflag);
    FArray<double, 2> p_old(max_int, nflag);
    FArray<double, 2> q_old(max_int, nflag);
    int col = 0;
    for (int i = 1; i <= norb; ++i) {
        if (!flags(i)) continue;
        index(++col) = i;
        wfpq_rec& o = wfpq(i);
        std::copy_n(o.p.ptr(1), np_old(i), p_old.ptr(1, col));
        std::copy_n(o.q.ptr(1), np_old(i), q_old.ptr(1, col));
        std::fill_n(o.p.ptr(1), npts, 0.0);
        std::fill_n(o.q.ptr(1), npts, 0.0);
    }

    double w[kNodesBelow + kNodesAbove];
    int kpos = 1;
    for (int j = 1; j <= npts; ++j) {
        const double x = r(j);
        if (x > r_int(max_int)) break;
        kpos = std::max(kpos - 1, 1);
        while (r_int(kpos) < x) ++kpos;

        if (kpos <= kSeriesPoints) {
            for (int c = 1; c <= nflag; ++c) {
                wfpq_rec& o = wfpq(index(c));
                double sp = 0.0, sq = 0.0;
                for (int m = nser; m >= 1; --m) {
                    sp = sp * x + o.ap(m);
                    sq = sq * x + o.aq(m);
                }
                const double xg = std::pow(x, o.gam);
                o.p(j) = xg * sp;
                o.q(j) = xg * sq;
            }
            continue;
        }

        const int m0 = kpos - kNodesBelow;
        const int m1 = std::min(kpos + kNodesAbove - 1, max_int);
        for (int m = m0; m <= m1; ++m) {
            double wm = 1.0;
            for (int n = m0; n <= m1; ++n)
                if (n != m) wm *= (x - r_int(n)) / (r_int(m) - r_int(n));
            w[m - m0] = wm;
        }
        for (int c = 1; c <= nflag; ++c) {
            const int i = index(c);
            if (x > r_int(np_old(i))) continue;
            double sp = 0.0, sq = 0.0;
            for (int m = m0; m <= m1; ++m) {
                sp += w[m - m0] * p_old(m, c);
                sq += w[m - m0] * q_old(m, c);
            }
            wfpq(i).p(j) = sp;
            wfpq(i).q(j) = sq;
        }
    }

    for (int c = 1; c <= nflag; ++c) {
        const int i = index(c);
        wfpq_rec& o = wfpq(i);
        int n = np_new(i);
        if (n % 2 == 0) {
            o.p(n) = 0.0;
            o.q(n) = 0.0;
            --n;
        }
        o.np = n;
        const double norm = DSORDF(i, i, 0, 1, 0.0);
        if (!(norm > 0.0) || !std::isfinite(norm)) {
            NameGuard guard("interpol_wfrel");
            WR_ERO(true, true, i, "has a zero or undefined norm after the interpolation");
        }
        const double s = 1.0 / std::sqrt(norm);
        for (int t = 1; t <= n; ++t) {
            o.p(t) *= s;
            o.q(t) *= s;
        }
        for (int m = 1; m <= nser; ++m) {
            o.ap(m) *= s;
            o.aq(m) *= s;
        }
    }
}

}  // namespace krv
