// Energy expression of a level organised by CSF pairs: the pairs are classified by excitation
// level; pairs of equal occupations are computed once per class of equivalent pairs, singly and
// doubly excited pairs directly from their determinant pairs.  Writes the same file as
// ENERAM_DET (through ENERAM_STO).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "Prg_GenUtils/farray.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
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

// Absolute limit below which a summed coefficient is dropped. It is applied after the determinant
// contributions have been added up, so terms that cancel down to rounding noise are not written.
constexpr double kKeepCut = 1e-7;

// Orbital 0 stands for an empty slot of a pair record (a2 and c2 of a single excitation, for
// example) and gets kappa 0 instead of an index outside jjqnum.
inline int kappa_of(int o) { return o > 0 ? Mod_deforbit.jjqnum(o).kappa : 0; }
inline int class_of(int c) { return Mod_CfgList.jj_conf(c).itype; }
inline int rank_of(int c) { return Mod_CfgList.jj_conf(c).istate; }

// Resets the counts and leaves the old entries in storage. The kernels add to whatever the counts
// say is there, so this must run before a new pair is computed, and must not run while ENERAM_SAM
// still reuses the lists for equivalent pairs.
void clear_lists() {
    Mod_CofAng.ncofcoul_part = 0;
    cofang_counts.nb_cofoei = cofang_counts.nbmag_st = cofang_counts.nb_cofret = 0;
}

// Kernel calls of every determinant pair of CSFs ic (ket side) and jc (bra side), weighted with
// the two expansion coefficients; diagonal: only t1 <= t2, no one-electron term, no direct k = 0
// term of two spectators.
void csf_pair_kernels(int ic, int jc, int ilim) {
    Mod_JEigen_t& je = Mod_JEigen;
    const bool diag = ic == jc;
    const int nbreit = run_options.nbreit;
    // On the diagonal keep0 = 0 tells CKOSAM to leave out the terms that belong to the average
    // energy. ENERAM_DET reaches the same end differently: it keeps them and adds the negative
    // average in average_coulomb.
    const int keep0 = diag ? 0 : 1;
    // Column c of idetcf holds the offset of the CSF's determinants (1), their number (2) and the
    // offset of its coefficients (3). With offset 10 and number 3, the determinants are 11 to 13.
    const int n2 = je.idetcf(2, jc), n1 = je.idetcf(2, ic);
    for (int t2 = 1; t2 <= n2; ++t2) {
        const int dj = je.idetcf(1, jc) + t2;
        int n = 0;
        // PACBAM_ST appends the states of one packed entry and advances n. The result in deta
        // serves the whole t1 loop, so nothing in that loop may change it.
        for (int e = je.iordet(dj) + 1; e <= je.iordet(dj + 1); ++e) PACBAM_ST(je.deta, je.defdet(e), n, ilim);
        const int tmax = diag ? t2 : n1;
        for (int t1 = 1; t1 <= tmax; ++t1) {
            const int di = je.idetcf(1, ic) + t1;
            int nb = 0;
            // detb has to be rebuilt for every t1, because the previous DET_COMP has rearranged
            // it.
            for (int e = je.iordet(di) + 1; e <= je.iordet(di + 1); ++e) PACBAM_ST(je.detb, je.defdet(e), nb, ilim);
            double f = je.cdet(je.idetcf(3, jc) + t2) * je.cdet(je.idetcf(3, ic) + t1);
            // A pair is visited in one order, so it counts twice unless it is a determinant with
            // itself on the diagonal. Coefficients 0.6 and 0.8 give 0.36, 0.96 and 0.64, which sum
            // to 1.96 = (0.6 + 0.8) squared.
            if (!(diag && t1 == t2)) f *= 2.0;
            int nd = 0;
            // Two CSFs can refer to the same determinant number. The lists then agree as built, so
            // no alignment or phase is needed and nd stays 0.
            if (di != dj) {
                int phase = 1;
                DET_COMP(je.deta, je.detb, n, 2, nd, phase);
                if (phase < 0) f = -f;
            }
            // One- and two-particle operators have no matrix element between determinants that
            // differ in more than two states.
            if (nd > 2) continue;
            const FArray<spin_orb_pair, 1>& b = je.detb;
            if (nd == 0) {
                if (!diag)
                    for (int i = 1; i <= n; ++i) SOEIAM(b(i).iorb, b(i).iorb, f);
                // Runs over the unordered pairs of states, n(n-1)/2 of them: 6 for n = 4.
                for (int i = 2; i <= n; ++i)
                    for (int j = 1; j < i; ++j) {
                        CKOSAM(b(i), b(i), b(j), b(j), f, keep0);
                        if (nbreit > 0) BTOSAM(b(i), b(i), b(j), b(j), f, nbreit);
                    }
            } else if (nd == 1) {
                // After alignment the differing states stand at position 1 and at n + 1, and the
                // common ones at 2 to n. That is why the spectator loop below starts at 2.
                const spin_orb_pair x = b(1), y = b(n + 1);
                // The interaction is scalar and conserves the total projection. With the other
                // states equal, the two differing states must have the same m2.
                if (x.m2 != y.m2) continue;
                if (!diag && kappa_of(x.iorb) == kappa_of(y.iorb)) SOEIAM(x.iorb, y.iorb, f);
                for (int i = 2; i <= n; ++i) {
                    CKOSAM(x, y, b(i), b(i), f, keep0);
                    if (nbreit > 0) BTOSAM(x, y, b(i), b(i), f, nbreit);
                }
            } else {
                const spin_orb_pair x1 = b(1), x2 = b(2), y1 = b(n + 1), y2 = b(n + 2);
                // For two differing states it is the sum of the projections that has to agree: m2
                // of 1 and -1 may go to 3 and -3, but not to 3 and -1.
                if (x1.m2 + x2.m2 != y1.m2 + y2.m2) continue;
                CKOSAM(x1, y1, x2, y2, f, keep0);
                if (nbreit > 0) BTOSAM(x1, y1, x2, y2, f, nbreit);
            }
        }
    }
}

