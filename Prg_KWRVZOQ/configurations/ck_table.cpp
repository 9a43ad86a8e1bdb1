// The c^k table and its look-up.
#include "Prg_KWRVZOQ/configurations/ck_table.h"

#include <cmath>
#include <cstdlib>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Computes the angular factor c^k from two 3j symbols and keeps a table of it for small j. SCKVAM
// fills Mod_CkTab in a fixed loop order that ck_row inverts, and RCKVAM folds its arguments into
// the stored range before the look-up. The table holds zeros until SCKVAM(2) has run, so an
// earlier look-up yields 0.
inline double phase(int e) { return (e & 1) ? -1.0 : 1.0; }  // (-1)^e, e of either sign

inline int ck_row(int ja2, int jc2, int mc2, int ma2) {
    // (jc2 * jc2 - 1) / 8 counts the positive mc2 values of the smaller jc2 (0, 1, 3, 6, 10 for
    // jc2 = 1 to 9), each a block of ja2 + 1 rows. For ja2 = 3, jc2 = 3, mc2 = 1, ma2 = -1 the row
    // is 2 + 4 * (1 + 1) + 2 + 1 = 13.
    return Mod_CkTab.ioff[static_cast<std::size_t>((ja2 - 1) / 2)] +
           (ja2 + 1) * ((jc2 * jc2 - 1) / 8 + (jc2 - mc2) / 2) + (ja2 - ma2) / 2 + 1;
}

}  // namespace

double ck_from_3j(int ja2, int ma, int jc2, int mc, int k, int s) {
    return phase((ma + s) / 2) * std::sqrt(static_cast<double>((ja2 + 1) * (jc2 + 1))) *
           CWIG3J(ja2, jc2, 2 * k, s, -s, 2) * CWIG3J(ja2, jc2, 2 * k, -ma, mc, 2);
}

double SCKVAM(int mode) {
    if (mode != 2) return 0.0;
    NameGuard guard("sckvam");
    // Clearing first leaves 0 in the columns outside |ja - jc| <= k <= ja + jc, which the k2 loop
    // skips.
    Mod_CkTab.ck = {};
    int row = 0;
    for (int ja2 = 1; ja2 <= kCkMaxJ2; ja2 += 2) {
        Mod_CkTab.ioff[static_cast<std::size_t>((ja2 - 1) / 2)] = row;
        for (int jc2 = 1; jc2 <= ja2; jc2 += 2)
            for (int mc2 = jc2; mc2 >= 1; mc2 -= 2)
                for (int m2 = -ja2; m2 <= ja2; m2 += 2) {
                    ++row;
                    auto& r = Mod_CkTab.ck[static_cast<std::size_t>(row)];
                    const double f = phase((1 - m2) / 2) * std::sqrt(static_cast<double>((ja2 + 1) * (jc2 + 1)));
                    for (int k2 = std::abs(ja2 - jc2); k2 <= ja2 + jc2; k2 += 2)
                        r[static_cast<std::size_t>(k2 / 2)] =
                            f * CWIG3J(ja2, jc2, k2, 1, -1, 2) * CWIG3J(ja2, jc2, k2, m2, mc2, 2);
                }
    }
    Mod_CkTab.built = true;
    return 0.0;
}

double RCKVAM(int ia, int ma, int ic, int mc, int k) {
    const jjqnum_rec& ra = Mod_deforbit.jjqnum(ia);
    const jjqnum_rec& rc = Mod_deforbit.jjqnum(ic);
    if (ra.kind != rc.kind) {
        NameGuard guard("rckvam");
        WR_ERI2(true, true, "ja", ia, "jc", ic, " do not have the same particle type");
        return 0.0;
    }
    int ja2 = ra.jj2;
    int jc2 = rc.jj2;
    if (ja2 <= kCkMaxJ2 && jc2 <= kCkMaxJ2 && ra.spin == 1) {
        if (k < 0 || k > kCkMaxK) return 0.0;
        double sign = 1.0;
        // Rows exist only for ja2 >= jc2. The swap comes before the sign test on mc because that
        // test concerns the orbital with the smaller j.
        if (ja2 < jc2) {
            std::swap(ja2, jc2);
            std::swap(ma, mc);
            sign = phase((ma - mc) / 2);
        }
        if (mc < 0) {
            ma = -ma;
            mc = -mc;
            sign *= phase((ja2 + jc2 + 2 - 2 * k) / 2);
        }
        // The row of 2m holds c^k(a -m, c m_c): its position counts (2j_a - 2m_a)/2 from 2m = -2j_a.
        return sign * Mod_CkTab.ck[static_cast<std::size_t>(ck_row(ja2, jc2, mc, ma))]
                                  [static_cast<std::size_t>(k)];
    }
    return ck_from_3j(ja2, ma, jc2, mc, k, ra.spin);
}

}  // namespace krv
