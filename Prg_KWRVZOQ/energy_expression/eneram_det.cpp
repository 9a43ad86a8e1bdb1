// Energy expression of a level from its determinant expansions: determinant pairs of every
// configuration pair, their contraction to CSF pairs with the configuration average subtracted
// on the diagonal.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/energy_expression/angular_kernels.h"
#include "Prg_KWRVZOQ/energy_expression/energy_builder.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/cofang_build.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

constexpr double kKeepCut = 1e-7;  // entries below this are compacted away

// Compacts list[0..n) in place, keeping order, with keep(entry).
template <class T, class Keep>
int compact(T* list, int n, Keep keep) {
    // Returns the new count; entries from there on are leftovers that the caller must ignore.
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (keep(list[i])) list[m++] = list[i];
    return m;
}

// Magnetic entries: a coefficient below the cut is set to 0; the entry stays when the two
// together pass keep_sum.
template <class Keep>
int compact_mag(cofbreit_lab_rec* list, int n, Keep keep_sum) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        cofbreit_lab_rec e = list[i];
        // The caller supplies the test because the limits differ slightly: determinant_pairs keeps
        // a sum equal to the cut, contract_breit requires a larger one.
        if (!keep_sum(std::abs(e.coef1) + std::abs(e.coef2))) continue;
        if (std::abs(e.coef1) < kKeepCut) e.coef1 = 0.0;
        if (std::abs(e.coef2) < kKeepCut) e.coef2 = 0.0;
        list[m++] = e;
    }
    return m;
}

// Builds the determinant d into det (closed subshells written out from iorb_first on).
int build_det(FArray<spin_orb_pair, 1>& det, int d, int ilim) {
    // Returns the number of one-particle states written. iordet holds running offsets, so the
    // entries of determinant d end where those of d + 1 begin.
    const Mod_JEigen_t& je = Mod_JEigen;
    int n = 0;
    for (int e = je.iordet(d) + 1; e <= je.iordet(d + 1); ++e) PACBAM_ST(det, je.defdet(e), n, ilim);
    return n;
}

// The kernels of one determinant pair, by the number of differences (Mod_JEigen.detb aligned).
void pair_kernels(int n, int nd, double s) {
    const FArray<spin_orb_pair, 1>& b = Mod_JEigen.detb;
    // s carries just the phase, 1 or -1. The expansion coefficients come in later through
    // ENERAM_DST, so one determinant pair can serve several CSF pairs.
    const int nbreit = run_options.nbreit;
    if (nd == 0) {
        // The one-electron and k = 0 terms are kept for every pair here, as it is not yet known
        // which CSF pairs will use them. On the diagonal average_coulomb takes the average part
        // out again.
        for (int i = 1; i <= n; ++i) SOEIAM(b(i).iorb, b(i).iorb, s);
        for (int i = 2; i <= n; ++i)
            for (int j = 1; j < i; ++j) {
                CKOSAM(b(i), b(i), b(j), b(j), s, 1);
                if (nbreit > 0) BTOSAM(b(i), b(i), b(j), b(j), s, nbreit);
            }
    } else if (nd == 1) {
        const spin_orb_pair x = b(1), y = b(n + 1);
        // One differing state: the projections must agree, since the interaction conserves their
        // total. The lists then stay empty, but determinant_pairs still records the pair.
        if (x.m2 != y.m2) return;
        // The one-electron operator connects orbitals of equal kappa only; the two-particle terms
        // below are tried in either case.
        if (Mod_deforbit.jjqnum(x.iorb).kappa == Mod_deforbit.jjqnum(y.iorb).kappa) SOEIAM(x.iorb, y.iorb, s);
        for (int i = 2; i <= n; ++i) {
            CKOSAM(x, y, b(i), b(i), s, 1);
            if (nbreit > 0) BTOSAM(x, y, b(i), b(i), s, nbreit);
        }
    } else if (nd == 2) {
        const spin_orb_pair x1 = b(1), x2 = b(2), y1 = b(n + 1), y2 = b(n + 2);
        // With two differing states the sum of the projections is conserved, not each one: 1 and
        // -1 may become 3 and -3.
        if (x1.m2 + x2.m2 != y1.m2 + y2.m2) return;
        CKOSAM(x1, y1, x2, y2, s, 1);
        if (nbreit > 0) BTOSAM(x1, y1, x2, y2, s, nbreit);
    }
}

// First orbital whose closed subshells must be written out for configurations c1, c2 (first
// CSFs k1, k2): 1 when one particle moves between two orbitals of the same kappa.
int first_expanded(int k1, int k2, bool same_config) {
    const int norbst = Mod_ConfigParam.norbst;
    // With norbst at 1 or below nothing is left closed, so there is nothing more to write out.
    // Within one configuration no particle moves between orbitals.
    if (norbst <= 1 || same_config) return norbst;
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int norb = Mod_deforbit.norb;
    int sum = 0, o_a = 0, o_b = 0;
    for (int o = 1; o <= norb && sum <= 4; ++o) {
        const int d = cl.norcon(o, k1) - cl.norcon(o, k2);
        if (d == 0) continue;
        sum += std::abs(d);
        // o_a takes the first differing orbital and o_b the latest one. They are used below when
        // sum is 2, and then they are the two ends of the move.
        if (o_a == 0) o_a = o;
        else o_b = o;
    }
    // Closed subshells act on a single moved particle like a scalar potential, which connects
    // equal kappa. Leaving them out would lose that contribution, so the expansion starts at
    // orbital 1.
    if (sum == 2 && o_b != 0 && Mod_deforbit.jjqnum(o_a).kappa == Mod_deforbit.jjqnum(o_b).kappa) return 1;
    return norbst;
}