// Compacts the four lists and sorts the Coulomb entries into F, G, R.
void compact_and_sort() {
    Mod_CofAng_t& ca = Mod_CofAng;
    // Works in place and keeps the order of the surviving entries; the write index m cannot
    // overtake the read index i.
    auto compact = [](cof_lab_rec* v, int n) {
        int m = 0;
        for (int i = 0; i < n; ++i)
            if (std::abs(v[i].coef) > kKeepCut) v[m++] = v[i];
        return m;
    };
    // When nbreit is not positive the two Breit lists are unallocated, but their counts are then
    // 0, so the loops over them touch no element.
    ca.ncofcoul_part = compact(ca.cofcoul_lab.data(), ca.ncofcoul_part);
    cofang_counts.nb_cofoei = compact(ca.cofoei_lab.data(), cofang_counts.nb_cofoei);
    cofang_counts.nb_cofret = compact(ca.cofret_lab.data(), cofang_counts.nb_cofret);
    cofbreit_lab_rec* m = ca.cofbreit_lab.data();
    int k = 0;
    for (int i = 0; i < cofang_counts.nbmag_st; ++i) {
        cofbreit_lab_rec e = m[i];
        // The entry is judged by the sum of both magnitudes, and a tiny part is then cleared
        // separately. Coefficients 2e-7 and 3e-9 stay as 2e-7 and 0.
        if (std::abs(e.coef1) + std::abs(e.coef2) <= kKeepCut) continue;
        if (std::abs(e.coef1) < kKeepCut) e.coef1 = 0.0;
        if (std::abs(e.coef2) < kKeepCut) e.coef2 = 0.0;
        m[k++] = e;
    }
    cofang_counts.nbmag_st = k;
    cof_lab_rec* c = ca.cofcoul_lab.data();
    // front is carried over from the 'f' pass to the 'g' pass, so the R entries end up last. The
    // order g r f g becomes f r g g after the first pass and f g g r after the second.
    int front = 0;
    for (char t : {'f', 'g'})
        for (int i = front; i < ca.ncofcoul_part; ++i)
            if (c[i].tag == t) std::swap(c[i], c[front++]);
}

