// J^2 matrix of a configuration type and its eigenvectors of the requested J.
#include "Prg_KWRVZOQ/configurations/jsquare.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_MathTRX/egvqrm.h"

namespace krv {

namespace {

// Finds the states of one J in a configuration type by diagonalising J^2 over its determinants.
// DJSQAM copies the determinants to rows, fills the upper triangle of hh with VJSQAM elements,
// using CHKDET for the phase and the differing orbitals, and lets EGVQRM replace hh by
// eigenvectors. Eigenvectors whose eigenvalue gives the requested 2J go to the scratch file, after
// the determinants they refer to. All determinants must have the same total projection, and
// Mod_ConfigParam.ndet must be set before the call.
constexpr int kCfgTextWidth = 50;
constexpr int kValuesPerLine = 5;

inline int jfac(int iorb) {  // 4 j(j+1) = 2j (2j + 2)
    const int jj2 = Mod_deforbit.jjqnum(iorb).jj2;
    return jj2 * (jj2 + 2);
}

// "J" of a doubled value: 2J/2 and two blanks when even, 2J and "/2" when odd.
std::string half_value(int j2, int w) {
    // Both forms are w + 2 characters wide, so columns stay aligned: 3 gives "3/2" and 4 gives "2"
    // with two blanks.
    return (j2 % 2 != 0) ? fmt::I(j2, w) + "/2" : fmt::I(j2 / 2, w) + "  ";
}

void print_column(const FArray<double, 2>& a, int col, int n, int w, int d) {
    std::string line;
    for (int r = 1; r <= n; ++r) {
        // The line is flushed before the next value is added, not after the fifth, so n = 5 or 10
        // leaves no blank line at the end.
        if (r > 1 && (r - 1) % kValuesPerLine == 0) {
            listing(line);
            line.clear();
        }
        line += " " + fmt::PD(a(r, col), w, d);
    }
    listing(line);
}

}  // namespace

// Works in doubled quantum numbers, so the sums are integers times 1/4 until the final division.
// On the diagonal, two particles in one j = 3/2 orbital with m = 3/2 and 1/2 give 15 + 15 from
// j(j+1), 6 from the product of projections and 3 - 15 = -12 from exchange. The total 24 / 4 = 6
// is J(J+1) for J = 2.
double VJSQAM(int n, int npart, FArray<int32_t, 1>& det, int ndim) {
    if (npart == 0) {
        long s = 0;
        for (int k = 1; k <= n; ++k) {
            // The absolute value is taken first because a code may be signed; the quotient is the
            // orbital and the remainder, less the shift, is 2m.
            const int ok = std::abs(det(k)) / kCodeSlots;
            const int mk = std::abs(det(k)) % kCodeSlots - kCodeM2Shift;
            const int jk = jfac(ok);
            s += jk;
            for (int l = 1; l < k; ++l) {
                const int ol = std::abs(det(l)) / kCodeSlots;
                const int ml = std::abs(det(l)) % kCodeSlots - kCodeM2Shift;
                s += 2L * mk * ml;
                // Exchange part of the ladder operators: it needs the same orbital and projections
                // one unit apart, and equals minus the squared ladder element.
                if (ol == ok && std::abs(ml - mk) == 2) s += static_cast<long>(ml) * mk - jk;
            }
        }
        return static_cast<double>(s) / 4.0;
    }
    // A single difference gives zero because jz products change no projection and a ladder product
    // has to change two.
    if (npart != 2) return 0.0;
    // The order matters: for n = 3, det(3) takes det(4) before det(4) is overwritten by det(5).
    // For n = 2 both assignments change nothing.
    det(3) = det(n + 1);
    det(4) = det(n + 2);
    int o[5], m[5], sg;
    for (int k = 1; k <= 4; ++k) UNPAAM(det(k), o[k], m[k], sg);
    const int j1 = jfac(o[1]);
    const int j2 = jfac(o[2]);
    double dd = 0.0, ee = 0.0;
    // Direct term: particle 1 goes to the first code of A and particle 2 to the second, each
    // moving one unit in m within its orbital. The signs of the two steps are not compared, so
    // both determinants must have the same total projection. For two j = 3/2 orbitals going from
    // (1/2, -1/2) to (-1/2, 1/2), both factors are 15 + 1 = 16, dd is 16 and the element is 4.
    if (o[1] == o[3] && std::abs(m[1] - m[3]) == 2 && o[2] == o[4] && std::abs(m[2] - m[4]) == 2)
        dd = std::sqrt(static_cast<double>(j1 - m[1] * m[3]) * static_cast<double>(j2 - m[2] * m[4]));
    // Exchange term, with the two codes of A swapped; it enters with a minus sign because of
    // antisymmetry.
    if (o[1] == o[4] && std::abs(m[1] - m[4]) == 2 && o[2] == o[3] && std::abs(m[2] - m[3]) == 2)
        ee = std::sqrt(static_cast<double>(j1 - m[1] * m[4]) * static_cast<double>(j2 - m[2] * m[3]));
    return (dd - ee) / 4.0;
}

void DJSQAM(const FArray<int32_t, 2>& jmde, int ndetmax, const FArray<int, 1>& indorb,
            const FArray<int, 1>& noc, int nopen, int nelc, int& nst, int ic, int& ndet_t) {
    int idebug = 0;
    NameGuard guard("djsqam", idebug);
    Mod_JEigen_t& je = Mod_JEigen;
    const int ndet = Mod_ConfigParam.ndet;
    check_dense_block("J**2 block of " + fmt::I(ndet, 0) + " determinants", ndet);
    KRVZOQ_ALOC("hh", true, ndet, ndet);
    // Both results are cleared before the early return, so a type without determinants reports no
    // states.
    nst = 0;
    ndet_t = 0;

    // The configuration text may need several lines: the first carries the number, the second the
    // determinant count, and later ones are only indented.
    if (nopen > 0) {
        std::vector<std::string> lab;
        std::vector<int> occ;
        for (int k = 1; k <= nopen; ++k) {
            lab.push_back(Mod_deforbit.laborb_jj(indorb(k)));
            occ.push_back(noc(k));
        }
        int istart = 0;
        int nline = 0;
        while (istart < nopen) {
            const int before = istart;
            std::string text;
            SET_CF(lab, occ, nopen, istart, text, kCfgTextWidth, 0);
            ++nline;
            if (nline == 1) {
                listing("");
                listing(" jj Configuration # " + fmt::I(ic, 5) + fmt::X(6) + text);
            } else if (nline == 2) {
                listing("");
                listing(" (" + fmt::I(ndet, 6) + " determinants)" + fmt::X(9) + text);
            } else {
                listing(fmt::X(30) + text);
            }
            if (istart == before) break;
        }
        // A text that fits on one line leaves the count unprinted so far, so it gets its own line
        // here.
        if (nline == 1) {
            listing("");
            listing(" (" + fmt::I(ndet, 6) + " determinants)");
        }
    }
    if (idebug > 0) listing(" Debug sub. djsqam ndet=" + fmt::I(ndet, 6));

    if (ndet <= 0) {
        listing(" WARNING no determinant with" + fmt::I(level_state.mjjtot, 4) +
                "/2 as projection of total angular momentum");
        // hh was allocated above and must be released on this path too, otherwise it would still
        // be held when the next type allocates it.
        KRVZOQ_ALOC("hh", false);
        return;
    }

    // The determinants in contiguous rows (jmde is stored by columns).
    const int ld = nelc + 2;
    std::vector<int32_t> dets(static_cast<std::size_t>(ndet) * ld);
    for (int i = 1; i <= ndet; ++i)
        for (int c = 1; c <= nelc; ++c) dets[static_cast<std::size_t>(i - 1) * ld + c - 1] = jmde(i, c);

    // Pairs differing in more than two orbitals are never written below, nor is the lower
    // triangle, so the zeros must be set first.
    je.hh.fill(0.0);
    // The two places beyond nelc receive the differing codes of A from CHKDET, which VJSQAM then
    // reads from iqdb.
    FArray<int32_t, 1> iqda(ld), iqdb(ld);
    for (int i = 1; i <= ndet; ++i) {
        const int32_t* rowi = &dets[static_cast<std::size_t>(i - 1) * ld];
        for (int c = 1; c <= nelc; ++c) iqda(c) = rowi[c - 1];
        if (idebug > 1) {
            std::string line = " Debug sub. djsqam    i=" + fmt::I(i, 5) + " mj=";
            for (int c = 1; c <= nelc; ++c) {
                if (c > 1 && (c - 1) % 16 == 0) {
                    listing(line);
                    line.clear();
                }
                line += fmt::I(iqda(c) % kCodeSlots - kCodeM2Shift, 5);
            }
            listing(line);
        }
        if (idebug > 0) {
            std::vector<std::string> lab;
            std::vector<int> m2;
            for (int c = 1; c <= nelc; ++c) {
                lab.push_back(Mod_deforbit.laborb_jj(iqda(c) / kCodeSlots));
                m2.push_back(iqda(c) % kCodeSlots - kCodeM2Shift);
            }
            int istart = 0;
            bool firstline = true;
            while (istart < nelc) {
                const int before = istart;
                std::string text;
                SET_CF(lab, m2, nelc, istart, text, kCfgTextWidth, 1);
                listing(firstline ? " Determinant" + fmt::I(i, 4) + fmt::X(2) + text : fmt::X(30) + text);
                firstline = false;
                if (istart == before) break;
            }
        }
        je.hh(i, i) = VJSQAM(nelc, 0, iqda, ld);
        for (int j = 1; j < i; ++j) {
            const int32_t* rowj = &dets[static_cast<std::size_t>(j - 1) * ld];
            // iqdb is copied again for each j because CHKDET rearranges it and VJSQAM overwrites
            // two of its places. iqda is loaded once per i and must keep its contents throughout
            // the j loop.
            for (int c = 1; c <= nelc; ++c) iqdb(c) = rowj[c - 1];
            double coef = 1.0;
            int ndiff = 0;
            CHKDET(iqda, iqdb, nelc, 2, ndiff, coef);
            // The row index j is below i, so this is the upper triangle, and coef supplies the
            // permutation phase that VJSQAM leaves out.
            if (ndiff <= 2) je.hh(j, i) = coef * VJSQAM(nelc, ndiff, iqdb, ld);
        }
    }

    if (idebug > 1) {
        listing("");
        listing(" Debug sub. djsqam for EGVQRM matrix is of order" + fmt::I(ndet, 6));
    }
    if (idebug > 2) {
        listing(" Matrix of J**2 before diagonalization");
        for (int c = 1; c <= ndet; ++c) print_column(je.hh, c, ndet, 20, 13);
    }
    double t0 = 0.0, t1 = 0.0;
    CPUSECON(t0);
    // Counted before the diagonalisation, which replaces the matrix in hh by the eigenvectors.
    long nonzero = 0;
    if (idebug > 0)
        for (int c = 1; c <= ndet; ++c)
            for (int r = 1; r <= c; ++r)
                if (je.hh(r, c) != 0.0) ++nonzero;
    int ierr = 0;
    EGVQRM(je.hh, je.eig, ndet, ierr, 0);
    if (ierr != 0) WR_ERI(true, true, "     j", ierr, " Error in egvqrm");
    CPUSECON(t1);
    if (idebug > 1) {
        const double t = t1 - t0;
        const double nd = static_cast<double>(ndet);
        listing((fmt::ListLine() << " djsqam: Sparcity of hh:" << 100.0 * static_cast<double>(nonzero) / (nd * nd)
                                 << "%, Tot. Diag:" << t << "s dim:" << ndet << " time/dim^3" << t / (nd * nd * nd))
                    .str());
    }

    std::vector<int> jval(static_cast<std::size_t>(ndet) + 1);
    const int iunit = io_units.iscr_ret;
    for (int i = 1; i <= ndet; ++i) {
        // An eigenvalue J(J+1) makes 4e + 1 the square of 2J + 1. For e = 6 the root is 5 and 2J =
        // 4; for e = 3.75 the root is 4 and 2J = 3. Rounding absorbs the numerical error of the
        // eigenvalue.
        const int j2 = static_cast<int>(std::lround(std::sqrt(4.0 * je.eig(i) + 1.0) - 1.0));
        jval[static_cast<std::size_t>(i)] = j2;
        if (idebug > 0)
            listing(" Eigenvalue" + fmt::I(i, 4) + " =" + fmt::PD(je.eig(i), 15, 7) + fmt::X(2) +
                    "Jtotal=" + half_value(j2, 4));
        if (idebug > 1) {
            listing(" Eigenvector:");
            std::string line;
            for (int r = 1; r <= ndet; ++r) {
                if (r > 1 && (r - 1) % kValuesPerLine == 0) {
                    listing(line);
                    line.clear();
                }
                line += fmt::PD(je.hh(r, i), 16, 7);
            }
            listing(line);
        }
        if (j2 != level_state.jjtot) continue;
        for (int r = 1; r <= ndet; ++r)
            if (std::abs(je.hh(r, i)) <= kEigvecZero) je.hh(r, i) = 0.0;
        // The determinant block is written on the first accepted eigenvector, so a type without a
        // state of the requested J adds nothing to the file and ndet_t stays 0.
        if (nst == 0) {
            fio::RecordWriter w(iunit);
            w.i4(ndet).write();
            for (int d = 1; d <= ndet; ++d) {
                for (int c = 1; c <= nelc; ++c) {
                    int o = 0, m2 = 0, sg = 0;
                    // The code is split into orbital and 2m for the file; its sign is dropped.
                    UNPAAM(dets[static_cast<std::size_t>(d - 1) * ld + c - 1], o, m2, sg);
                    w.i2(static_cast<int16_t>(o)).i2(static_cast<int16_t>(m2));
                }
                w.write();
            }
            ndet_t = ndet;
        }
        ++nst;
        fio::RecordWriter w(iunit);
        w.array(je.hh.ptr(1, i), static_cast<std::size_t>(ndet));
        w.write();
    }

    if (idebug > 1)
        listing((fmt::ListLine() << " found " << nst << "eigenvector with correct jjtot, out of" << ndet
                                 << " eigenvectors")
                    .str());
    if (Mod_TracErr.nerr != 0) WR_ERM(true, true, "Eigenstate not found");
    if (idebug > 0) {
        std::string line = " J's eigenvalues";
        // The heading takes 16 characters and each value 8, so seven values on the first line and
        // nine on the following ones both end at column 72.
        int inline_count = 0, limit = 7;
        for (int i = 1; i <= ndet; ++i) {
            if (inline_count == limit) {
                listing(line);
                line.clear();
                inline_count = 0;
                limit = 9;
            }
            line += half_value(jval[static_cast<std::size_t>(i)], 6);
            ++inline_count;
        }
        listing(line);
    }
    KRVZOQ_ALOC("hh", false);
}

}  // namespace krv