// Configuration-average subtraction of the Coulomb and one-electron terms of CSF ic.
void average_coulomb(int ic) {
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int norb = Mod_deforbit.norb;
    // Starts at the same orbital as the determinant expansion. If the two ranges differed, the
    // subtraction would not match what the determinants contributed.
    for (int a = cofang_build.iorb_first; a <= norb; ++a) {
        const int qa = cl.norcon(a, ic);
        if (qa == 0) continue;
        const jjqnum_rec& ra = Mod_deforbit.jjqnum(a);
        SOEIAM(a, a, -qa);
        for (int b = a; b <= norb; ++b) {
            const int qb = cl.norcon(b, ic);
            // The weight is minus the number of particle pairs: -3 for three particles in one
            // orbital, -8 for occupations 2 and 4. An empty orbital b contributes a zero
            // coefficient, which is compacted away later.
            SCOUAM(a, a, b, b, 0, b == a ? -0.5 * qa * (qa - 1) : -static_cast<double>(qa) * qb);
        }
        for (int b = a; b <= norb; ++b) {
            const int qb = cl.norcon(b, ic);
            const jjqnum_rec& rb = Mod_deforbit.jjqnum(b);
            if (qb == 0 || rb.kind != ra.kind) continue;
            double f;
            int k0, k1;
            if (b == a) {
                // A single particle has no partner in its own orbital, hence no exchange term.
                if (qa == 1) continue;
                // The exchange average is negative in the energy, so subtracting it gives a
                // positive weight. For qa = 2 and jj2 = 3 it is 0.5 * 2 * 1 * 4 / 3 = 4/3.
                f = 0.5 * qa * (qa - 1) * (ra.jj2 + 1) / ra.jj2;
                // k = 0 within one orbital has been dealt with by the direct loop above, so this
                // sum starts at 2.
                k0 = 2;
                k1 = ra.jj2;
            } else {
                f = static_cast<double>(qa) * qb;
                k0 = std::abs(ra.jj2 - rb.jj2) / 2;
                // The parity rule: kappas of opposite sign shift the lowest k by one. For jj2 = 1
                // with kappa -1 and jj2 = 1 with kappa 1, k0 goes from 0 to 1, and k1 = 1 leaves a
                // single term.
                if (ra.kappa * rb.kappa < 0) ++k0;
                k1 = (ra.jj2 + rb.jj2) / 2;
            }
            for (int k = k0; k <= k1; k += 2) {
                // The momenta are passed doubled, so k appears as 2 * k beside the jj2 values.
                const double w = CWIG3J(ra.jj2, 2 * k, rb.jj2, 1, 0, 2);
                SCOUAM(a, b, a, b, k, f * w * w);
            }
        }
    }
}

// Configuration-average Breit terms of CSF ic (both accumulators).
void average_breit(int ic) {
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int norb = Mod_deforbit.norb;
    for (int a = cofang_build.iorb_first; a <= norb; ++a) {
        const int qa = cl.norcon(a, ic);
        if (qa == 0) continue;
        const jjqnum_rec& ra = Mod_deforbit.jjqnum(a);
        for (int b = a; b <= norb; ++b) {
            const int qb = cl.norcon(b, ic);
            const jjqnum_rec& rb = Mod_deforbit.jjqnum(b);
            // Restricts the average to occupied orbitals of the same kind whose spin field is 1.
            if (qb == 0 || rb.kind != ra.kind || rb.spin != 1) continue;
            // These are the exchange weights of average_coulomb with a negative sign: -4/3 for qa
            // = 2 and jj2 = 3 within one orbital, and 0 for a single particle.
            const double c = b == a ? -static_cast<double>(ra.jj2 + 1) / ra.jj2 * 0.5 * qa * (qa - 1)
                                    : -static_cast<double>(qa) * qb;
            BTCSAM(a, b, c, run_options.nbreit);
        }
    }
}

// Number of determinants of CSF c and the position of its determinant t / coefficient t.
inline int ndet_of(int c) { return Mod_JEigen.idetcf(2, c); }
// Determinants and coefficients have separate offsets. CSFs of one configuration can therefore
// share determinants while each has its own coefficients.
inline int det_of(int c, int t) { return Mod_JEigen.idetcf(1, c) + t; }
inline double cdet_of(int c, int t) { return Mod_JEigen.cdet(Mod_JEigen.idetcf(3, c) + t); }

// Debug line of one CSF pair.
void debug_pair_line(const char* routine, int ic, int jc) {
    WR_TITL(false);
    debug_title();
    listing({" ", routine, " ic, jc =", fmt::I(ic, 5), fmt::I(jc, 5)});
}

void count_pair(FArray<int32_t, 2>& m, int o1, int o2) {
    // Skips entries with an orbital number below 1, which would index outside the table.
    if (o1 >= 1 && o2 >= 1) ++m(o1, o2);
}

// Reads the determinant-pair headers of the configuration pair and sets ind_detpair.
void read_headers(FArray<detpair_head, 1>& heads) {
    // Needs idet_min1 and idet_min2 already lowered by one, as ENERAM_DCO does. If the smallest
    // determinant is 11, the base is 10 and determinant 11 lands at index 1. Pairs without a
    // header are left untouched and must read 0 in ind_detpair.
    cofang_build_t& cb = cofang_build;
    fio::rewind(io_units.iscr_det);
    for (int p = 1; p <= cb.ndetpair; ++p) {
        fio::RecordReader rd(io_units.iscr_det);
        rd.read();
        rd.bytes(&heads(p), sizeof(detpair_head));
        cb.ind_detpair(heads(p).d1 - cb.idet_min1, heads(p).d2 - cb.idet_min2) = p;
    }
}

// Loop over the determinant pairs that make up CSF pair (ic, jc), calling fn(p, factor).
template <class Fn>
void for_det_pairs(int ic, int jc, Fn fn) {
    const cofang_build_t& cb = cofang_build;
    const int n2 = ndet_of(jc);
    const int n1 = ndet_of(ic);
    for (int t2 = 1; t2 <= n2; ++t2) {
        // On the diagonal the triangle t1 <= t2 is enough, because the other half is covered by
        // the factor 2 below.
        const int tmax = ic == jc ? t2 : n1;
        for (int t1 = 1; t1 <= tmax; ++t1) {
            const int p = cb.ind_detpair(det_of(ic, t1) - cb.idet_min1, det_of(jc, t2) - cb.idet_min2);
            // The pair differs in more than two states, so determinant_pairs wrote no header for
            // it.
            if (p == 0) continue;
            double f = cdet_of(ic, t1) * cdet_of(jc, t2);
            // Doubling makes up for the order that is not visited. With coefficients 0.6 and 0.8 a
            // diagonal CSF gets 0.36, 0.96 and 0.64. Off the diagonal every determinant pair is
            // doubled, because (jc, ic) is not computed separately.
            if (!(ic == jc && t1 == t2)) f *= 2.0;
            fn(p, f);
        }
    }
}