// Writes the lists as the entries of CSF pair (ic, jc), each orbital o renumbered by map(o).
template <class Map>
void write_pair(int ic, int jc, Map map, int idebug) {
    cofang_build_t& cb = cofang_build;
    const Mod_CofAng_t& ca = Mod_CofAng;
    const IoUnits& u = io_units;
    // Orbitals renumbered into another configuration keep the accumulators' key order.
    auto put = [&](int unit, auto rec) {
        int o1 = map(rec.o1), o2 = map(rec.o2), o3 = map(rec.o3), o4 = map(rec.o4);
        if (rec.tag == 'f' || rec.tag == 'g' || rec.tag == 'r')
            coulomb_key(o1, o2, o3, o4);
        else if (rec.tag == 'm')
            magnetic_key(o1, o2, o3, o4);
        else if (rec.tag == 'o') {
            // A one-electron entry is symmetric in its two orbitals, so the smaller number goes
            // first and the pair is stored twice. Mapped orbitals 7 and 5 give 5, 7, 5, 7.
            o1 = o3 = std::min(map(rec.o1), map(rec.o2));
            o2 = o4 = std::max(map(rec.o1), map(rec.o2));
        }
        rec.o1 = static_cast<int16_t>(o1);
        rec.o2 = static_cast<int16_t>(o2);
        rec.o3 = static_cast<int16_t>(o3);
        rec.o4 = static_cast<int16_t>(o4);
        fio::RecordWriter(unit).bytes(&rec, sizeof(rec)).write();
        // The renumbered record goes back to the caller, because the pair counters must be indexed
        // with the orbitals that were written to the file, not with those of the representative.
        return rec;
    };
    auto line = [&](const std::string& text) {
        WR_TITL(false);
        debug_title();
        listing(text);
    };
    // Each entry is copied before it is changed. The lists must keep the representative's
    // orbitals, since ENERAM_SAM may call this again for the next equivalent pair.
    for (int i = 0; i < ca.ncofcoul_part; ++i) {
        cof_lab_rec r = ca.cofcoul_lab.data()[i];
        r.worda = static_cast<int16_t>(ic);
        r.wordb = static_cast<int16_t>(jc);
        r = put(u.iscr_coul, r);
        if (r.tag == 'f') ++cb.ntot_f;
        else if (r.tag == 'g') ++cb.ntot_g;
        else {
            ++cb.ntot_r;
            // Pair counts are kept for R entries; F and G add to their totals alone.
            ++cb.npair_coul(r.o1, r.o2);
        }
        ++cb.ntot_coul;
        if (idebug > 0)
            line(" C" + fmt::I(ic, 4) + "*C" + fmt::I(jc, 4) + fmt::ES(r.coef, 14, 6) + tag_text(r.tag) + fmt::I(r.k, 4) +
                 label_field(r.o1, r.o2, r.o3, r.o4, true));
    }
    // One-electron entries follow the Coulomb entries of the same CSF pair on the same unit.
    for (int i = 0; i < cofang_counts.nb_cofoei; ++i) {
        cof_lab_rec r = ca.cofoei_lab.data()[i];
        r.worda = static_cast<int16_t>(ic);
        r.wordb = static_cast<int16_t>(jc);
        r = put(u.iscr_coul, r);
        ++cb.ntot_oei;
        if (idebug > 0)
            line(" C" + fmt::I(ic, 4) + "*C" + fmt::I(jc, 4) + fmt::ES(r.coef, 14, 6) + " * I" +
                 label_field(r.o1, r.o2, r.o3, r.o4, true));
    }
    for (int i = 0; i < cofang_counts.nbmag_st; ++i) {
        cofbreit_lab_rec r = ca.cofbreit_lab.data()[i];
        r.icsf = static_cast<int16_t>(ic);
        r.jcsf = static_cast<int16_t>(jc);
        r = put(u.iscr_mag, r);
        ++cb.ntot_mag;
        ++cb.npair_mag(r.o1, r.o2);
        if (idebug > 0) {
            // The entry takes two listing lines, and the second one bypasses the title check in
            // line(). The extra line is therefore added to nline beforehand.
            listing_state.nline += 1;
            line(" C" + fmt::I(ic, 4) + "*C" + fmt::I(jc, 4) + fmt::PD(r.coef1, 14, 6) + "  rm" + fmt::I(r.k, 4) +
                 label_field(r.o1, r.o2, r.o3, r.o4, true) + "for Mag.");
            listing(fmt::X(8) + "and " + fmt::PD(r.coef2, 14, 6) + fmt::X(40) + "for Ret.");
        }
    }
    for (int i = 0; i < cofang_counts.nb_cofret; ++i) {
        cof_lab_rec r = ca.cofret_lab.data()[i];
        r.worda = static_cast<int16_t>(ic);
        r.wordb = static_cast<int16_t>(jc);
        r = put(u.iscr_ret, r);
        ++cb.ntot_ret;
        ++cb.npair_ret(r.o1, r.o2);
        if (idebug > 0)
            line(" C" + fmt::I(ic, 4) + "*C" + fmt::I(jc, 4) + fmt::PD(r.coef, 14, 6) + " rmt" + fmt::I(r.k, 4) +
                 label_field(r.o1, r.o2, r.o3, r.o4, true));
    }
}

