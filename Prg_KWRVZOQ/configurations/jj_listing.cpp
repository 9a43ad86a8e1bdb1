// P1MHDF: the jj configuration list of the level on the listing.
#include <span>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/run_options.h"

namespace krv {

namespace {

// Prints the jj configurations of the level as text blocks, separating orbitals whose occupation
// changes from those that keep one value throughout. P1MHDF compares the norcon columns with
// column 1, then fills one occ vector anew for each block, with -1 marking an orbital to leave
// out. LIST_CF_TEXT turns that vector into lines of limited width through SET_CF. The orbital
// table, the configuration list and nconf are read from module state, so they must be complete
// before the print-out starts.
constexpr int kTextLen = 60;
constexpr int kItemsPerLine = 8;  // for the page-room estimate
constexpr int kEnerKrv = 1;

// Starts a page when the lines of a block of m items would not fit on the current one.
void keep_block_on_page(int m) {
    // An upward estimate in whole lines: 7 items reserve one line, 8 items reserve two, and a
    // block without items still reserves one for its heading.
    const int need = m / kItemsPerLine + 1;
    if (listing_state.nline + need >= listing_state.nline0) WR_TITL(true);
}

}  // namespace

// Writes the items of occ (entries -1 left out): first line head + text, then 21 blanks + text;
// a block without items still gets its first line.
void LIST_CF_TEXT(const std::string& head, const std::vector<int>& occ) {
    // The length comes from the module and not from occ, so occ must hold at least norb entries.
    const int norb = Mod_deforbit.norb;
    const std::span<const std::string> labels(Mod_deforbit.laborb_jj.data(),
                                              static_cast<std::size_t>(norb));
    std::string text;
    int istart = 0;
    // istart carries the position from one SET_CF call to the next. This first call stands outside
    // the loop so that head is listed even when no orbital has an entry.
    SET_CF(labels, occ, norb, istart, text, kTextLen, 0);
    listing(head + text);
    while (istart < norb) {
        const int before = istart;
        SET_CF(labels, occ, norb, istart, text, kTextLen, 0);
        // Without progress in istart the loop would never end.
        if (istart == before) break;
        listing(fmt::X(21) + text);
    }
}

void P1MHDF() {
    NameGuard guard("p1mhdf");
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int norb = Mod_deforbit.norb;
    const int nconf = Mod_ConfigParam.nconf;
    // A nonzero entry marks an orbital with the same occupation in all configurations. With nconf
    // = 3 the mark is 2. With nconf = 1 it is 0, so a single configuration is printed in full
    // instead of being moved to the Core block.
    std::vector<int> common(static_cast<std::size_t>(norb), nconf - 1);
    for (int k = 1; k <= norb; ++k)
        for (int K = 2; K <= nconf; ++K)
            if (cl.norcon(k, K) != cl.norcon(k, 1)) common[static_cast<std::size_t>(k - 1)] = 0;

    listing(" List of generated jj configurations");
    listing(std::string(" Brillouin single excited jj configurations (if any) will be ") +
            (cl.keep_single != 0 ? "kept" : "excluded"));
    listing("");

    std::vector<int> occ(static_cast<std::size_t>(norb));
    bool flagged = false;
    for (int K = 1; K <= nconf; ++K) {
        // Bit 0 of avoid_cfg carries the Brillouin mark; other bits do not affect the listing.
        const bool avoid = (cl.avoid_cfg(K) & 1) != 0;
        flagged = flagged || avoid;
        int m = 0;
        for (int k = 1; k <= norb; ++k) {
            const int o = cl.norcon(k, K);
            const bool show = common[static_cast<std::size_t>(k - 1)] == 0 && o > 0;
            occ[static_cast<std::size_t>(k - 1)] = show ? o : -1;
            m += show ? 1 : 0;
        }
        keep_block_on_page(m);
        LIST_CF_TEXT(std::string(" Configuration ") + (avoid ? kBrillouinFlag : ' ') + fmt::I(K, 5) +
                        " ",
                    occ);
    }
    if (flagged) {
        listing("");
        listing(std::string(" Configurations flagged with ") + kBrillouinFlag +
                " are Brillouin single excitations");
        listing("    not included in SCF (weight set automatically to zero)");
    }
    if (nconf >= 2) {
        int m = 0;
        for (int k = 1; k <= norb; ++k) {
            const int o = cl.norcon(k, 1);
            const bool show = common[static_cast<std::size_t>(k - 1)] != 0 && o != 0;
            occ[static_cast<std::size_t>(k - 1)] = show ? o : -1;
            m += show ? 1 : 0;
        }
        if (m > 0) {
            keep_block_on_page(m);
            listing("");
            LIST_CF_TEXT(" Core" + fmt::X(16), occ);
        }
    }
    {
        int m = 0;
        for (int k = 1; k <= norb; ++k) {
            // For a single configuration common is 0 throughout, hence the separate nconf test.
            // The entry is 0 and not -1, so these orbitals are printed with occupation 0.
            const bool show = cl.norcon(k, 1) == 0 &&
                              (nconf < 2 || common[static_cast<std::size_t>(k - 1)] != 0);
            occ[static_cast<std::size_t>(k - 1)] = show ? 0 : -1;
            m += show ? 1 : 0;
        }
        if (m > 0) {
            keep_block_on_page(m);
            listing("");
            LIST_CF_TEXT(" Empty shells" + fmt::X(8), occ);
        }
    }
    if (run_options.iener == kEnerKrv) {
        listing("");
        listing(" The DHF part of this calculation include " + fmt::I(Mod_ConfigParam.ncfg_front, 3) +
                " orbital(s)");
        listing(fmt::X(38) + "and " + fmt::I(Mod_ConfigParam.ncfg_types, 3) + " configuration(s)");
    }
}

}  // namespace krv
