// Canonical orbital order and configuration types of a level.
#include "Prg_KWRVZOQ/scf/sorrdf.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Prg_GenUtils/small_utils.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"

namespace krv {

namespace {

// Exchanges orbitals a and b in every per-orbital table of the level.
void exchange(int a, int b, FArray<int, 1>& ido, FArray<double, 1>& zhyd, FArray<int, 1>& perm) {
    // The grouping loop in SORRDF often asks for an orbital that already sits at its target
    // position, so equal indices leave the tables alone.
    if (a == b) return;
    wfpq_rec& wa = Mod_OrbStore.wfpq(a);
    wfpq_rec& wb = Mod_OrbStore.wfpq(b);
    SWAP_R8(wa.occup, wb.occup);
    SWAP_R8(wa.en, wb.en);
    SWAP_R8(wa.gam, wb.gam);
    SWAP_I4(wa.np, wb.np);
    std::swap(Mod_deforbit.jjqnum(a), Mod_deforbit.jjqnum(b));
    std::swap(Mod_deforbit.laborb_jj(a), Mod_deforbit.laborb_jj(b));
    scf_control_t& c = scf_control;
    std::swap(c.scf_opt(a), c.scf_opt(b));
    SWAP_I4(ido(a), ido(b));
    SWAP_R8(zhyd(a), zhyd(b));
    Mod_ScfState_t& s = Mod_ScfState;
    for (int r = 1; r <= 3; ++r) SWAP_R8(s.conv_orb(r, a), s.conv_orb(r, b));
    SWAP_I4(s.iorb_flag(a), s.iorb_flag(b));
    SWAP_I4(c.ifrozen(a), c.ifrozen(b));
    SWAP_I4(c.lecrun(a), c.lecrun(b));
    SWAP_I4(c.l_opt5(a), c.l_opt5(b));
    SWAP_I4(spl_options.iasolv(a), spl_options.iasolv(b));
    for (int k = 1; k <= Mod_ConfigParam.nconf; ++k)
        SWAP_I2(Mod_CfgList.norcon(a, k), Mod_CfgList.norcon(b, k));
    const int norb = Mod_deforbit.norb;
    // Rows are exchanged over all columns first, then columns over all rows. Together they move
    // the diagonal too: lagcode(a, a) ends with the old lagcode(b, b), and lagcode(a, b) with the
    // old lagcode(b, a).
    for (int j = 1; j <= norb; ++j) SWAP_I4(s.lagcode(a, j), s.lagcode(b, j));
    for (int i = 1; i <= norb; ++i) SWAP_I4(s.lagcode(i, a), s.lagcode(i, b));
    SWAP_I4(perm(a), perm(b));
}

// Compares each pair of labels once and reports the first match, entering the trace name just for
// that case.
void refuse_duplicate_labels() {
    const int norb = Mod_deforbit.norb;
    for (int a = 1; a <= norb; ++a)
        for (int b = a + 1; b <= norb; ++b)
            if (Mod_deforbit.laborb_jj(a) == Mod_deforbit.laborb_jj(b)) {
                NameGuard guard("sorrdf");
                WR_ERL(true, true, "label", Mod_deforbit.laborb_jj(a),
                       " Two orbitals of the level have this label");
                return;
            }
}

// Numbers the classes of configurations with equal occupations in every orbital, in order of first
// appearance; 0 marks one not yet classed. Occupations (2,1), (1,2), (2,1) give types 1, 2, 1 and
// nb_cfgtyp = 2.
void configuration_types() {
    Mod_OrbSort_t& o = Mod_OrbSort;
    const int nconf = Mod_ConfigParam.nconf;
    const int norb = Mod_deforbit.norb;
    o.icnb_typ.allocate(std::max(nconf, 1));
    o.icnb_typ.fill(0);
    o.nb_cfgtyp = 0;
    for (int c = 1; c <= nconf; ++c) {
        if (o.icnb_typ(c) != 0) continue;
        o.icnb_typ(c) = ++o.nb_cfgtyp;
        for (int d = c + 1; d <= nconf; ++d) {
            if (o.icnb_typ(d) != 0) continue;
            bool same = true;
            for (int i = 1; i <= norb && same; ++i)
                same = Mod_CfgList.norcon(i, c) == Mod_CfgList.norcon(i, d);
            if (same) o.icnb_typ(d) = o.nb_cfgtyp;
        }
    }
}

}  // namespace

void SORRDF(FArray<int, 1>& ido, FArray<double, 1>& zhyd) {
    // A repeated call must stop here: it would start perm from the identity again and lose the
    // link from iorb_newpos to the positions before the first ordering.
    if (level_state.lorb_sorted) return;
    refuse_duplicate_labels();
    const int norb = Mod_deforbit.norb;
    const FArray<jjqnum_rec, 1>& q = Mod_deforbit.jjqnum;
    Mod_OrbSort_t& o = Mod_OrbSort;
    FArray<int, 1> perm(std::max(norb, 1));  // perm(position) = position before the ordering
    for (int i = 1; i <= norb; ++i) perm(i) = i;

    int lmax = 0;
    for (int i = 1; i <= norb; ++i) lmax = std::max(lmax, q(i).l);
    o.nkappa = 0;
    int fill = 0;
    for (int j = 1; j <= 2 * lmax + 1; ++j) {
        // Odd j gives -(j+1)/2 and even j gives j/2, so j = 1, 2, 3, 4 yields -1, 1, -2, 2. The
        // bound 2*lmax+1 reaches kappa = -(lmax+1), the last one possible for lmax.
        const int kappa = j % 2 == 0 ? j / 2 : -(j + 1) / 2;
        int count = 0;
        for (int i = 1; i <= norb; ++i)
            if (q(i).kappa == kappa) {
                ++count;
                // fill cannot pass i, and an orbital pushed out to position i was already scanned
                // and has another kappa, so none of the group is missed. q is a reference and sees
                // the exchanges at once.
                exchange(i, ++fill, ido, zhyd, perm);
            }
        if (count == 0) continue;
        ++o.nkappa;
        o.kappa_list(o.nkappa) = kappa;
        o.kappa_count(o.nkappa) = count;
        const int s = fill - count;
        // The group holds positions s+1 to fill. Equal n is exchanged as well, so ties need not
        // keep their incoming order.
        for (int a = s + 1; a < fill; ++a)
            for (int b = a + 1; b <= fill; ++b)
                if (q(a).n >= q(b).n) exchange(a, b, ido, zhyd, perm);
    }
    // Inverts perm into old position to new position: perm = (3, 1, 2) gives iorb_newpos(3) = 1,
    // iorb_newpos(1) = 2 and iorb_newpos(2) = 3.
    for (int m = 1; m <= norb; ++m) o.iorb_newpos(perm(m)) = m;
    level_state.lorb_sorted = true;
    configuration_types();
}

}  // namespace krv