// Stable partition of cfgpair_cls(from..to) by pred, by swaps to the next front position;
// returns the number moved to the front.
template <class Pred>
int to_front(int from, int to, Pred pred) {
    FArray<cfgpair_rec, 1>& v = cofang_build.cfgpair_cls;
    // Records that satisfy pred keep their relative order, while the displaced ones may change
    // theirs: x y A becomes A y x. Code that relies on the order of the rear part must sort it
    // itself.
    int front = from;
    for (int p = from; p <= to; ++p)
        if (pred(v(p))) std::swap(v(p), v(front++));
    return front - from;
}

}  // namespace

// Fills cfgpair_cls and arranges it as diagonal level 0, other level 0, level 1, level 2.
// ENERAM_SAM and ENERAM address these blocks by npair_lev0 and npair_tot, and ENERAM_SAM needs
// equal group numbers to be adjacent. The caller must have filled cfgcls_wk with the highest rank
// of each class; kmax is the highest rank overall.
void ENERAM_CFG(int kmax) {
    NameGuard guard("eneram_cfg");
    cofang_build_t& cb = cofang_build;
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int nconf = Mod_ConfigParam.nconf;
    const int norb = Mod_deforbit.norb;
    // 1. The retained pairs (occupations differing by at most two particles).
    auto classify = [&](int i, int j, cfgpair_rec* out) {
        int sum = 0;
        cfgpair_rec r;
        r.i = static_cast<int16_t>(i);
        r.j = static_cast<int16_t>(j);
        // The scan stops once the sum passes 4, since the pair is then certain to be rejected.
        for (int o = 1; o <= norb && sum <= 4; ++o) {
            const int d = cl.norcon(o, i) - cl.norcon(o, j);
            if (d == 0) continue;
            sum += std::abs(d);
            if (d > 0) {
                // a1 and a2 collect the orbitals that hold more particles in i, c1 and c2 those
                // that hold more in j. Two particles leaving orbital 5 give a1 = a2 = 5, and one
                // each from 5 and 7 gives a1 = 5, a2 = 7.
                if (r.a1 == 0) {
                    r.a1 = static_cast<int16_t>(o);
                    if (d == 2) r.a2 = static_cast<int16_t>(o);
                } else {
                    r.a2 = static_cast<int16_t>(o);
                }
            } else {
                if (r.c1 == 0) {
                    r.c1 = static_cast<int16_t>(o);
                    if (d == -2) r.c2 = static_cast<int16_t>(o);
                } else {
                    r.c2 = static_cast<int16_t>(o);
                }
            }
        }
        if (sum > 4) return false;
        // Each moved particle is counted once where it leaves and once where it arrives, so sums
        // of 0, 2 and 4 mean levels 0, 1 and 2.
        r.level = static_cast<int8_t>(sum / 2);
        if (out != nullptr) *out = r;
        return true;
    };
    // The first pass just counts, so that the array can be allocated with its final size; the
    // second pass below repeats the same test and stores the records.
    int ntot = 0;
    for (int i = 1; i <= nconf; ++i)
        for (int j = i; j <= nconf; ++j) ntot += classify(i, j, nullptr);
    allocate_checked(cb.cfgpair_cls, "cfgpair_cls", std::max(ntot, 1));
    int p = 0;
    for (int i = 1; i <= nconf; ++i)
        for (int j = i; j <= nconf; ++j)
            if (classify(i, j, &cb.cfgpair_cls(p + 1))) ++p;
    cb.npair_tot = ntot;

    // 2., 3. Level-0 block, its diagonal records first.
    cb.npair_lev0 = to_front(1, ntot, [](const cfgpair_rec& r) { return r.level == 0; });
    // A CSF paired with itself has no occupation difference, so this block holds one record for
    // every CSF.
    const int ndiag = to_front(1, cb.npair_lev0, [](const cfgpair_rec& r) { return r.i == r.j; });

    // 4. Class groups of the level-0 records.
    const FArray<int32_t, 1>& kls = Mod_CofAng.cfgcls_wk;
    const int ncls = Mod_ConfigParam.ncls_ls;
    // Groups collect records that share class and rank. The numbers are merely compared for
    // equality, so a number that matches no record does no harm. A record outside these classes
    // keeps its initial group and stays at the end of its block.
    int g = 0, front = 1;
    FArray<cfgpair_rec, 1>& v = cb.cfgpair_cls;
    for (int k = 1; k <= kmax; ++k)
        for (int t = 1; t <= ncls; ++t) {
            // Class t has no CSF of rank k.
            if (kls(t) < k) continue;
            ++g;
            for (int q = front; q <= ndiag; ++q)
                if (class_of(v(q).i) == t && rank_of(v(q).i) == k) {
                    v(q).group = g;
                    std::swap(v(q), v(front++));
                }
        }
    // g continues from the diagonal groups, so a diagonal and an off-diagonal record cannot share
    // a number. For kmax = 3 the rank pairs are (1,2), (1,3) and (2,3).
    front = ndiag + 1;
    for (int k1 = 1; k1 <= kmax; ++k1)
        for (int t = 1; t <= ncls; ++t) {
            if (kls(t) < k1) continue;
            for (int k2 = k1 + 1; k2 <= kmax; ++k2) {
                ++g;
                for (int q = front; q <= cb.npair_lev0; ++q)
                    if (class_of(v(q).i) == t && rank_of(v(q).i) == k1 && class_of(v(q).j) == t &&
                        rank_of(v(q).j) == k2) {
                        v(q).group = g;
                        std::swap(v(q), v(front++));
                    }
            }
        }

    // 5. Level 1 before level 2.
    const int n1 = to_front(cb.npair_lev0 + 1, ntot, [](const cfgpair_rec& r) { return r.level == 1; });
    unit6_line((fmt::ListLine() << " eneram_cfg n1excit=" << n1).str());
    unit6_line((fmt::ListLine() << " eneram_cfg n2excit=" << ntot - n1 - cb.npair_lev0).str());

    // 6., 7. Excitation types (counted only).
    std::map<std::tuple<int, int, int, int, int, int>, int> t1;
    std::map<std::tuple<int, int, int, int, int, int, int, int, int, int, bool, bool>, int> t2;
    auto same_orbital = [](int x, int y) {
        // Two different orbital indices can share n and kappa, and the key of a double excitation
        // records this for both sides. An empty slot counts as no match.
        return x > 0 && y > 0 && kappa_of(x) == kappa_of(y) && Mod_deforbit.jjqnum(x).n == Mod_deforbit.jjqnum(y).n;
    };
    for (int q = cb.npair_lev0 + 1; q <= ntot; ++q) {
        cfgpair_rec& r = v(q);
        if (r.level == 1) {
            auto key = std::make_tuple(class_of(r.i), rank_of(r.i), class_of(r.j), rank_of(r.j), kappa_of(r.a1), kappa_of(r.c1));
            // Types are numbered from 1 in order of first appearance. The first key gets 1, a
            // different key gets 2, and a repeat of the first finds 1 again because try_emplace
            // leaves an existing entry alone.
            r.type = t1.try_emplace(key, static_cast<int>(t1.size()) + 1).first->second;
        } else {
            auto key = std::make_tuple(class_of(r.i), rank_of(r.i), class_of(r.j), rank_of(r.j), kappa_of(r.a1),
                                       kappa_of(r.a2), kappa_of(r.c1), kappa_of(r.c2), 0, 0, same_orbital(r.a1, r.a2),
                                       same_orbital(r.c1, r.c2));
            r.type = t2.try_emplace(key, static_cast<int>(t2.size()) + 1).first->second;
        }
    }
    unit6_line((fmt::ListLine() << " eneram_cfg n1extyp=" << static_cast<int>(t1.size())).str());
    unit6_line((fmt::ListLine() << " eneram_cfg n2extyp=" << static_cast<int>(t2.size())).str());
}