void write_rec(int unit, const void* rec, std::size_t n) { fio::RecordWriter(unit).bytes(rec, n).write(); }

}  // namespace

// The texts share a width of four characters, the fallback included, so the columns of the listing
// stay aligned.
const char* tag_text(char tag) {
    switch (tag) {
        case 'f': return " f  ";
        case 'g': return " g  ";
        case 'r': return " r  ";
        case 'o': return " oei";
        case 't': return " rmt";
        case 'm': return "  rm";
        default: return "    ";
    }
}

// Looks up the four labels and lets SET_BP build both forms, of which one is returned. The orbital
// numbers must be valid indices of laborb_jj, since they are not checked here.
std::string label_field(int o1, int o2, int o3, int o4, bool bracketed) {
    const FArray<std::string, 1>& lab = Mod_deforbit.laborb_jj;
    const std::string labels[4] = {lab(o1), lab(o2), lab(o3), lab(o4)};
    std::string br, nb;
    SET_BP(std::span<const std::string>(labels, 4), 4, br, nb, 32);
    return bracketed ? br : nb;
}

void energy_heading() {
    ListingState& ls = listing_state;
    // With ten or fewer lines left the page is marked as full before WR_TITL runs. For nline0 = 60
    // and nline = 52, eight lines are left and nline becomes 60.
    if (ls.nline0 - ls.nline <= 10) ls.nline = ls.nline0;
    WR_TITL(false);
    listing(std::string(32, ' ') + "Energy = Average Energy +");
    listing("");
}

void debug_title() {
    if (!listing_state.prt_ener) return;
    listing(std::string(32, ' ') + "Energy = Average Energy +");
    listing("");
}

// Writes or reads the lists of one determinant pair, one record for each list that is not empty.
// Coulomb and one-electron records share a unit, so reading must follow the order of writing, with
// the counts from the pair's header.
void ENERAM_DWR(bool iwrite, int ncoul, cof_lab_rec* coul, int noei, cof_lab_rec* oei, int nmag,
                cofbreit_lab_rec* mag, int nret, cof_lab_rec* ret) {
    const cofang_build_t& cb = cofang_build;
    auto one = [iwrite](int unit, void* p, int n, std::size_t size) {
        // An empty list has no record. Reading one for it would consume the record of the next
        // list.
        if (n <= 0) return;
        const std::size_t bytes = static_cast<std::size_t>(n) * size;
        if (iwrite) {
            write_rec(unit, p, bytes);
            return;
        }
        fio::RecordReader rd(unit);
        // A failed read or a record shorter than the count demands is reported, and the target
        // list is then left unfilled.
        if (rd.read() != 0 || rd.size() < bytes) {
            WR_ERM(true, true, " Error when reading a determinant-pair scratch file");
            return;
        }
        rd.bytes(p, bytes);
    };
    one(cb.iscr_dcoul, coul, ncoul, sizeof(cof_lab_rec));
    one(cb.iscr_dcoul, oei, noei, sizeof(cof_lab_rec));
    one(cb.iscr_dmag, mag, nmag, sizeof(cofbreit_lab_rec));
    one(cb.iscr_dret, ret, nret, sizeof(cof_lab_rec));
}

// Adds factor times the filtered determinant lists to the accumulators of the current CSF pair. An
// entry with the same four orbitals and k is increased, and an unknown one is appended. Callers
// pass 0 for the lists they do not handle, so those source arrays need not be allocated.
void ENERAM_DST(double factor, int ncoul, int noei, int nmag, int nret) {
    NameGuard guard("eneram_dst");
    cofang_build_t& cb = cofang_build;
    Mod_CofAng_t& ca = Mod_CofAng;
    auto full = [](const char* limit, const char* what) {
        WR_ERH(true, limit, "Mod_CofAng", std::string("Too many extra ") + what + " integrals for a given pair of determinants");
    };
    auto merge = [&](FArray<cof_lab_rec, 1>& acc, int& n, const cof_lab_rec* src, int m, const char* limit,
                     const char* what) {
        cof_lab_rec* e = acc.data();
        for (int s = 0; s < m; ++s) {
            const cof_lab_rec& x = src[s];
            int i = 0;
            // A linear search whose cost grows with the accumulator. The tag is not part of the
            // comparison; orbitals and k alone identify an entry.
            while (i < n && !(e[i].o1 == x.o1 && e[i].o2 == x.o2 && e[i].o3 == x.o3 && e[i].o4 == x.o4 && e[i].k == x.k))
                ++i;
            if (i < n) {
                // An entry holding 0.5 that receives 0.25 with factor 2 becomes 1.0. Entries may
                // also cancel here, which is why the callers compact the lists afterwards.
                e[i].coef += factor * x.coef;
                continue;
            }
            // The capacity is checked before appending, so merging into existing entries still
            // works when the list is full.
            if (static_cast<std::size_t>(n) >= acc.size()) full(limit, what);
            e[n] = x;
            e[n].coef = factor * x.coef;
            // The CSF numbers taken over from the source are cleared; the contraction sets them
            // just before the entry is written.
            e[n].worda = 0;
            e[n].wordb = 0;
            ++n;
        }
    };
    merge(ca.cofcoul_lab, ca.ncofcoul_part, cb.cofcouldet_lab.data(), ncoul, "max_coul", "Coulomb");
    merge(ca.cofoei_lab, cofang_counts.nb_cofoei, cb.cofoeidet_lab.data(), noei, "max_oei", "One-electron");
    merge(ca.cofret_lab, cofang_counts.nb_cofret, cb.cofretdet_lab.data(), nret, "max_ret", "Retardation");
    cofbreit_lab_rec* e = ca.cofbreit_lab.data();
    // n refers to the shared counter itself, so appending below updates it directly.
    int& n = cofang_counts.nbmag_st;
    const cofbreit_lab_rec* src = cb.cofbreitdet_lab.data();
    for (int s = 0; s < nmag; ++s) {
        const cofbreit_lab_rec& x = src[s];
        int i = 0;
        while (i < n && !(e[i].o1 == x.o1 && e[i].o2 == x.o2 && e[i].o3 == x.o3 && e[i].o4 == x.o4 && e[i].k == x.k))
            ++i;
        if (i < n) {
            e[i].coef1 += factor * x.coef1;
            e[i].coef2 += factor * x.coef2;
            continue;
        }
        if (static_cast<std::size_t>(n) >= ca.cofbreit_lab.size()) full("max_breit", "Breit");
        e[n] = x;
        e[n].coef1 = factor * x.coef1;
        e[n].coef2 = factor * x.coef2;
        e[n].icsf = e[n].jcsf = 0;
        ++n;
    }
}

