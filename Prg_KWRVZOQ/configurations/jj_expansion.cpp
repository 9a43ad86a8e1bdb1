// Canonical order of the LS configurations (CAN_CFGLS) and their expansion into jj
// configurations (SWLSTOJJ, SWCFLSJJ, SETJJ_LABORB).
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/run_options.h"

namespace krv {

namespace {

constexpr int kEnerEal = 2;  // run_options.iener of the extended-average-level mode
// Largest occupation table of the expansion (orbital rows x distributions before the 2J test),
// 512 MiB of 16-bit cells; a larger expansion is refused as too many jj configurations.
constexpr long long kMaxJjCells = 1LL << 28;

// Rows t and o trade quantum numbers, label and occupations in all ncfg configurations. The
// position lists ls_cfgind hold row numbers and are not touched, so rows may be exchanged only
// before CAN_CFGLS has filled those lists.
void exchange_orbitals(FArray<int16_t, 2>& norcfr, int ncfg, int t, int o) {
    if (t == o) return;
    Mod_CfgList_t& cl = Mod_CfgList;
    std::swap(cl.lsqnuw(t), cl.lsqnuw(o));
    std::swap(cl.laborb_lev(t), cl.laborb_lev(o));
    for (int c = 1; c <= ncfg; ++c) std::swap(norcfr(t, c), norcfr(o, c));
}

// Moves a configuration as a whole: its record, its occupation column and its position list. Rows
// keep their numbers, so the entries of ls_cfgind stay valid in the new column. All norb entries
// are swapped, including unused ones beyond norb_occ.
void exchange_configurations(FArray<int16_t, 2>& norcfr, int norb, int c, int c2) {
    Mod_CfgList_t& cl = Mod_CfgList;
    std::swap(cl.ls_conf(c), cl.ls_conf(c2));
    for (int i = 1; i <= norb; ++i) {
        std::swap(norcfr(i, c), norcfr(i, c2));
        std::swap(cl.ls_cfgind(i, c), cl.ls_cfgind(i, c2));
    }
}

// Reads the final lists, so it is called after typing and sorting. Occupations are looked up by
// row number, taken from ls_cfgind, and not by position.
void can_cfgls_debug(const FArray<int16_t, 2>& norcfr, int ncfg, int idebug) {
    const Mod_CfgList_t& cl = Mod_CfgList;
    listing("");
    listing("");
    listing(" **** Begin of debug output for subroutine Can-cfgls ****");
    for (int c = 1; c <= ncfg; ++c) {
        const int nocc = cl.ls_conf(c).norb_occ;
        listing("");
        listing(" Configuration " + fmt::I(c, 6) + " Type " + fmt::I(cl.ls_conf(c).itype, 6) +
                " Number of orbitals=" + fmt::I(nocc, 6));
        listing(" Orbitals labels");
        std::string line;
        for (int p = 1; p <= nocc; ++p) {
            line += " " + fmt::A(cl.laborb_lev(cl.ls_cfgind(p, c)), 8);
            if (p % 7 == 0 || p == nocc) {
                listing(line);
                line.clear();
            }
        }
        if (idebug >= 2) {
            listing(" Quantum # n Quantum # l  Occupation");
            for (int p = 1; p <= nocc; ++p) {
                const int i = cl.ls_cfgind(p, c);
                listing(fmt::I(cl.lsqnuw(i).n, 12) + fmt::I(cl.lsqnuw(i).l, 12) +
                        fmt::I(norcfr(i, c), 12));
            }
        }
    }
    listing("");
    listing(" **** End of debug output for subroutine Can-cfgls ****");
}

}  // namespace

// Sorts the orbital rows by particle kind and then by l, lists the occupied rows of each
// configuration in a comparable order, numbers the configuration types and finally sorts the
// configurations by type. The steps depend on this order: the position lists store row numbers, so
// rows must be final first, and typing compares those lists position by position. SWLSTOJJ relies
// on the result, since it recognises a repeated type by looking at the preceding configuration
// alone.
void CAN_CFGLS(FArray<int16_t, 2>& norcfr, int ld, int& norb, int& ncfg) {
    Mod_CfgList_t& cl = Mod_CfgList;
    KRVZOQ_ALOC("ls_cfg", true, ncfg, norb);
    Mod_ConfigParam.ncfg_ls = ncfg;

    std::vector<int8_t> types;  // particle kinds present
    for (int i = 1; i <= norb; ++i)
        if (std::find(types.begin(), types.end(), cl.lsqnuw(i).kind) == types.end())
            types.push_back(cl.lsqnuw(i).kind);
    if (types.size() > 1) {
        for (std::size_t i = 0; i + 1 < types.size(); ++i)
            for (std::size_t j = i + 1; j < types.size(); ++j)
                if (types[j] < types[i]) std::swap(types[i], types[j]);
        if (norb >= 2) {
            // Places 1..o are already settled, and o cannot pass t, so an exchange does not
            // disturb a settled row. With kinds 1, 0, 0 the pass for kind 0 swaps rows 2 and 1,
            // then rows 3 and 2, giving 0, 0, 1.
            int o = 0;
            for (const int8_t k : types)
                for (int t = 1; t <= norb; ++t)
                    if (cl.lsqnuw(t).kind == k) exchange_orbitals(norcfr, ncfg, t, ++o);
        }
    }
    // A single configuration has nothing to be compared with, so it becomes type 1 with the
    // identity list. All norb rows are listed here, even one with zero occupation, and the rows
    // keep their kind order without the sort by l.
    if (ncfg == 1) {
        cl.ls_conf(1).norb_occ = norb;
        cl.ls_conf(1).itype = 1;
        for (int i = 1; i <= norb; ++i) cl.ls_cfgind(i, 1) = i;
        return;
    }
    int idebug = 0;
    NameGuard guard("can_cfgls", idebug);

    int lmin = cl.lsqnuw(1).l, lmax = cl.lsqnuw(1).l;
    for (int i = 2; i <= norb; ++i) {
        lmin = std::min(lmin, cl.lsqnuw(i).l);
        lmax = std::max(lmax, cl.lsqnuw(i).l);
    }
    // Same exchange scheme as for the kinds, now over kind and l together. If all rows share one
    // l, the order by kind is already sufficient and the pass is skipped.
    if (lmin < lmax) {
        int o = 1;
        for (const int8_t k : types)
            for (int l = lmin; l <= lmax; ++l)
                for (int t = 1; t <= norb; ++t)
                    if (cl.lsqnuw(t).kind == k && cl.lsqnuw(t).l == l) {
                        exchange_orbitals(norcfr, ncfg, t, o);
                        ++o;
                    }
    }

    // Builds the position list from the occupied rows, then puts the larger occupation first among
    // rows of equal kind and l. Occupations 1 and 3 in two p orbitals and occupations 3 and 1 in
    // the same orbitals both read 3, 1 afterwards, so the two configurations can be recognised as
    // one type.
    for (int c = 1; c <= ncfg; ++c) {
        cl.ls_conf(c).itype = 0;
        int nocc = 0;
        for (int i = 1; i <= norb; ++i)
            if (norcfr(i, c) > 0) cl.ls_cfgind(++nocc, c) = i;
        cl.ls_conf(c).norb_occ = nocc;
        if (nocc <= 1) continue;
        for (const int8_t k : types)
            for (int p = 1; p <= nocc - 1; ++p) {
                if (cl.lsqnuw(cl.ls_cfgind(p, c)).kind != k) continue;
                for (int q = p + 1; q <= nocc; ++q) {
                    const int ip = cl.ls_cfgind(p, c), iq = cl.ls_cfgind(q, c);
                    if (cl.lsqnuw(iq).kind == k && cl.lsqnuw(iq).l == cl.lsqnuw(ip).l &&
                        norcfr(iq, c) > norcfr(ip, c))
                        std::swap(cl.ls_cfgind(p, c), cl.ls_cfgind(q, c));
                }
            }
    }

    // Zero marks a configuration without a type. The first such configuration opens a new number
    // and hands it to later ones with the same number of occupied orbitals and the same l and
    // occupation at each position; n plays no part.
    int ntype = 0;
    for (int c = 1; c <= ncfg - 1; ++c) {
        if (cl.ls_conf(c).itype != 0) continue;
        cl.ls_conf(c).itype = ++ntype;
        const int nocc = cl.ls_conf(c).norb_occ;
        for (int c2 = c + 1; c2 <= ncfg; ++c2) {
            if (cl.ls_conf(c2).itype != 0 || cl.ls_conf(c2).norb_occ != nocc) continue;
            bool same = true;
            for (int p = 1; p <= nocc && same; ++p) {
                const int i = cl.ls_cfgind(p, c), i2 = cl.ls_cfgind(p, c2);
                same = cl.lsqnuw(i).l == cl.lsqnuw(i2).l && norcfr(i, c) == norcfr(i2, c2);
            }
            if (same) cl.ls_conf(c2).itype = ntype;
        }
    }
    // The loop above stops at ncfg - 1, so a last configuration that matched no earlier one still
    // needs a number of its own.
    if (cl.ls_conf(ncfg).itype == 0) cl.ls_conf(ncfg).itype = ntype + 1;

    // Brings equal types together. The exchange does not keep the order inside a type: types 1, 2,
    // 2, 1 become 1, 1, 2, 2 with the two type 2 configurations reversed.
    for (int c = 1; c <= ncfg - 1; ++c)
        for (int c2 = c + 1; c2 <= ncfg; ++c2)
            if (cl.ls_conf(c2).itype < cl.ls_conf(c).itype) exchange_configurations(norcfr, norb, c, c2);

    if (idebug >= 1) can_cfgls_debug(norcfr, ncfg, idebug);
    (void)ld;
}

void SETJJ_LABORB(std::string& label, const jjqnum_rec& rec) {
    // The set mark: the exotic particle, or the orbital set; a spin-0 orbital carries no "*".
    const int dif = rec.kind != 0 ? kDifExotic : (rec.dif > 0 ? rec.dif : 0);
    label.assign(kLabelLen, ' ');
    if (rec.spin == 0)
        SET_OR(label, rec.n, rec.l, dif, kModeLS);
    else
        SET_OR(label, rec.n, rec.kappa, dif, kModeRel);
}

// Counterpart of SETJJ_LABORB for LS orbitals: the label is built from n and l whatever the spin.
// A nonzero kind takes precedence over dif, and a negative dif counts as 0.
void SETLS_LABORB(std::string& label, const lsqn_rec& rec) {
    const int dif = rec.kind != 0 ? kDifExotic : (rec.dif > 0 ? rec.dif : 0);
    label.assign(kLabelLen, ' ');
    SET_OR(label, rec.n, rec.l, dif, kModeLS);
}

// Splits one LS occupation list into all its distributions over the jj subshells, one column of
// dist each, and then drops those that cannot reach 2J = jj2tot. A negative jj2tot skips that
// test. dist needs room for the count before the test, and ncfg_jj can come back as 0.
void SWCFLSJJ(const int16_t* occ, int norb_ls, int jj2tot, FArray<int16_t, 2>& dist, int ld,
              int& norb_jj, int& ncfg_jj, int& norb_dhf, bool& first) {
    int idebug = 0;
    NameGuard guard("swcflsjj", idebug);
    Mod_CfgList_t& cl = Mod_CfgList;
    Mod_deforbit_t& od = Mod_deforbit;
    // The jj orbital table is built on the first call and reused afterwards, so later calls must
    // pass the same orbitals in the same order. norb_dhf is also set here alone: it counts the
    // subshells whose LS orbital is occupied in this first configuration.
    if (first) {
        int n = 0;
        norb_dhf = 0;
        for (int i = 1; i <= norb_ls; ++i) {
            const lsqn_rec& r = cl.lsqnuw(i);
            auto add = [&](int kappa, int jj2) {
                jjqnum_rec& j = od.jjqnum(++n);
                j.n = r.n;
                j.l = r.l;
                j.kappa = kappa;
                j.jj2 = jj2;
                j.dif = r.dif;
                j.kind = r.kind;
                j.spin = r.spin;
                if (occ[i - 1] > 0) ++norb_dhf;
            };
            // A spin-0 orbital stays one subshell with 2j = 2l, and an s orbital gives kappa = -1.
            // Others split into nl- and nl+ in adjacent rows: p gives kappa = 1 with 2j = 1 and
            // kappa = -2 with 2j = 3. The pair must stay adjacent, because the distribution loop
            // addresses nl+ as p + 1.
            if (r.spin == 0) {
                add(r.l, 2 * r.l);
            } else if (r.l == 0) {
                add(-1, 1);
            } else {
                add(r.l, 2 * r.l - 1);
                add(-r.l - 1, 2 * r.l + 1);
            }
        }
        od.norb = n;
        first = false;
    }
    norb_jj = od.norb;
    const int np = norb_jj;
    // Base distribution: the nl- subshells as full as possible.
    {
        int p = 0;
        for (int i = 1; i <= norb_ls; ++i) {
            const lsqn_rec& r = cl.lsqnuw(i);
            const int q = occ[i - 1];
            // The condition has to select the same orbitals as the split in the table above,
            // otherwise the rows of dist and jjqnum drift apart. For p^3 the nl- subshell takes
            // min(3, 2) = 2 and nl+ the remaining 1.
            if (r.spin != 0 && r.l > 0) {
                const int a = std::min(q, 2 * r.l);
                dist(++p, 1) = static_cast<int16_t>(a);
                dist(++p, 1) = static_cast<int16_t>(q - a);
            } else {
                dist(++p, 1) = static_cast<int16_t>(q);
            }
        }
    }
    int count = 1;
    // Each split orbital multiplies the columns found so far by moving electrons from nl- to nl+.
    // p^3 starts as (2, 1) and adds (1, 2) and (0, 3), three in all; a p^1 and a d^1 together give
    // 2 x 2 = 4.
    for (int p = 1; p < np; ++p) {
        const jjqnum_rec& jm = od.jjqnum(p);
        if (!(jm.kappa >= 0 && jm.spin != 0 && jm.l > 0)) continue;
        // Column 1 remains the base distribution throughout, so a and b can be read from it for
        // any pair.
        const int a = dist(p, 1), b = dist(p + 1, 1);
        const int cplus = od.jjqnum(p + 1).jj2 + 1;
        if (b == cplus) continue;
        const int hi = std::min(cplus, a + b);
        // The number of columns is frozen here so that copies are taken from columns in which this
        // pair still has its base occupation, not from those being appended.
        const int nold = count;
        for (int t = b + 1; t <= hi; ++t)
            for (int d = 1; d <= nold; ++d) {
                ++count;
                for (int k = 1; k <= np; ++k) dist(k, count) = dist(k, d);
                dist(p, count) = static_cast<int16_t>(a + b - t);
                dist(p + 1, count) = static_cast<int16_t>(t);
            }
    }
    ncfg_jj = count;
    if (jj2tot >= 0) {
        int kept = 0;
        for (int d = 1; d <= count; ++d) {
            // jlo and jhi bound the 2J reachable by the subshells coupled so far. The bounds can
            // be wider than the real spectrum, so a distribution that passes may still have no
            // state of the wanted 2J.
            int jlo = 0, jhi = 0;
            for (int k = 1; k <= np; ++k) {
                const jjqnum_rec& j = od.jjqnum(k);
                const int q = dist(k, d);
                // Empty and full subshells couple to J = 0 and leave the bounds unchanged.
                if (q <= 0 || q >= j.jj2 + 1) continue;
                int smin, smax;
                if (j.spin == 0) {
                    smin = smax = 2 * j.kappa;
                } else if (q == 1 || q == j.jj2) {
                    smin = smax = j.jj2;
                } else {
                    // The largest M of q electrons follows from filling the highest m values. For
                    // j = 3/2 and q = 2 this gives 2 x (4 - 2) = 4, that is J = 2, with 0 as the
                    // lower bound; an odd q starts at 1.
                    smax = q * (j.jj2 + 1 - q);
                    smin = q % 2;
                }
                // The new lower bound is the smallest |jj - s| over both ranges, which the
                // triangle rule allows, and the upper bounds simply add. Coupling 2j = 1 with 2j =
                // 3 gives 2 to 4. Steps of 2 suffice because the parity inside each range is
                // fixed.
                int best = jhi + smax;
                for (int jj = jlo; jj <= jhi; jj += 2)
                    for (int s = smin; s <= smax; s += 2) best = std::min(best, std::abs(jj - s));
                jlo = best;
                jhi += smax;
            }
            if (jj2tot >= jlo && jj2tot <= jhi) {
                // kept cannot exceed d, so moving a column to the left does not overwrite one
                // still to be tested.
                ++kept;
                if (kept != d)
                    for (int k = 1; k <= np; ++k) dist(k, kept) = dist(k, d);
            }
        }
        ncfg_jj = kept;
    }
    if (idebug >= 1) {
        listing(" **** Begin of debug output for subroutine swcflsjj ****");
        listing(" Data in LS coupling");
        listing(" norb=" + fmt::I(norb_ls, 5));
        for (int i = 1; i <= norb_ls; ++i) {
            const lsqn_rec& r = cl.lsqnuw(i);
            listing(" Orbital #" + fmt::I(i, 5) + fmt::X(5) + "n, l, type, 2S, occupation=" +
                    fmt::I(r.n, 4) + fmt::I(r.l, 4) + fmt::I(r.kind, 4) + fmt::I(r.spin, 4) +
                    fmt::I(occ[i - 1], 4));
        }
        listing(" Data in jj coupling");
        listing(" norb=" + fmt::I(np, 5) + fmt::X(5) + "nbcfg=" + fmt::I(ncfg_jj, 5));
        for (int k = 1; k <= np; ++k) {
            const jjqnum_rec& j = od.jjqnum(k);
            listing(" Orbital #" + fmt::I(k, 5) + fmt::X(5) + "n, kappa, type, 2S=" + fmt::I(j.n, 4) +
                    fmt::I(j.kappa, 4) + fmt::I(j.kind, 4) + fmt::I(j.spin, 4));
        }
        for (int d = 1; d <= ncfg_jj; ++d) {
            listing(" Configuration #" + fmt::I(d, 5) + fmt::X(5) + "Orbital occupation numbers");
            std::string line = " ";
            for (int k = 1; k <= np; ++k) {
                line += fmt::I(dist(k, d), 3);
                if (k % 24 == 0 || k == np) {
                    listing(line);
                    line = " ";
                }
            }
        }
        listing(" **** End of debug output for subroutine swcflsjj ****");
    }
    (void)ld;
}

namespace {

// Distributions of LS configuration c before the 2J test (saturating) and its jj subshells.
long long distributions_of(const Mod_CfgList_t& cl, const FArray<int16_t, 2>& norcfr, int c,
                           int& nsub) {
    long long count = 1;
    nsub = 0;
    for (int p = 1; p <= cl.ls_conf(c).norb_occ; ++p) {
        const int i = cl.ls_cfgind(p, c);
        const int l = cl.lsqnuw(i).l;
        const int q = norcfr(i, c);
        // An orbital with l > 0 counts as two subshells whatever its spin, so a spin-0 one
        // reserves more than it uses.
        nsub += l == 0 ? 1 : 2;
        // Counts the choices for nl+ without generating them, and must agree with the loops in
        // SWCFLSJJ. p^3 gives min(3, 2) + 1 = 3. Above 2l + 2 electrons nl+ cannot hold them all:
        // p^5 gives 4 - 5 + 3 = 2, namely (2, 3) and (1, 4).
        if (l > 0) count *= q > 2 * l + 2 ? 4 * l - q + 3 : std::min(q, 2 * l) + 1;
        // Capping after each factor keeps the product from overflowing, and the capped value is
        // still large enough to trigger the size test in SWLSTOJJ once there are two or more
        // orbital rows.
        count = std::min(count, kMaxJjCells);
    }
    return count;
}

void jj_orbital_lines(int n) {
    for (int k = 1; k <= n; ++k) {
        const jjqnum_rec& j = Mod_deforbit.jjqnum(k);
        listing(" Orbital #" + fmt::I(k, 5) + " " + fmt::A(Mod_deforbit.laborb_jj(k), 8) + fmt::X(5) +
                "n, kappa, type, 2S=" + fmt::I(j.n, 4) + fmt::I(j.kappa, 4) + fmt::I(j.kind, 4) +
                fmt::I(j.spin, 4));
    }
}

// jj_cfgind turns a position into an orbital number, and norcon is indexed by that number. Origins
// are printed on request through icfg_ls.
void jj_configuration_lines(bool with_origin) {
    const Mod_CfgList_t& cl = Mod_CfgList;
    for (int k = 1; k <= Mod_ConfigParam.nconf; ++k) {
        const jj_conf_rec& r = cl.jj_conf(k);
        listing("");
        std::string head = " Configuration #" + fmt::I(k, 5) + fmt::X(5) + "Type=" + fmt::I(r.itype, 4) +
                           fmt::X(5) + "# of orbitals=" + fmt::I(r.norb_occ, 4);
        if (with_origin) head += " Coming from LS conf #" + fmt::I(r.icfg_ls, 5);
        listing(head);
        listing(" Orbitals and occupation numbers");
        std::string line;
        for (int p = 1; p <= r.norb_occ; ++p) {
            const int o = cl.jj_cfgind(p, k);
            line += fmt::A(Mod_deforbit.laborb_jj(o), 9) + fmt::I(cl.norcon(o, k), 3);
            if (p % 6 == 0 || p == r.norb_occ) {
                listing(line);
                line.clear();
            }
        }
    }
}

}  // namespace

// Expands the LS configurations into the jj lists, removes unused orbitals, moves always-full ones
// to the front and aligns the positions inside each jj type. It needs the types, type order and
// position lists left by CAN_CFGLS, and it releases those lists at the end. On return norb is the
// number of jj orbitals, while ncfg is unchanged and the number of jj configurations is in nconf.
void SWLSTOJJ(FArray<int16_t, 2>& norcfr, int ld, int& norb, int& ncfg) {
    int idebug = 0;
    NameGuard guard("swlstojj", idebug);
    Mod_CfgList_t& cl = Mod_CfgList;
    Mod_ConfigParam_t& cp = Mod_ConfigParam;
    Mod_deforbit_t& od = Mod_deforbit;
    run_options.lsj_wanted = true;
    const int norb_ls = norb;
    // Selects between two modes. If set, configurations of one LS type share the distributions of
    // the first and no single-excitation test is made. If clear, each configuration is expanded
    // separately and tested against those of the first LS configuration.
    const bool keep_single = cl.keep_single != 0;

    if (idebug >= 1) {
        listing("");
        listing("");
        listing(" **** Begin of debug output for subroutine swlstojj ****");
        listing("");
        listing(" **** Data in LS coupling");
        listing(" norb=" + fmt::I(norb_ls, 5) + fmt::X(5) + "nconf=" + fmt::I(ncfg, 5));
        for (int i = 1; i <= norb_ls; ++i) {
            const lsqn_rec& r = cl.lsqnuw(i);
            listing(" Orbital #" + fmt::I(i, 5) + " " + fmt::A(cl.laborb_lev(i), 8) + fmt::X(5) +
                    "n, l, type, 2S=" + fmt::I(r.n, 4) + fmt::I(r.l, 4) + fmt::I(r.kind, 4) +
                    fmt::I(r.spin, 4));
        }
        if (idebug >= 2)
            for (int c = 1; c <= ncfg; ++c) {
                listing("");
                listing(" Configuration #" + fmt::I(c, 5) + fmt::X(5) + "Type=" +
                        fmt::I(cl.ls_conf(c).itype, 4) + fmt::X(5) + "# of orbitals=" +
                        fmt::I(cl.ls_conf(c).norb_occ, 4));
                listing(" Orbitals and occupation numbers");
                std::string line;
                for (int p = 1; p <= cl.ls_conf(c).norb_occ; ++p) {
                    const int i = cl.ls_cfgind(p, c);
                    line += fmt::A(cl.laborb_lev(i), 9) + fmt::I(norcfr(i, c), 3);
                    if (p % 6 == 0 || p == cl.ls_conf(c).norb_occ) {
                        listing(line);
                        line.clear();
                    }
                }
            }
    }

    // A. Sizes, checked against the capacities before anything is written.
    int njj = 0;
    cp.dim_jjorb = 0;
    for (int i = 1; i <= norb_ls; ++i) {
        // dim_jjorb is a row reserve that counts two for any l > 0, whereas njj is the exact
        // number of rows SWCFLSJJ will create and is the one compared with maxorb.
        cp.dim_jjorb += cl.lsqnuw(i).l == 0 ? 1 : 2;
        njj += (cl.lsqnuw(i).l == 0 || cl.lsqnuw(i).spin == 0) ? 1 : 2;
    }
    if (njj > maxorb)
        WR_ERH(true, "maxorb", "Mod_deforbit", "Too many jj orbitals in the jj expansion");
    long long dim_jjcfg_ll = 0;
    long long maxdist_ll = 1;
    int dim_jjocc = 0;
    {
        long long count = 0;
        int nsub = 0;
        for (int c = 1; c <= ncfg; ++c) {
            // The count depends on l and occupations alone, so it is carried over within a run of
            // equal types.
            if (c == 1 || cl.ls_conf(c).itype != cl.ls_conf(c - 1).itype)
                count = distributions_of(cl, norcfr, c, nsub);
            dim_jjcfg_ll += count;
            dim_jjocc = std::max(dim_jjocc, nsub);
            maxdist_ll = std::max(maxdist_ll, count);
            // Leaving early keeps the running sum far from overflow; the same test after the loop
            // then stops the run.
            if (dim_jjcfg_ll * cp.dim_jjorb > kMaxJjCells) break;
        }
    }
    if (dim_jjcfg_ll * cp.dim_jjorb > kMaxJjCells)
        WR_ERH(true, "maxncf", "Mod_ConfigParam", "Too many jj configurations in the jj expansion");
    // The size test has bounded the sum, so the narrowing to int loses nothing.
    const int dim_jjcfg = static_cast<int>(dim_jjcfg_ll);
    const int maxdist = static_cast<int>(maxdist_ll);
    cp.nmax_cfg1 = 0;
    for (int i = 1; i <= norb_ls; ++i)
        if (norcfr(i, 1) > 0 && cl.lsqnuw(i).spin == 1) cp.nmax_cfg1 = std::max(cp.nmax_cfg1, cl.lsqnuw(i).n);
    cp.dim_jjcfg = dim_jjcfg;
    cp.dim_jjocc = dim_jjocc;
    if (idebug >= 3) {
        listing(" In swlstojj dimension reserved for all jj configurations is" + fmt::I(dim_jjcfg, 5));
        listing(" And maximum for a single jj configuration is" + fmt::I(maxdist, 5));
    }
    KRVZOQ_ALOC("jj_cfg", true, dim_jjcfg, dim_jjocc);
    KRVZOQ_ALOC("norcon", true, cp.dim_jjorb, dim_jjcfg);
    cl.norcon.fill(0);

    // The two buffers hold the distributions of the preceding and the current configuration and
    // are swapped at the end of each pass. maxdist counts distributions before the 2J test, which
    // is the room SWCFLSJJ needs.
    FArray<int16_t, 2> dist_prev(cp.dim_jjorb, maxdist), dist_cur(cp.dim_jjorb, maxdist);
    FArray<int, 2> map(2, std::max(norb_ls, 1));
    std::vector<int16_t> column(static_cast<std::size_t>(std::max(norb_ls, 1)));
    const int jj2tot = run_options.iener == kEnerEal ? -1 : level_state.jjtot;
    int nconf = 0;
    cp.ncls_ls = 0;
    cp.ncfg_front = 0;
    cp.ncfg_types = 0;
    bool first = true;
    int ndist_prev = 0;
    int norb_jj = 0;

    for (int c = 1; c <= ncfg; ++c) {
        // Real types start at 1, so prev = 0 never matches and forces a fresh expansion.
        const int prev = (c > 1 && keep_single) ? cl.ls_conf(c - 1).itype : 0;
        int ndist = 0;
        if (c > 1 && cl.ls_conf(c).itype == prev) {
            // If the first configuration of a type has no distribution with the wanted 2J, the
            // others have none either. ncfg_ls drops by one for each, and skipping the swap leaves
            // ndist_prev at 0 for the rest of the run.
            if (ndist_prev == 0) {
                --cp.ncfg_ls;
                continue;
            }
            ndist = ndist_prev;
            dist_cur.fill(0);
            for (int d = 1; d <= ndist; ++d)
                for (int p = 1; p <= cl.ls_conf(c).norb_occ; ++p) {
                    // Position p holds orbitals of the same l and occupation in both
                    // configurations, so the subshell occupations carry over from iold to inew. A
                    // 3p- occupation in the preceding configuration becomes 4p- if 4p stands at
                    // that position now.
                    const int iold = cl.ls_cfgind(p, c - 1), inew = cl.ls_cfgind(p, c);
                    for (int e = 1; e <= 2; ++e)
                        if (map(e, iold) > 0 && map(e, inew) > 0)
                            dist_cur(map(e, inew), d) = dist_prev(map(e, iold), d);
                }
            // Winds the type counter back so that the copies receive the same numbers as their
            // models. After types 4, 5, 6 the counter is 6; subtracting 3 makes the next ones 4,
            // 5, 6 again.
            cp.ncls_ls -= ndist;
        } else {
            for (int i = 1; i <= norb_ls; ++i) column[static_cast<std::size_t>(i - 1)] = norcfr(i, c);
            // SWCFLSJJ clears first, so the state before the call is saved to run the one-time
            // set-up below.
            const bool was_first = first;
            int norb_dhf = 0;
            SWCFLSJJ(column.data(), norb_ls, jj2tot, dist_cur, cp.dim_jjorb, norb_jj, ndist, norb_dhf,
                     first);
            if (was_first) {
                cp.ncfg_front = norb_dhf;
                for (int k = 1; k <= od.norb; ++k) SETJJ_LABORB(od.laborb_jj(k), od.jjqnum(k));
                for (int i = 1; i <= norb_ls; ++i) {
                    const lsqn_rec& r = cl.lsqnuw(i);
                    map(1, i) = map(2, i) = 0;
                    for (int k = 1; k <= od.norb; ++k) {
                        const jjqnum_rec& j = od.jjqnum(k);
                        if (j.n == r.n && j.l == r.l && j.dif == r.dif && j.kind == r.kind &&
                            j.spin == r.spin)
                            map(j.kappa < 1 ? 2 : 1, i) = k;
                    }
                }
            }
            // The distributions of the first LS configuration are stored first, so jj
            // configurations 1..ncfg_types form the reference set of the test below.
            if (c == 1) cp.ncfg_types = ndist;
            if (ndist == 0) --cp.ncfg_ls;
        }
        for (int d = 1; d <= ndist; ++d) {
            bool brillouin = false;
            if (!keep_single && c >= 2) {
                for (int r = 1; r <= cp.ncfg_types && !brillouin; ++r) {
                    int sum = 0, ndiff = 0, k1 = 0, k2 = 0;
                    for (int k = 1; k <= od.norb; ++k) {
                        const int diff = std::abs(dist_cur(k, d) - cl.norcon(k, r));
                        if (diff == 0) continue;
                        sum += diff;
                        ++ndiff;
                        (k1 == 0 ? k1 : k2) = k;
                    }
                    // Two orbitals that each differ by one electron, with equal kappa, mean a
                    // single excitation within one symmetry. Moving one electron from 2p- to 3p-
                    // gives sum = 2 and ndiff = 2 and is marked; moving a pair gives sum = 4 and
                    // is not. A marked configuration stays in the list.
                    brillouin = sum == 2 && ndiff == 2 && od.jjqnum(k1).kappa == od.jjqnum(k2).kappa;
                    if (brillouin && idebug >= 1) {
                        auto line = [&](int num, auto value) {
                            std::string s = fmt::I(num, 4);
                            int items = 0;
                            for (int k = 1; k <= od.norb; ++k) {
                                if (value(k) <= 0) continue;
                                s += fmt::X(2) + od.laborb_jj(k) + fmt::I(value(k), 1);
                                if (++items % 9 == 0) {
                                    unit6_line(s);
                                    s.clear();
                                }
                            }
                            if (!s.empty()) unit6_line(s);
                        };
                        unit6_line("");
                        line(r, [&](int k) { return static_cast<int>(cl.norcon(k, r)); });
                        line(nconf + 1, [&](int k) { return static_cast<int>(dist_cur(k, d)); });
                    }
                }
            }
            // This limit applies to the configurations that passed the 2J test, unlike the earlier
            // one on table size.
            if (nconf + 1 > maxncf)
                WR_ERH(true, "maxncf", "Mod_ConfigParam", "Too many jj configurations in the jj expansion");
            const int K = ++nconf;
            cl.avoid_cfg(K) = brillouin ? kLogTrue32 : kLogFalse32;
            jj_conf_rec& rec = cl.jj_conf(K);
            rec.itype = ++cp.ncls_ls;
            rec.icfg_ls = c;
            int nocc = 0;
            for (int k = 1; k <= od.norb; ++k) {
                const int q = dist_cur(k, d);
                cl.norcon(k, K) = static_cast<int16_t>(q);
                if (q > 0) {
                    cl.jj_cfgind(++nocc, K) = k;
                    // A subshell is full at 2j + 1 electrons. The flag is stored by position, so
                    // it must travel with jj_cfgind whenever positions are swapped.
                    cl.jj_cfgful(nocc, K) = q == od.jjqnum(k).jj2 + 1 ? kLogTrue8 : kLogFalse8;
                }
            }
            rec.norb_occ = nocc;
        }
        std::swap(dist_prev, dist_cur);
        ndist_prev = ndist;
    }
    cp.nconf = nconf;
    if (idebug >= 3) {
        listing(" **** Data in jj coupling");
        listing(" norb=" + fmt::I(od.norb, 5) + fmt::X(5) + "nconf=" + fmt::I(nconf, 5));
        jj_orbital_lines(od.norb);
        jj_configuration_lines(false);
    }

    // F. Orbitals that no configuration occupies are removed.
    {
        // Maps old orbital numbers to new ones. Removed orbitals keep 0, which is not looked up
        // because the position lists contain occupied orbitals alone.
        std::vector<int> newidx(static_cast<std::size_t>(od.norb) + 1, 0);
        int nkeep = 0, nfront_removed = 0;
        for (int k = 1; k <= od.norb; ++k) {
            int sum = 0;
            for (int K = 1; K <= nconf; ++K) sum += cl.norcon(k, K);
            if (sum < 1) {
                if (k <= cp.ncfg_front) ++nfront_removed;
                continue;
            }
            newidx[static_cast<std::size_t>(k)] = ++nkeep;
            // nkeep does not exceed k, so rows can be moved down in place. If no configuration
            // survived, all sums are 0 and od.norb ends as 0.
            if (nkeep != k) {
                od.jjqnum(nkeep) = od.jjqnum(k);
                od.laborb_jj(nkeep) = od.laborb_jj(k);
                for (int K = 1; K <= nconf; ++K) cl.norcon(nkeep, K) = cl.norcon(k, K);
            }
        }
        // The shift leaves old occupations in the rows past nkeep, and these are cleared.
        for (int k = nkeep + 1; k <= od.norb; ++k)
            for (int K = 1; K <= nconf; ++K) cl.norcon(k, K) = 0;
        for (int K = 1; K <= nconf; ++K)
            for (int p = 1; p <= cl.jj_conf(K).norb_occ; ++p)
                cl.jj_cfgind(p, K) = newidx[static_cast<std::size_t>(cl.jj_cfgind(p, K))];
        od.norb = nkeep;
        cp.ncfg_front -= nfront_removed;
    }

    // G. Orbitals full in every configuration move to the front.
    {
        int f = 0;
        for (int k = 1; k <= od.norb; ++k) {
            bool full = nconf > 0;
            for (int K = 1; K <= nconf && full; ++K) full = cl.norcon(k, K) == od.jjqnum(k).jj2 + 1;
            if (!full) continue;
            // f is the place for the next always-full orbital. If orbitals 1 and 3 are full and 2
            // is open, 3 is exchanged with 2.
            ++f;
            if (k == f) continue;
            std::swap(od.jjqnum(k), od.jjqnum(f));
            std::swap(od.laborb_jj(k), od.laborb_jj(f));
            for (int K = 1; K <= nconf; ++K) {
                std::swap(cl.norcon(k, K), cl.norcon(f, K));
                for (int p = 1; p <= cl.jj_conf(K).norb_occ; ++p) {
                    int& o = cl.jj_cfgind(p, K);
                    // The position lists store orbital numbers, so both numbers are renamed in one
                    // step; two separate passes would turn the first back again. Positions do not
                    // move here, which leaves jj_cfgful valid.
                    if (o == k)
                        o = f;
                    else if (o == f)
                        o = k;
                }
            }
        }
        // First orbital that is not full in every configuration; it is 1 if there is none in
        // front.
        cp.norbst = f + 1;
    }

    // H. Position p of every configuration of a type holds a subshell of the same kappa, kind and
    // occupation; orbitals common to two configurations stand at the same place.
    if (nconf > 1) {
        auto swap_pos = [&](int K, int p, int q) {
            std::swap(cl.jj_cfgind(p, K), cl.jj_cfgind(q, K));
            std::swap(cl.jj_cfgful(p, K), cl.jj_cfgful(q, K));
        };
        std::vector<std::vector<int>> members(static_cast<std::size_t>(cp.ncls_ls) + 1);
        for (int K = 1; K <= nconf; ++K) {
            const int t = cl.jj_conf(K).itype;
            if (t >= 1 && t <= cp.ncls_ls) members[static_cast<std::size_t>(t)].push_back(K);
        }
        for (int t = 1; t <= cp.ncls_ls; ++t) {
            const std::vector<int>& mem = members[static_cast<std::size_t>(t)];
            if (mem.empty()) {  // cannot arise from the expansion above
                unit6_line((fmt::ListLine() << 0 << t << nconf + 1 << nconf).str());
                stop_run(kExitFatal);
            }
            // The first member serves as the reference to which the others of the type are
            // aligned.
            const int f1 = mem.front();
            const int m = cl.jj_conf(f1).norb_occ;
            for (std::size_t im = 1; im < mem.size(); ++im) {
                const int K = mem[im];
                for (int p = 1; p <= m; ++p) {
                    const int o = cl.jj_cfgind(p, f1);
                    const jjqnum_rec& jo = od.jjqnum(o);
                    // Positions before p are settled, so the search starts at p. It accepts any
                    // orbital of matching kappa, kind and occupation, not necessarily the same
                    // one.
                    for (int q = p; q <= m; ++q) {
                        const int oq = cl.jj_cfgind(q, K);
                        if (od.jjqnum(oq).kappa == jo.kappa && od.jjqnum(oq).kind == jo.kind &&
                            cl.norcon(oq, K) == cl.norcon(o, f1)) {
                            if (q != p) swap_pos(K, p, q);
                            break;
                        }
                    }
                }
                // Now shared orbitals are brought to the place they have in the reference. With
                // 2p-, 3p- there and 4p-, 2p- here, one electron each, the first pass changes
                // nothing and this one gives 2p-, 4p-. Both swapped entries match in kappa, kind
                // and occupation, so the earlier alignment survives.
                for (int p = 1; p <= m; ++p) {
                    const int o = cl.jj_cfgind(p, f1);
                    for (int q = 1; q <= m; ++q) {
                        if (cl.jj_cfgind(q, K) == o && cl.norcon(o, K) == cl.norcon(o, f1)) {
                            if (q != p) swap_pos(K, p, q);
                            break;
                        }
                    }
                }
            }
        }
    }

    norb = od.norb;
    if (idebug >= 1) {
        listing(" **** Data in jj coupling");
        listing(" norb=" + fmt::I(od.norb, 5) + fmt::X(5) + "nconf=" + fmt::I(nconf, 5));
        jj_orbital_lines(od.norb);
        if (idebug >= 2) jj_configuration_lines(true);
        listing("");
        listing(" **** End of debug output for subroutine swlstojj ****");
    }
    // The loops above read ls_conf and ls_cfgind, so this release has to come last.
    KRVZOQ_ALOC("ls_cfg", false);
    (void)ld;
}

}  // namespace krv