// Walks through the level-0 records and computes lists at the start of each run of equal group
// numbers. The other members of the run reuse those lists with renumbered orbitals, so the order
// set up by ENERAM_CFG must be intact.
void ENERAM_SAM(int npart, int idebug) {
    (void)npart;
    NameGuard guard("eneram_sam");
    cofang_build_t& cb = cofang_build;
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int norb = Mod_deforbit.norb;
    const int norbst = Mod_ConfigParam.norbst;
    // The totals start here and ENERAM goes on adding the excited pairs to them, so this routine
    // has to run before that loop.
    cb.ntot_f = cb.ntot_g = cb.ntot_r = cb.ntot_oei = cb.ntot_mag = cb.ntot_ret = cb.ntot_coul = 0;
    if (idebug >= 1) {
        WR_TITL(false);
        debug_title();
        listing(" eneram_sam norbst=" + fmt::I(norbst, 5));
    }
    FArray<int32_t, 1>& iwk = Mod_CofAng.iwk_tab;
    int rep = 0;  // CSF whose orbital positions iwk_tab holds
    for (int p = 1; p <= cb.npair_lev0; ++p) {
        const cfgpair_rec& r = cb.cfgpair_cls(p);
        const int ic = r.i, jc = r.j;
        // A record without a group has no equivalent: it is computed on its own.
        const bool compute = p == 1 || r.group == 0 || r.group != cb.cfgpair_cls(p - 1).group;
        if (compute) {
            rep = ic;
            // iwk is the inverse of the representative's list of occupied orbitals. With orbitals
            // 1, 4, 6 it gives iwk(6) = 3. Clearing it first removes the previous representative,
            // and 0 then means not occupied.
            iwk.fill(0);
            for (int q = 1; q <= cl.jj_conf(ic).norb_occ; ++q) iwk(cl.jj_cfgind(q, ic)) = q;
            clear_lists();
            if (ic == jc) {
                for (int a = norbst; a <= norb; ++a) {
                    const int qa = cl.norcon(a, ic);
                    if (qa == 0) continue;
                    const jjqnum_rec& ra = Mod_deforbit.jjqnum(a);
                    for (int b = a; b <= norb; ++b) {
                        const int qb = cl.norcon(b, ic);
                        if (qb == 0) continue;
                        const jjqnum_rec& rb = Mod_deforbit.jjqnum(b);
                        if (ra.kind == rb.kind && !(b == a && qa == 1)) {
                            // The exchange part of the average is added back with a positive sign.
                            // Within one orbital the weight is q(q-1)/2 times (jj2+1)/jj2: for q =
                            // 2 and jj2 = 3 that is 4/3. Between two orbitals it is the product of
                            // the occupations.
                            const double f = b == a ? 0.5 * qa * (qa - 1) * (ra.jj2 + 1) / ra.jj2 : static_cast<double>(qa) * qb;
                            // Parity allows every second k from the difference of the l values.
                            // Within one orbital the sum starts at 2, as k = 0 belongs to the
                            // direct term.
                            const int k0 = std::abs(ra.l - rb.l) + (b == a ? 2 : 0);
                            for (int k = k0; k <= (ra.jj2 + rb.jj2) / 2; k += 2) {
                                const double w = CWIG3J(ra.jj2, 2 * k, rb.jj2, 1, 0, 2);
                                SCOUAM(a, b, a, b, k, f * w * w);
                            }
                        }
                        if (run_options.nbreit > 0) {
                            const double c = b == a ? -static_cast<double>(ra.jj2 + 1) / ra.jj2 * 0.5 * qa * (qa - 1)
                                                    : -static_cast<double>(qa) * qb;
                            BTCSAM(a, b, c, run_options.nbreit);
                        }
                    }
                }
            }
            csf_pair_kernels(ic, jc, norbst);
            // Must follow both the average terms and the kernels, since their contributions can
            // cancel and the limit applies to the sum.
            compact_and_sort();
        }
        const int irep = rep;
        write_pair(
            ic, jc,
            [&](int o) {
                if (o <= 0 || irep == ic) return o;
                // The orbital is replaced by the one at the same position in ic. If the
                // representative has 1, 4, 6 and ic has 1, 4, 8, then 6 becomes 8. Orbitals not
                // occupied in the representative keep their number.
                const int pos = iwk(o);
                return pos > 0 ? static_cast<int>(cl.jj_cfgind(pos, ic)) : o;
            },
            idebug);
    }
}