// Contracts the Coulomb and one-electron lists of one configuration pair to its CSF pairs. It must
// run before ENERAM_DMA and ENERAM_DRE, because it lowers idet_min1 and idet_min2, which they use
// as they find them.
void ENERAM_DCO(int idebug, int i1min, int i1max, int i2min, int i2max) {
    NameGuard guard("eneram_dco");
    cofang_build_t& cb = cofang_build;
    Mod_CofAng_t& ca = Mod_CofAng;
    const IoUnits& u = io_units;
    // The two det lists hold one determinant pair and are sized by the largest one; the two all
    // lists hold the whole configuration pair and are sized by the sum.
    allocate_checked(cb.cofcouldet_lab, "cofcouldet_lab", std::max(cb.maxdet_fgr, 1));
    allocate_checked(cb.cofoeidet_lab, "cofoeidet_lab", std::max(cb.maxdet_oei, 1));
    allocate_checked(cb.cofcoul_all, "cofcoul_all", std::max(cb.ncp_coul, 1));
    allocate_checked(cb.cofoei_all, "cofoei_all", std::max(cb.ncp_oei, 1));
    fio::rewind(cb.iscr_dcoul);
    fio::rewind(u.iscr_det);
    // Turns the smallest determinant numbers into bases for indices that start at 1. This happens
    // once per configuration pair, and determinant_pairs sets the values afresh for the next one.
    cb.idet_min1 -= 1;
    cb.idet_min2 -= 1;

    FArray<detpair_head, 1> heads(std::max(cb.ndetpair, 1));
    read_headers(heads);
    int pc = 0, po = 0;
    for (int p = 1; p <= cb.ndetpair; ++p) {
        const detpair_head& h = heads(p);
        // The scratch file is sequential, while the CSF loops need the pairs in another order and
        // several times. All lists are therefore loaded once, in file order, one behind the other.
        ENERAM_DWR(false, h.ncoul, cb.cofcoul_all.data() + pc, h.noei, cb.cofoei_all.data() + po, 0, nullptr, 0, nullptr);
        cb.indwk(1, p) = h.ncoul;
        cb.indwk(2, p) = h.noei;
        // The offsets count from 0. Coulomb lists of 3, 2 and 4 entries get the offsets 0, 3 and
        // 5.
        cb.indwk(3, p) = pc;
        cb.indwk(4, p) = po;
        pc += h.ncoul;
        po += h.noei;
    }

    const bool same_config = i1min == i2min;
    for (int ic = i1min; ic <= i1max; ++ic) {
        // Within one configuration jc stops at ic, since the reversed pair is covered by the
        // doubled factor.
        const int jmax = same_config ? ic : i2max;
        for (int jc = i2min; jc <= jmax; ++jc) {
            if (idebug > 0) debug_pair_line("eneram_dco", ic, jc);
            ca.ncofcoul_part = 0;
            cofang_counts.nb_cofoei = 0;
            cofang_counts.nbmag_st = 0;
            cofang_counts.nb_cofret = 0;
            // The negative average goes into the empty accumulators first, and the determinant
            // terms are then merged into the same entries. What remains is the energy relative to
            // the configuration average.
            if (ic == jc) average_coulomb(ic);
            for_det_pairs(ic, jc, [&](int p, double f) {
                const cof_lab_rec* c = cb.cofcoul_all.data() + cb.indwk(3, p);
                // Small entries are filtered out into the single-pair list first, which spares
                // ENERAM_DST a search for each of them.
                int nc = 0;
                for (int i = 0; i < cb.indwk(1, p); ++i)
                    if (std::abs(c[i].coef) > kKeepCut) cb.cofcouldet_lab.data()[nc++] = c[i];
                const cof_lab_rec* o = cb.cofoei_all.data() + cb.indwk(4, p);
                int no = 0;
                for (int i = 0; i < cb.indwk(2, p); ++i)
                    if (std::abs(o[i].coef) > kKeepCut) cb.cofoeidet_lab.data()[no++] = o[i];
                ENERAM_DST(f, nc, no, 0, 0);
            });
            auto keep = [](const cof_lab_rec& e) { return std::abs(e.coef) > kKeepCut; };
            cof_lab_rec* cl = ca.cofcoul_lab.data();
            // The limit is applied again, now to the sums, because entries can have cancelled.
            const int n = ca.ncofcoul_part = compact(cl, ca.ncofcoul_part, keep);
            const int noei = cofang_counts.nb_cofoei = compact(ca.cofoei_lab.data(), cofang_counts.nb_cofoei, keep);
            // Moves the F entries to the front and the G entries behind them, leaving R at the
            // end. front is not reset between the two passes.
            int front = 0;
            for (char t : {'f', 'g'})
                for (int i = front; i < n; ++i)
                    if (cl[i].tag == t) std::swap(cl[i], cl[front++]);
            int nf = 0, ng = 0;
            for (int i = 0; i < n; ++i) {
                nf += cl[i].tag == 'f';
                ng += cl[i].tag == 'g';
            }
            cb.ntot_f += nf;
            cb.ntot_g += ng;
            cb.ntot_r += n - nf - ng;
            cb.ntot_coul += n;
            cb.ntot_oei += noei;
            for (int i = 0; i < n; ++i) {
                cl[i].worda = static_cast<int16_t>(ic);
                cl[i].wordb = static_cast<int16_t>(jc);
                write_rec(u.iscr_coul, &cl[i], sizeof(cof_lab_rec));
                // R entries are counted by orbital pair; F and G entered the totals above and need
                // no such count.
                if (cl[i].tag == 'r') count_pair(cb.npair_coul, cl[i].o1, cl[i].o2);
            }
            cof_lab_rec* ol = ca.cofoei_lab.data();
            for (int i = 0; i < noei; ++i) {
                ol[i].worda = static_cast<int16_t>(ic);
                ol[i].wordb = static_cast<int16_t>(jc);
                write_rec(u.iscr_coul, &ol[i], sizeof(cof_lab_rec));
            }
            if (idebug > 0) {
                for (int i = 0; i < n; ++i) {
                    WR_TITL(false);
                    debug_title();
                    listing({" C", fmt::I(ic, 4), "*C", fmt::I(jc, 4), fmt::ES(cl[i].coef, 14, 6), tag_text(cl[i].tag),
                             fmt::I(cl[i].k, 4), label_field(cl[i].o1, cl[i].o2, cl[i].o3, cl[i].o4, true)});
                }
                for (int i = 0; i < noei; ++i) {
                    WR_TITL(false);
                    debug_title();
                    listing({" C", fmt::I(ic, 4), "*C", fmt::I(jc, 4), fmt::ES(ol[i].coef, 14, 6), " * I",
                             label_field(ol[i].o1, ol[i].o2, ol[i].o3, ol[i].o4, true)});
                }
            }
        }
    }
    free_checked(cb.cofoei_all, "cofoei_all");
    free_checked(cb.cofcoul_all, "cofcoul_all");
    free_checked(cb.cofoeidet_lab, "cofoeidet_lab");
    free_checked(cb.cofcouldet_lab, "cofcouldet_lab");
}

// Magnetic (mag = true) or retardation contraction of the configuration pair.
static void contract_breit(bool mag, int idebug, int i1min, int i1max, int i2min, int i2max) {
    cofang_build_t& cb = cofang_build;
    Mod_CofAng_t& ca = Mod_CofAng;
    const IoUnits& u = io_units;
    const int unit = mag ? cb.iscr_dmag : cb.iscr_dret;
    const int maxdet = mag ? cb.maxdet_mag : cb.maxdet_ret;
    fio::rewind(unit);
    fio::rewind(u.iscr_det);
    // No determinant pair produced an entry of this type, so there is nothing to allocate, read or
    // write. This is also the way out when Breit terms are switched off.
    if (maxdet <= 0) return;
    const int nall = std::max(mag ? cb.ncp_mag : cb.ncp_ret, 1);
    if (mag) {
        allocate_checked(cb.cofbreitdet_lab, "cofbreitdet_lab", maxdet);
        allocate_checked(cb.cofbreit_all, "cofbreit_all", nall);
    } else {
        allocate_checked(cb.cofretdet_lab, "cofretdet_lab", maxdet);
        allocate_checked(cb.cofret_all, "cofret_all", nall);
    }
    FArray<detpair_head, 1> heads(std::max(cb.ndetpair, 1));
    // Rewinds the header file and fills ind_detpair with the same positions as before, using the
    // bases that ENERAM_DCO has lowered.
    read_headers(heads);
    int pos = 0;
    for (int p = 1; p <= cb.ndetpair; ++p) {
        const detpair_head& h = heads(p);
        const int cnt = mag ? h.nmag : h.nret;
        if (mag)
            ENERAM_DWR(false, 0, nullptr, 0, nullptr, cnt, cb.cofbreit_all.data() + pos, 0, nullptr);
        else
            ENERAM_DWR(false, 0, nullptr, 0, nullptr, 0, nullptr, cnt, cb.cofret_all.data() + pos);
        // Rows 1 and 2 of indwk are reused for count and offset. This overwrites what ENERAM_DCO
        // stored there, so its contraction must be finished.
        cb.indwk(1, p) = cnt;
        cb.indwk(2, p) = pos;
        pos += cnt;
    }

    const bool same_config = i1min == i2min;
    const char* routine = mag ? "eneram_dma" : "eneram_dre";
    for (int ic = i1min; ic <= i1max; ++ic) {
        const int jmax = same_config ? ic : i2max;
        for (int jc = i2min; jc <= jmax; ++jc) {
            if (idebug > 0) debug_pair_line(routine, ic, jc);
            // Both counts are reset even though one list is written, because average_breit adds to
            // both accumulators and the other one would otherwise keep growing from CSF pair to
            // CSF pair.
            cofang_counts.nbmag_st = 0;
            cofang_counts.nb_cofret = 0;
            if (ic == jc) average_breit(ic);
            for_det_pairs(ic, jc, [&](int p, double f) {
                const int cnt = cb.indwk(1, p);
                int m = 0;
                if (mag) {
                    const cofbreit_lab_rec* s = cb.cofbreit_all.data() + cb.indwk(2, p);
                    cofbreit_lab_rec* d = cb.cofbreitdet_lab.data();
                    for (int i = 0; i < cnt; ++i) {
                        // The sum of both parts decides whether an entry is merged; after that a
                        // tiny part is set to 0 so that it does not add noise.
                        if (std::abs(s[i].coef1) + std::abs(s[i].coef2) < kKeepCut) continue;
                        d[m] = s[i];
                        if (std::abs(d[m].coef1) < kKeepCut) d[m].coef1 = 0.0;
                        if (std::abs(d[m].coef2) < kKeepCut) d[m].coef2 = 0.0;
                        ++m;
                    }
                    ENERAM_DST(f, 0, 0, m, 0);
                } else {
                    const cof_lab_rec* s = cb.cofret_all.data() + cb.indwk(2, p);
                    cof_lab_rec* d = cb.cofretdet_lab.data();
                    for (int i = 0; i < cnt; ++i)
                        if (std::abs(s[i].coef) >= kKeepCut) d[m++] = s[i];
                    ENERAM_DST(f, 0, 0, 0, m);
                }
            });
            if (mag) {
                cofbreit_lab_rec* l = ca.cofbreit_lab.data();
                const int n = cofang_counts.nbmag_st =
                    compact_mag(l, cofang_counts.nbmag_st, [](double s) { return s > kKeepCut; });
                // Counting and writing use the compacted list, so the totals agree with the number
                // of records on the unit.
                cb.ntot_mag += n;
                for (int i = 0; i < n; ++i) {
                    l[i].icsf = static_cast<int16_t>(ic);
                    l[i].jcsf = static_cast<int16_t>(jc);
                    write_rec(u.iscr_mag, &l[i], sizeof(cofbreit_lab_rec));
                    count_pair(cb.npair_mag, l[i].o1, l[i].o2);
                }
                if (idebug > 0)
                    for (int i = 0; i < n; ++i) {
                        // The entry prints two lines, so nline is raised by one before the title
                        // check and the pair of lines stays together.
                        listing_state.nline += 1;
                        WR_TITL(false);
                        debug_title();
                        listing({" C", fmt::I(ic, 4), "*C", fmt::I(jc, 4), fmt::PD(l[i].coef1, 14, 6), "  rm",
                                 fmt::I(l[i].k, 4), label_field(l[i].o1, l[i].o2, l[i].o3, l[i].o4, true), "for Mag."});
                        listing({fmt::X(8), "and ", fmt::PD(l[i].coef2, 14, 6), fmt::X(40), "for Ret."});
                    }
            } else {
                cof_lab_rec* l = ca.cofret_lab.data();
                const int n = cofang_counts.nb_cofret = compact(
                    l, cofang_counts.nb_cofret, [](const cof_lab_rec& e) { return std::abs(e.coef) > kKeepCut; });
                cb.ntot_ret += n;
                for (int i = 0; i < n; ++i) {
                    l[i].worda = static_cast<int16_t>(ic);
                    l[i].wordb = static_cast<int16_t>(jc);
                    write_rec(u.iscr_ret, &l[i], sizeof(cof_lab_rec));
                    count_pair(cb.npair_ret, l[i].o1, l[i].o2);
                }
                if (idebug > 0)
                    for (int i = 0; i < n; ++i) {
                        WR_TITL(false);
                        debug_title();
                        listing({" C", fmt::I(ic, 4), "*C", fmt::I(jc, 4), fmt::PD(l[i].coef, 14, 6), " rmt",
                                 fmt::I(l[i].k, 4), label_field(l[i].o1, l[i].o2, l[i].o3, l[i].o4, true)});
                    }
            }
        }
    }
    if (mag) {
        free_checked(cb.cofbreit_all, "cofbreit_all");
        free_checked(cb.cofbreitdet_lab, "cofbreitdet_lab");
    } else {
        free_checked(cb.cofret_all, "cofret_all");
        free_checked(cb.cofretdet_lab, "cofretdet_lab");
    }
}