// Drives the whole calculation: pair classification, the level-0 pairs, the excited pairs one by
// one, then ENERAM_STO. If an exception occurs, the output file is removed before the exception is
// passed on.
void ENERAM(int npart) {
    cofang_build_t& cb = cofang_build;
    Mod_CofAng_t& ca = Mod_CofAng;
    const int norb = Mod_deforbit.norb;
    const int nb = std::max(norb, 1);
    allocate_pair_counts(norb);
    int idebug = 0;
    NameGuard guard("eneram", idebug);
    // The name is fetched before the try block, so that both handlers have it.
    const std::string f08 = fio::inquire_name(io_units.iba_fil);
    try {
        energy_heading();
        allocate_checked(ca.iwk_tab, "iwk_tab", nb);
        const int ncls = std::max(Mod_ConfigParam.ncls_ls, 1);
        allocate_checked(ca.cfgcls_wk, "cfgcls_wk", ncls);
        int kmax = 0;
        for (int c = 1; c <= Mod_ConfigParam.nconf; ++c) {
            const int t = class_of(c);
            // Stores the highest rank found in the class. CSFs with a class number outside 1 to
            // ncls are passed over here but still count for kmax.
            if (t >= 1 && t <= ncls) ca.cfgcls_wk(t) = std::max(ca.cfgcls_wk(t), rank_of(c));
            kmax = std::max(kmax, rank_of(c));
        }
        allocate_work_lists(norb);
        fio::rewind(io_units.iscr_coul);
        fio::rewind(io_units.iscr_mag);
        fio::rewind(io_units.iscr_ret);

        ENERAM_CFG(kmax);
        CPUELAPS(true, false);
        ENERAM_SAM(npart, idebug);
        unit6_line((fmt::ListLine() << " cpu time for diagonal & degenerated part of energ=" << CPUELAPS(false, false)).str());
        free_checked(ca.iwk_tab, "iwk_tab");
        free_checked(ca.cfgcls_wk, "cfgcls_wk");

        const int norbst = Mod_ConfigParam.norbst;
        for (int p = cb.npair_lev0 + 1; p <= cb.npair_tot; ++p) {
            const cfgpair_rec& r = cb.cfgpair_cls(p);
            // When one particle moves between orbitals of equal kappa, the closed subshells act as
            // a scalar one-particle potential that can connect the two. They must then be written
            // out from orbital 1. For different kappa this contribution vanishes and the expansion
            // can start at norbst.
            const int ilim = r.level == 1 && kappa_of(r.a1) == kappa_of(r.c1) ? 1 : norbst;
            clear_lists();
            if (idebug != 0) {
                WR_TITL(false);
                debug_title();
                listing(" Eneram ic, jc, norbst=" + fmt::I(r.i, 5) + fmt::I(r.j, 5) + fmt::I(ilim, 5));
            }
            csf_pair_kernels(r.i, r.j, ilim);
            compact_and_sort();
            // These pairs are computed individually, so the orbitals are already their own and the
            // map is the identity.
            write_pair(r.i, r.j, [](int o) { return o; }, idebug);
        }
        free_work_lists();
        for (int unit : {io_units.iscr_coul, io_units.iscr_mag, io_units.iscr_ret}) fio::flush(unit);

        CPUELAPS(true, false);
        ENERAM_STO();
        const double t = CPUELAPS(false, false);
        free_pair_counts();
        energy_totals_lines(t);
        free_checked(cb.cfgpair_cls, "cfgpair_cls");
    } catch (const StateFailure&) {
        // A StateFailure may be followed by another build, so the arrays must be released here or
        // the next allocation would meet leftovers.
        remove_energy_file(f08);
        release_builder_arrays();
        throw;
    } catch (...) {
        remove_energy_file(f08);
        throw;
    }
}

}  // namespace krv