void ENERAM_DMA(int idebug, int i1min, int i1max, int i2min, int i2max) {
    NameGuard guard("eneram_dma");
    contract_breit(true, idebug, i1min, i1max, i2min, i2max);
}

void ENERAM_DRE(int idebug, int i1min, int i1max, int i2min, int i2max) {
    NameGuard guard("eneram_dre");
    contract_breit(false, idebug, i1min, i1max, i2min, i2max);
}

// Computes the kernels for the full rectangle of determinants of two configurations and stores the
// lists on scratch files, with a header for each retained pair. Within one configuration both
// orders of a pair are stored as well, since for_det_pairs may look up either one.
void determinant_pairs(int d1_first, int nd1, int d2_first, int nd2) {
    cofang_build_t& cb = cofang_build;
    Mod_CofAng_t& ca = Mod_CofAng;
    Mod_JEigen_t& je = Mod_JEigen;
    const IoUnits& u = io_units;
    // The scratch files are reused from the start, so the lists of the previous configuration pair
    // must have been contracted by now.
    for (int unit : {u.iscr_det, cb.iscr_dcoul, cb.iscr_dmag, cb.iscr_dret}) fio::rewind(unit);
    // ndet is a safe starting value for a minimum, because no determinant number exceeds it.
    cb.idet_min1 = cb.idet_min2 = Mod_ConfigParam.ndet;
    cb.maxdet_fgr = cb.maxdet_oei = cb.maxdet_mag = cb.maxdet_ret = 0;
    // The maxima and ncp counts size the arrays of one configuration pair and start over here. The
    // nsum counts run on over the whole level.
    cb.ncp_coul = cb.ncp_oei = cb.ncp_mag = cb.ncp_ret = 0;
    cb.ndetpair = 0;
    for (int d1 = d1_first; d1 < d1_first + nd1; ++d1) {
        cb.idet_min1 = std::min(cb.idet_min1, d1);
        const int n = build_det(je.deta, d1, cb.iorb_first);
        for (int d2 = d2_first; d2 < d2_first + nd2; ++d2) {
            cb.idet_min2 = std::min(cb.idet_min2, d2);
            // DET_COMP rearranges detb, so it is built again for every d2, while deta stays valid
            // for the whole inner loop.
            build_det(je.detb, d2, cb.iorb_first);
            double s = 1.0;
            int nd = 0;
            if (d2 != d1) {
                int phase = 1;
                DET_COMP(je.deta, je.detb, n, 2, nd, phase);
                if (phase < 0) s = -1.0;
            }
            // Such pairs get no header and are not counted. Their place in ind_detpair stays
            // unset, and for_det_pairs skips them.
            if (nd > 2) continue;
            ca.ncofcoul_part = 0;
            cofang_counts.nb_cofoei = cofang_counts.nbmag_st = cofang_counts.nb_cofret = 0;
            pair_kernels(n, nd, s);
            auto keep = [](const cof_lab_rec& e) { return std::abs(e.coef) >= kKeepCut; };
            const int nc = ca.ncofcoul_part = compact(ca.cofcoul_lab.data(), ca.ncofcoul_part, keep);
            const int no = cofang_counts.nb_cofoei = compact(ca.cofoei_lab.data(), cofang_counts.nb_cofoei, keep);
            const int nr = cofang_counts.nb_cofret = compact(ca.cofret_lab.data(), cofang_counts.nb_cofret, keep);
            const int nm = cofang_counts.nbmag_st =
                compact_mag(ca.cofbreit_lab.data(), cofang_counts.nbmag_st, [](double v) { return v >= kKeepCut; });
            cb.maxdet_fgr = std::max(cb.maxdet_fgr, nc);
            cb.maxdet_oei = std::max(cb.maxdet_oei, no);
            cb.maxdet_mag = std::max(cb.maxdet_mag, nm);
            cb.maxdet_ret = std::max(cb.maxdet_ret, nr);
            cb.nsum_coul += nc;
            cb.nsum_oei += no;
            cb.nsum_mag += nm;
            cb.nsum_ret += nr;
            cb.ncp_coul += nc;
            cb.ncp_oei += no;
            cb.ncp_mag += nm;
            cb.ncp_ret += nr;
            // A pair is counted and gets a header even when its lists are empty. The header count
            // must match ndetpair, which read_headers uses as its loop limit.
            ++cb.ndetpair;
            // The four counts are the sole record of how many entries follow on the other units,
            // so they have to be taken after compaction.
            const detpair_head h{d1, d2, nc, no, nm, nr};
            write_rec(u.iscr_det, &h, sizeof(h));
            ENERAM_DWR(true, nc, ca.cofcoul_lab.data(), no, ca.cofoei_lab.data(), nm, ca.cofbreit_lab.data(), nr,
                       ca.cofret_lab.data());
        }
    }
    for (int unit : {u.iscr_det, cb.iscr_dcoul, cb.iscr_dmag, cb.iscr_dret}) fio::flush(unit);
}

// Builds and writes the energy file, and removes it if the build ends with an exception. The
// exception is passed on in either case.
void ENERAM_DET(int npart) {
    // The file is new (or scratch) in this run: a run that ends while it is being built or
    // written must not leave a partial file behind.
    const std::string f08 = fio::inquire_name(io_units.iba_fil);
    try {
        build_energy_expression(npart);
    } catch (const StateFailure&) {
        // Looping mode goes on with the next pass, which builds again.
        remove_energy_file(f08);
        release_builder_arrays();
        throw;
    } catch (...) {
        // Other exceptions are not expected to be followed by another build, so the file is
        // removed but the arrays are left alone.
        remove_energy_file(f08);
        throw;
    }
}

void release_builder_arrays() {
    Mod_CofAng_t& ca = Mod_CofAng;
    cofang_build_t& cb = cofang_build;
    auto rel = [](auto& a, const char* name) {
        // A failure can come at any stage, so each array is tested first and the routine works
        // with any subset allocated.
        if (a.allocated()) free_checked(a, name);
    };
    rel(ca.cofcoul_lab, "cofcoul_lab");
    rel(ca.cofbreit_lab, "cofbreit_lab");
    rel(ca.cofret_lab, "cofret_lab");
    rel(ca.cofoei_lab, "cofoei_lab");
    rel(ca.iwk_tab, "iwk_tab");
    rel(ca.cfgcls_wk, "cfgcls_wk");
    rel(cb.npair_coul, "npair_coul");
    rel(cb.npair_mag, "npair_mag");
    rel(cb.npair_ret, "npair_ret");
    rel(cb.npair_start, "npair_start");
    rel(cb.indwk, "indwk");
    rel(cb.ind_detpair, "ind_detpair");
    rel(cb.cofcouldet_lab, "cofcouldet_lab");
    rel(cb.cofoeidet_lab, "cofoeidet_lab");
    rel(cb.cofbreitdet_lab, "cofbreitdet_lab");
    rel(cb.cofretdet_lab, "cofretdet_lab");
    rel(cb.cofcoul_all, "cofcoul_all");
    rel(cb.cofoei_all, "cofoei_all");
    rel(cb.cofbreit_all, "cofbreit_all");
    rel(cb.cofret_all, "cofret_all");
    rel(cb.cfgpair_cls, "cfgpair_cls");
    for (int unit : {io_units.iscr_det, cb.iscr_dcoul, cb.iscr_dmag, cb.iscr_dret, io_units.iscr_coul,
                     io_units.iscr_mag, io_units.iscr_ret})
        if (unit > 0) fio::close(unit);
}

void allocate_work_lists(int norb) {
    Mod_CofAng_t& ca = Mod_CofAng;
    // One entry for each unordered orbital pair, an orbital with itself included: 55 for 10
    // orbitals.
    ca.max_oei = norb * (norb + 1) / 2;
    allocate_checked(ca.cofcoul_lab, "cofcoul_lab", max_coul);
    // The Breit lists (11 MB) only when Breit terms are built: nothing adds to them otherwise.
    if (run_options.nbreit > 0) {
        allocate_checked(ca.cofbreit_lab, "cofbreit_lab", max_breit);
        allocate_checked(ca.cofret_lab, "cofret_lab", max_ret);
    }
    allocate_checked(ca.cofoei_lab, "cofoei_lab", std::max(ca.max_oei, 1));
}

void allocate_pair_counts(int norb) {
    cofang_build_t& cb = cofang_build;
    // At least one element per dimension, so that a level without orbitals still has allocated
    // tables.
    const int nb = std::max(norb, 1);
    allocate_checked(cb.npair_coul, "npair_coul", nb, nb);
    allocate_checked(cb.npair_mag, "npair_mag", nb, nb);
    allocate_checked(cb.npair_ret, "npair_ret", nb, nb);
    allocate_checked(cb.npair_start, "npair_start", nb, nb);
}

void free_work_lists() {
    Mod_CofAng_t& ca = Mod_CofAng;
    free_checked(ca.cofcoul_lab, "cofcoul_lab");
    // The Breit lists exist only when allocate_work_lists found nbreit above 0, so they are tested
    // before being freed.
    if (ca.cofbreit_lab.allocated()) free_checked(ca.cofbreit_lab, "cofbreit_lab");
    if (ca.cofret_lab.allocated()) free_checked(ca.cofret_lab, "cofret_lab");
    free_checked(ca.cofoei_lab, "cofoei_lab");
}

void free_pair_counts() {
    cofang_build_t& cb = cofang_build;
    free_checked(cb.npair_coul, "npair_coul");
    free_checked(cb.npair_mag, "npair_mag");
    free_checked(cb.npair_ret, "npair_ret");
    free_checked(cb.npair_start, "npair_start");
}

// Sets up units, lists and counters, then takes the configuration pairs one at a time: compute the
// determinant pairs, contract them to CSF pairs, release the index tables. The collected scratch
// files finally go through ENERAM_STO, and the totals are printed.
void build_energy_expression(int npart) {
    double t_start = 0.0;
    CPUSECON(t_start);
    cofang_build_t& cb = cofang_build;
    const IoUnits& u = io_units;
    // The unit numbers must be set before the scratch files are opened, and release_builder_arrays
    // uses them to close the files after a failure.
    cb.iscr_dcoul = u.iscr0 + 2;
    cb.iscr_dmag = u.iscr0 + 3;
    cb.iscr_dret = u.iscr0 + 4;
    cb.ntot_f = cb.ntot_g = cb.ntot_r = cb.ntot_oei = cb.ntot_mag = cb.ntot_ret = cb.ntot_coul = 0;
    int idebug = 0;
    NameGuard guard("eneram_det", idebug);

    energy_heading();
    // The magnetic and retardation files hold something only when Breit terms are built.
    for (int unit : {u.iscr_det, cb.iscr_dcoul, cb.iscr_dmag, cb.iscr_dret}) {
        if (run_options.nbreit <= 0 && (unit == cb.iscr_dmag || unit == cb.iscr_dret)) continue;
        const int ios = fio::open(unit, "", fio::Status::Scratch, fio::Form::Unformatted);
        if (ios != 0) WR_OPEN(unit, ios);
    }
    fio::rewind(u.iscr_coul);
    fio::rewind(u.iscr_mag);
    fio::rewind(u.iscr_ret);

    const int norb = Mod_deforbit.norb;
    allocate_work_lists(norb);
    allocate_pair_counts(norb);
    cb.nsum_coul = cb.nsum_oei = cb.nsum_mag = cb.nsum_ret = 0;
    cb.maxdet_level = 0;

    Mod_JEigen_t& je = Mod_JEigen;
    const int ncfg = Mod_ConfigParam.ncfjjdif;
    FArray<int, 1> doff(std::max(ncfg, 1));
    // doff(c) is the number of determinants in the configurations before c. For 4, 6 and 2
    // determinants the offsets are 0, 4 and 10, so the third configuration starts at determinant
    // 11.
    for (int c = 1, s = 0; c <= ncfg; ++c) {
        doff(c) = s;
        s += je.ndet_cfjjdif(c);
    }
    double t_compute = 0.0, t_store = 0.0;
    (void)npart;
    for (int c1 = 1; c1 <= ncfg; ++c1) {
        for (int c2 = 1; c2 <= c1; ++c2) {
            CPUELAPS(true, false);
            // The first CSF of each configuration supplies the occupations. The result has to be
            // in place before determinant_pairs and the average terms, because both start from it.
            cb.iorb_first = first_expanded(je.icmi_cfjjdif(c1), je.icmi_cfjjdif(c2), c1 == c2);
            determinant_pairs(doff(c1) + 1, je.ndet_cfjjdif(c1), doff(c2) + 1, je.ndet_cfjjdif(c2));
            cb.maxdet_level = std::max({cb.maxdet_level, cb.maxdet_fgr, cb.maxdet_oei, cb.maxdet_mag, cb.maxdet_ret});
            t_compute += CPUELAPS(false, true);
            // Depends on ndetpair, so the tables can be allocated only after determinant_pairs has
            // run.
            allocate_checked(cb.indwk, "indwk", 4, std::max(cb.ndetpair, 1));
            allocate_checked(cb.ind_detpair, "ind_detpair", std::max(je.ndet_cfjjdif(c1), 1),
                             std::max(je.ndet_cfjjdif(c2), 1));
            const int i1 = je.icmi_cfjjdif(c1), i2 = je.icma_cfjjdif(c1);
            const int j1 = je.icmi_cfjjdif(c2), j2 = je.icma_cfjjdif(c2);
            // This order is required: ENERAM_DCO shifts the determinant bases that the other two
            // rely on, and they reuse its index table.
            ENERAM_DCO(idebug, i1, i2, j1, j2);
            ENERAM_DMA(idebug, i1, i2, j1, j2);
            ENERAM_DRE(idebug, i1, i2, j1, j2);
            // The sizes change with the configuration pair, so both tables are freed here and
            // allocated anew in the next turn.
            free_checked(cb.ind_detpair, "ind_detpair");
            free_checked(cb.indwk, "indwk");
            t_store += CPUELAPS(false, false);
        }
    }

    double t_now = 0.0;
    CPUSECON(t_now);
    unit6_line((fmt::ListLine() << " CPU time to compute " << t_compute).str());
    unit6_line((fmt::ListLine() << " CPU time to store for configurations" << t_store).str());
    unit6_line((fmt::ListLine() << " cpu time for energy between all determinants=" << (t_now - t_start)).str());
    unit6_line((fmt::ListLine() << " fgr, oei, mag, ret = " << cb.nsum_coul << cb.nsum_oei << cb.nsum_mag << cb.nsum_ret)
                   .str());
    for (int unit : {u.iscr_det, cb.iscr_dcoul, cb.iscr_dmag, cb.iscr_dret}) fio::close(unit);
    // The entries are flushed before ENERAM_STO takes over. The work lists are freed first as
    // well, while the pair counts are kept until it has returned.
    for (int unit : {u.iscr_coul, u.iscr_mag, u.iscr_ret}) fio::flush(unit);
    free_work_lists();

    CPUELAPS(true, false);
    ENERAM_STO();
    free_pair_counts();
    energy_totals_lines(CPUELAPS(false, false));
}

void energy_totals_lines(double seconds) {
    const cofang_build_t& cb = cofang_build;
    listing("");
    listing("");
    listing({" CPU Time for reading, reordering and writing Integrals ", fmt::F(seconds, 12, 3), " seconds"});
    listing("");
    // The Coulomb line is printed even for a count of 0; the other three appear only when there is
    // something to report.
    listing({" Energy involves", fmt::I(cb.ntot_coul, 10), " extra Coulomb integrals (fk, gk & rk)"});
    const std::string pad(16, ' ');
    if (cb.ntot_oei > 0) listing({pad, fmt::I(cb.ntot_oei, 10), " extra one electron integrals"});
    if (cb.ntot_mag > 0) listing({pad, fmt::I(cb.ntot_mag, 10), " extra magnetic integrals"});
    if (cb.ntot_ret > 0) listing({pad, fmt::I(cb.ntot_ret, 10), " extra retardation truncated integrals"});
}

}  // namespace krv
