// Configuration state functions of the level: J^2 eigenvectors per configuration type,
// transferred to every configuration of the type, stored as determinant expansions.
#include "Prg_KWRVZOQ/configurations/eigenstates.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Prg_GenUtils/farray.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/ck_table.h"
#include "Prg_KWRVZOQ/configurations/determinant_table.h"
#include "Prg_KWRVZOQ/configurations/determinants.h"
#include "Prg_KWRVZOQ/configurations/jsquare.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Builds the J^2 eigenstates of one level in two passes over the configurations. The first pass
// treats one configuration per type with TABSAM and DJSQAM, and the counts it obtains apply to the
// whole type. From these counts the configuration list is expanded to one entry per state and the
// expansion arrays are sized and indexed. The second pass reads the vectors back from the scratch
// unit in the same type order and copies them to the other configurations with their orbitals
// substituted. The stored expansions are then left in Mod_JEigen for the registered energy
// builder, if there is one.
EnergyExpressionBuilder g_builder = nullptr;

constexpr int kMjvInitial = maxmj;  // first size of eigjj_mjv; grown to a type's distributions
constexpr int kPairsPerLine = 6;
constexpr int kCoefsPerLine = 5;
constexpr int kExpCoefsPerLine = 4;

std::string half_value(int j2, int w) {
    // Odd values print as a fraction and even ones as an integer with two blanks in place of "/2",
    // so both have the same width: 3 gives "3/2", 4 gives "2". The test against 0 also holds for
    // negative odd values, whose remainder is -1.
    return (j2 % 2 != 0) ? fmt::I(j2, w) + "/2" : fmt::I(j2 / 2, w) + "  ";
}

// Open subshells of configuration ic in jj_cfgind order.
struct OpenShells {
    FArray<int, 1> indorb{maxorb}, noc{maxorb}, nposc{maxorb};
    // Only entries 1..nopen of the arrays above are meaningful. nelc counts electrons of open
    // subshells only, while nfull counts closed subshells, not their electrons.
    int nopen = 0, nelc = 0, nfull = 0;
    // This is the sum of the nposc values, not their product, because eigjj_mjv holds one 2M per
    // single-subshell distribution.
    long ndist = 0;
};

void collect_open(int ic, OpenShells& os) {
    const Mod_CfgList_t& cl = Mod_CfgList;
    // The same object is reused for type after type, so the totals must restart. The arrays are
    // not cleared and may hold old values beyond nopen.
    os.nopen = os.nelc = os.nfull = 0;
    os.ndist = 0;
    for (int p = 1; p <= cl.jj_conf(ic).norb_occ; ++p) {
        const int o = cl.jj_cfgind(p, ic);
        if (cl.jj_cfgful(p, ic) != 0) {
            ++os.nfull;
            continue;
        }
        ++os.nopen;
        const int q = cl.norcon(o, ic);
        os.indorb(os.nopen) = o;
        os.noc(os.nopen) = q;
        // A subshell with jj2 = 3 and q = 2 has C(4,2) = 6 distributions. Together with a subshell
        // of jj2 = 1 and q = 1, which has 2, ndist becomes 8.
        os.nposc(os.nopen) = IFACTO(Mod_deforbit.jjqnum(o).jj2 + 1, q);
        os.nelc += q;
        os.ndist += os.nposc(os.nopen);
    }
}

// Prints nd determinants starting after offset d0, each with its coefficient from those starting
// after offset c0. It reads only stored data, so the expansion must be complete before the call.
void print_expansion(int d0, int nd, int c0) {
    const Mod_JEigen_t& je = Mod_JEigen;
    for (int k = 1; k <= nd; ++k) {
        const int d = d0 + k;
        FArray<spin_orb_pair, 1> work(je.iordet(d + 1) - je.iordet(d) + 1);
        FArray<std::string, 1> lab = label_table(je.iordet(d + 1) - je.iordet(d) + 1, kOrbLabelWidth);
        int nw = 0;
        for (int e = je.iordet(d) + 1; e <= je.iordet(d + 1); ++e) {
            if (je.defdet(e).iorb <= 0) continue;
            work(++nw) = je.defdet(e);
            lab(nw) = Mod_deforbit.laborb_jj(je.defdet(e).iorb);
        }
        int pos = 0;
        bool first = true;
        // The body runs at least once, so a determinant made of markers alone still shows its
        // coefficient. In that case pos does not move and the test below ends the loop, as it does
        // for an item that is too wide.
        do {
            const int before = pos;
            std::string text;
            SET_DET(lab, work, nw, pos, text, kDetTextWidth);
            listing(first ? fmt::X(10) + fmt::D(je.cdet(c0 + k), 17, 8) + " * " + text
                          : fmt::X(30) + text);
            WR_TITL(false);
            first = false;
            if (pos == before) break;
        } while (pos < nw);
    }
}

}  // namespace

// Registers the function that EIGSAM calls once the eigenstates are stored. A null pointer, also
// the initial state, means that no builder runs and EIGSAM closes the scratch units itself.
void set_energy_expression_builder(EnergyExpressionBuilder fn) { g_builder = fn; }
EnergyExpressionBuilder energy_expression_builder() { return g_builder; }

// Expects the level's jjtot, mjjtot and npart_lev in level_state and typed configurations in
// Mod_CfgList. On normal completion nconf and the list count states instead of configurations, so
// calling it again on the same list would start from the expanded one. ilev selects the entry
// where this level's array sizes are recorded.
void EIGSAM(int ndetmax, int H, int ilev) {
    double tstart = 0.0;
    CPUSECON(tstart);
    int idebug = 0;
    NameGuard guard("eigsam", idebug);
    Mod_CfgList_t& cl = Mod_CfgList;
    Mod_JEigen_t& je = Mod_JEigen;
    Mod_ConfigParam_t& cp = Mod_ConfigParam;
    const int jjtot = level_state.jjtot;
    const int mjjtot = level_state.mjjtot;
    const int npart = level_state.npart_lev;
    // The old count is kept because the tables below stay in the old numbering even after the list
    // has been expanded.
    const int nconf_old = cp.nconf;
    const int norb = Mod_deforbit.norb;
    const int iret = io_units.iscr_ret;

    fio::open(iret, "", fio::Status::Scratch, fio::Form::Unformatted);
    // These tables are indexed from 1 and slot 0 stays 0. A configuration that yields no state
    // also keeps 0, which is how the later loops recognise and skip it.
    std::vector<int> icnbjj(static_cast<std::size_t>(nconf_old) + 1, 0);   // CSFs
    std::vector<int> icnbdet(static_cast<std::size_t>(nconf_old) + 1, 0);  // determinants
    std::vector<int> icnborb(static_cast<std::size_t>(nconf_old) + 1, 0);  // entries per determinant
    KRVZOQ_ALOC("detab", true, npart + 2);
    int nsize_mjv = kMjvInitial;
    KRVZOQ_ALOC("eigjj_mjv", true, nsize_mjv);
    KRVZOQ_ALOC("eigjj_mjx", true, maxmj);
    fio::rewind(iret);

    WR_TITL(true);
    listing("");
    listing(" Build eigenstates for J=" + half_value(jjtot, 3) + fmt::X(3) + "and Jz=" +
            half_value(mjjtot, 3));

    // First pass: the eigenvectors of every type, on its first configuration.
    const int ntypes = cp.ncls_ls;
    std::vector<int> icnb_typ(static_cast<std::size_t>(ntypes) + 1, 0);
    OpenShells os;
    for (int t = 1; t <= ntypes; ++t) {
        // The values are computed at the type's first configuration and then reused for all its
        // other members, so they must be declared outside the loop over ic.
        int ns = 0, nd = 0, ne = 0;
        bool first = true;
        for (int ic = 1; ic <= nconf_old; ++ic) {
            if (cl.jj_conf(ic).itype != t) continue;
            if (first) {
                first = false;
                collect_open(ic, os);
                if (os.nopen > 0) {
                    // The array only grows. It is released before the new size is set, and its old
                    // contents are not needed, since TABSAM writes the 2M values anew for each
                    // type.
                    if (os.ndist > nsize_mjv) {
                        KRVZOQ_ALOC("eigjj_mjv", false);
                        nsize_mjv = static_cast<int>(os.ndist);
                        KRVZOQ_ALOC("eigjj_mjv", true, nsize_mjv);
                    }
                    // A determinant occupies one row of jmde with one column per open-shell
                    // electron, so more than H electrons cannot be stored.
                    if (os.nelc > H) {
                        WR_ERI(true, true, "  nelc", os.nelc, "Too many electrons");
                        return;
                    }
                    TABSAM(je.jmde, nsize_mjv, ndetmax, H, os.indorb, os.noc, os.nposc, os.nopen, maxmj);
                    // TABSAM resets the error count itself, so a nonzero value here comes from
                    // this call and not from an earlier one.
                    if (Mod_TracErr.nerr != 0) {
                        KRVZOQ_ALOC("detab", false);
                        return;
                    }
                    DJSQAM(je.jmde, ndetmax, os.indorb, os.noc, os.nopen, os.nelc, ns, ic, nd);
                    // A stored determinant has one entry per open-shell electron and a single
                    // marker per closed subshell: three electrons outside two closed subshells
                    // make 5 entries.
                    ne = os.nelc + os.nfull;
                } else if (jjtot == 0) {
                    // Closed subshells alone couple only to J = 0 and form a single determinant of
                    // markers. For another jjtot the counts stay 0 and the configuration drops out
                    // of the list.
                    ns = 1;
                    nd = 1;
                    ne = cl.jj_conf(ic).norb_occ;
                }
                icnb_typ[static_cast<std::size_t>(t)] = ns;
            }
            cl.jj_conf(ic).istate = 1;
            icnbjj[static_cast<std::size_t>(ic)] = ns;
            icnbdet[static_cast<std::size_t>(ic)] = nd;
            icnborb[static_cast<std::size_t>(ic)] = ne;
        }
    }

    const int jj_nbconf = std::accumulate(icnbjj.begin(), icnbjj.end(), 0);
    if (jj_nbconf <= 0)
        WR_ERI(true, true, "jj_nbconf", jj_nbconf, "No configuration with requested total angular momentum");

    // One list entry per CSF.
    const bool rebuild = std::any_of(icnbjj.begin() + 1, icnbjj.end(), [](int v) { return v != 1; });
    // The list can stay as it is only if every configuration gives exactly one state. A count of 0
    // also forces the rebuild, because that entry must disappear. Slot 0 is left out of the test,
    // as its 0 would always trigger it.
    if (rebuild) {
        // The old lists are set aside first, since jj_cfg is released and allocated again with the
        // new length below, while the expansion still reads the old entries.
        const FArray<jj_conf_rec, 1> jj_confw = cl.jj_conf;
        const FArray<int32_t, 2> jj_cfgindw = cl.jj_cfgind;
        const FArray<int8_t, 2> jj_cfgfulw = cl.jj_cfgful;
        const int nrow = norb;  // occupations of the level's orbitals
        KRVZOQ_ALOC("norcon_2wk", true, nrow, nconf_old);
        for (int ic = 1; ic <= nconf_old; ++ic) {
            for (int o = 1; o <= nrow; ++o) cl.norcon_2wk(o, ic) = cl.norcon(o, ic);
            cl.avoidwk_cfg(ic) = cl.avoid_cfg(ic);
        }
        const int docc = static_cast<int>(jj_cfgindw.extent(1));
        KRVZOQ_ALOC("jj_cfg", false);
        KRVZOQ_ALOC("norcon", false);
        KRVZOQ_ALOC("norcon", true, nrow, jj_nbconf);
        KRVZOQ_ALOC("jj_cfg", true, jj_nbconf, docc);
        // With counts 2, 0, 1 the new entries 1 and 2 come from old configuration 1 and entry 3
        // from old configuration 3, with istate 1, 2, 1.
        int k = 0;
        for (int ic = 1; ic <= nconf_old; ++ic)
            for (int r = 1; r <= icnbjj[static_cast<std::size_t>(ic)]; ++r) {
                ++k;
                cl.jj_conf(k) = jj_confw(ic);
                // This has to follow the record copy, which brings along the old istate.
                cl.jj_conf(k).istate = r;
                for (int p = 1; p <= docc; ++p) {
                    cl.jj_cfgind(p, k) = jj_cfgindw(p, ic);
                    cl.jj_cfgful(p, k) = jj_cfgfulw(p, ic);
                }
                for (int o = 1; o <= nrow; ++o) cl.norcon(o, k) = cl.norcon_2wk(o, ic);
                // The value is read from the work copy because k can run ahead of ic: with two
                // states for configuration 1, entry 2 is overwritten before old configuration 2 is
                // reached.
                cl.avoid_cfg(k) = cl.avoidwk_cfg(ic);
            }
        KRVZOQ_ALOC("norcon_2wk", false);
        cp.dim_jjcfg = jj_nbconf;
    }

    KRVZOQ_ALOC("eigjj_mjx", false);
    KRVZOQ_ALOC("eigjj_mjv", false);
    KRVZOQ_ALOC("lablev", true, jj_nbconf);

    // Sizes and index of the expansions.
    cp.dim_iordet = 1;
    // iordet starts at 1 since it stores the offset before each determinant plus one closing
    // entry, from which the end of the last determinant is read.
    cp.dim_defdet = cp.dim_idetcf = cp.dim_cdet = 0;
    for (int ic = 1; ic <= nconf_old; ++ic) {
        const int ns = icnbjj[static_cast<std::size_t>(ic)];
        if (ns <= 0) continue;
        const int nd = icnbdet[static_cast<std::size_t>(ic)];
        // The states of a configuration share its determinants, so only idetcf and cdet grow with
        // ns. For nd = 3, ns = 2 and 4 entries per determinant, iordet grows by 3, defdet by 12,
        // idetcf by 2 and cdet by 6.
        cp.dim_iordet += nd;
        cp.dim_defdet += nd * icnborb[static_cast<std::size_t>(ic)];
        cp.dim_idetcf += ns;
        cp.dim_cdet += nd * ns;
    }
    allocate_checked(je.cdet, "cdet", cp.dim_cdet);
    allocate_checked(je.idetcf, "idetcf", 3, cp.dim_idetcf);
    allocate_checked(je.iordet, "iordet", cp.dim_iordet);
    allocate_checked(je.defdet, "defdet", cp.dim_defdet);
    cp.idim_iordet(ilev) = cp.dim_iordet;
    cp.idim_idetcf(ilev) = cp.dim_idetcf;
    cp.idim_defdet(ilev) = cp.dim_defdet;
    cp.idim_cdet(ilev) = cp.dim_cdet;

    std::vector<int> first_csf(static_cast<std::size_t>(nconf_old) + 1, 0);  // old -> new list
    je.iordet(1) = 0;
    cp.ncfjjdif = 0;
    {
        int ndone = 0, ncsf = 0, ncoef = 0;
        for (int ic = 1; ic <= nconf_old; ++ic) {
            const int ns = icnbjj[static_cast<std::size_t>(ic)];
            if (ns <= 0) continue;
            ++cp.ncfjjdif;
            const int nd = icnbdet[static_cast<std::size_t>(ic)];
            for (int d = ndone + 1; d <= ndone + nd; ++d)
                je.iordet(d + 1) = je.iordet(d) + icnborb[static_cast<std::size_t>(ic)];
            // Old configurations map to their first state in the new list. Those without a state
            // keep 0, which is no valid index, so the count must be tested before this table is
            // used.
            first_csf[static_cast<std::size_t>(ic)] = ncsf + 1;
            for (int r = 1; r <= ns; ++r) {
                ++ncsf;
                // All states of the configuration get the same determinant offset, and PRT_CFGDET
                // relies on this to detect a shared expansion. The coefficient offset moves on by
                // nd for each state.
                je.idetcf(1, ncsf) = ndone;
                je.idetcf(2, ncsf) = nd;
                je.idetcf(3, ncsf) = ncoef;
                ncoef += nd;
            }
            ndone += nd;
        }
        cp.ndet = ndone;
    }
    if (idebug > 0) listing(" Eigenstates for 2jt=" + fmt::I(jjtot, 3));

    allocate_checked(je.ndet_cfjjdif, "ndet_cfjjdif", cp.ncfjjdif);
    allocate_checked(je.icmi_cfjjdif, "icmi_cfjjdif", cp.ncfjjdif);
    allocate_checked(je.icma_cfjjdif, "icma_cfjjdif", cp.ncfjjdif);
    {
        int j = 0;
        for (int ic = 1; ic <= nconf_old; ++ic) {
            const int ns = icnbjj[static_cast<std::size_t>(ic)];
            if (ns <= 0) continue;
            ++j;
            je.ndet_cfjjdif(j) = icnbdet[static_cast<std::size_t>(ic)];
            // The states of one configuration are contiguous in the new list, so a first and a
            // last index describe them: first 4 with ns = 3 gives 4 to 6.
            je.icmi_cfjjdif(j) = first_csf[static_cast<std::size_t>(ic)];
            je.icma_cfjjdif(j) = first_csf[static_cast<std::size_t>(ic)] + ns - 1;
        }
    }

    // Second pass: read the eigenvectors back and substitute the orbitals of each configuration.
    FArray<int, 1> iwk_tab(norb > 0 ? norb : 1);
    // The unit is read sequentially from its start, so the loop below must visit the types in the
    // order of the first pass.
    fio::rewind(iret);
    if (idebug > 0) listing(" Eigenstates for 2jt=" + fmt::I(jjtot, 3));
    for (int t = 1; t <= ntypes; ++t) {
        const int ns = icnb_typ[static_cast<std::size_t>(t)];
        if (ns <= 0) continue;
        int f = 0;  // first configuration of the type (old numbering)
        for (int ic = 1; ic <= nconf_old; ++ic) {
            // This test has to come before the lookup, since first_csf is 0 here and jj_conf has
            // no such entry.
            if (icnbjj[static_cast<std::size_t>(ic)] <= 0) continue;
            const int kc = first_csf[static_cast<std::size_t>(ic)];  // its first CSF
            if (cl.jj_conf(kc).itype != t) continue;
            const int nd = je.idetcf(2, kc);
            const int nocc = cl.jj_conf(kc).norb_occ;
            if (f == 0) {
                f = ic;
                // The table maps an orbital of the type's first configuration to its position in
                // that configuration. It is cleared for each type so that no position of the
                // previous type survives.
                iwk_tab.fill(0);
                for (int p = 1; p <= nocc; ++p) iwk_tab(cl.jj_cfgind(p, kc)) = p;
                collect_open(kc, os);
                // Types without open subshells went through neither TABSAM nor DJSQAM, so there is
                // no record to read for them and reading one would consume the next type's data.
                if (os.nopen > 0) {
                    fio::RecordReader rd(iret);
                    rd.read();
                    const int ndr = rd.i4();
                    if (idebug > 0)
                        listing(" Debug sub. eigsam itape,ndet,jt=" + fmt::I(iret, 5) + fmt::I(ndr, 5));
                    // After the count record come nd records with determinants and then ns records
                    // with coefficients. Both loops must run to their end, or the next type would
                    // start at the wrong record.
                    for (int d = 1; d <= nd; ++d) {
                        rd.read();
                        std::vector<spin_orb_pair> rec(static_cast<std::size_t>(os.nelc));
                        rd.array(rec.data(), rec.size());
                        if (idebug > 0) {
                            listing(" Debug sub. eigsam itape=" + fmt::I(iret, 6) + "  eigjj_mjv");
                            std::string line;
                            for (std::size_t e = 0; e < rec.size(); ++e) {
                                if (e > 0 && e % kPairsPerLine == 0) {
                                    listing(line);
                                    line.clear();
                                }
                                line += fmt::I(rec[e].iorb, 6) + fmt::I(rec[e].m2, 6);
                            }
                            listing(line);
                        }
                        int e = je.iordet(je.idetcf(1, kc) + d);
                        std::size_t next = 0;
                        // The record holds only open-shell electrons, in subshell order, and the
                        // markers are merged in here. For closed orbital 1, open orbital 2 with q
                        // = 2 and closed orbital 3, the entries become (-1,0), rec[0], rec[1],
                        // (-3,0), which matches the 4 entries reserved.
                        for (int p = 1; p <= nocc; ++p) {
                            const int o = cl.jj_cfgind(p, kc);
                            if (cl.jj_cfgful(p, kc) != 0) {
                                je.defdet(++e) = spin_orb_pair{static_cast<int16_t>(-o), 0};
                            } else {
                                const int q = cl.norcon(o, kc);
                                for (int l = 0; l < q; ++l) je.defdet(++e) = rec[next++];
                            }
                        }
                    }
                    for (int r = 1; r <= ns; ++r) {
                        rd.read();
                        const int c0 = je.idetcf(3, kc + r - 1);
                        rd.array(je.cdet.ptr(c0 + 1), static_cast<std::size_t>(nd));
                        if (idebug > 0) {
                            listing(" Debug sub. eigsam itape=" + fmt::I(iret, 6) + "  cdet");
                            std::string line;
                            for (int d = 1; d <= nd; ++d) {
                                if (d > 1 && (d - 1) % kCoefsPerLine == 0) {
                                    listing(line);
                                    line.clear();
                                }
                                line += fmt::PD(je.cdet(c0 + d), 14, 7);
                            }
                            listing(line);
                        }
                    }
                }
            }
            // Configuration ic from the type's first configuration f.
            const int kf = first_csf[static_cast<std::size_t>(f)];
            // os still describes the type's first configuration; it is refilled only when a new
            // type begins.
            if (os.nopen == 0) {
                // Markers in increasing orbital index of f, with ic's orbital at each position.
                std::vector<int> posn(static_cast<std::size_t>(nocc));
                std::iota(posn.begin(), posn.end(), 1);
                // The order is taken from f and applied to each member, so equal positions
                // correspond throughout the type. If f has orbitals 5, 2 and ic has 7, 3, the
                // positions are visited as 2, 1 and the markers become -3, -7.
                std::sort(posn.begin(), posn.end(),
                          [&](int a, int b) { return cl.jj_cfgind(a, kf) < cl.jj_cfgind(b, kf); });
                int e = je.iordet(je.idetcf(1, kc) + 1);
                for (int p : posn) je.defdet(++e) = spin_orb_pair{static_cast<int16_t>(-cl.jj_cfgind(p, kc)), 0};
                je.cdet(je.idetcf(3, kc) + 1) = 1.0;
            } else if (ic != f) {
                // The first configuration was filled from the scratch unit above and comes first
                // in the loop over ic, so its expansion is complete when the others copy from it.
                const int df = je.idetcf(1, kf);
                const int dc = je.idetcf(1, kc);
                for (int d = 1; d <= nd; ++d) {
                    int ec = je.iordet(dc + d);
                    for (int e = je.iordet(df + d) + 1; e <= je.iordet(df + d + 1); ++e) {
                        spin_orb_pair w = je.defdet(e);
                        const int o = w.iorb < 0 ? -w.iorb : w.iorb;
                        // The substitution goes by position: if f has orbital 4 at position 2 and
                        // ic has orbital 6 there, (4,-1) becomes (6,-1) and the marker (-4,0)
                        // becomes (-6,0). The 2m value and the marker sign are kept.
                        const int oc = cl.jj_cfgind(iwk_tab(o), kc);
                        w.iorb = static_cast<int16_t>(w.iorb < 0 ? -oc : oc);
                        je.defdet(++ec) = w;
                    }
                }
                // Coefficients carry over unchanged, because the members of a type differ only in
                // which orbitals stand at the positions. The order of determinants and entries
                // must therefore be the same in both expansions.
                for (int r = 1; r <= ns; ++r) {
                    const int cf = je.idetcf(3, kf + r - 1);
                    const int cc = je.idetcf(3, kc + r - 1);
                    for (int d = 1; d <= nd; ++d) je.cdet(cc + d) = je.cdet(cf + d);
                }
            }
            if (idebug > 0) {
                print_expansion(je.idetcf(1, kc), nd, je.idetcf(3, kc));
                for (int r = 2; r <= icnbjj[static_cast<std::size_t>(ic)]; ++r) {
                    // The line count is raised for the whole block before WR_TITL is called: nd =
                    // 9 adds 9/4 + 2 = 4, while the coefficients fill three lines.
                    listing_state.nline += nd / kExpCoefsPerLine + 2;
                    WR_TITL(false);
                    const int c0 = je.idetcf(3, kc + r - 1);
                    std::string line = " Same determinants as previous configuration with coefficients";
                    for (int d = 1; d <= nd; ++d) {
                        if (d > 1 && (d - 1) % kExpCoefsPerLine == 0) {
                            listing(line);
                            line.clear();
                        }
                        line += fmt::D(je.cdet(c0 + d), 17, 8);
                    }
                    listing(line);
                }
            }
        }
    }

    // From here on nconf counts states and agrees with the expanded list.
    cp.nconf = jj_nbconf;
    WR_TITL(false);
    fio::rewind(iret);

    double tnow = 0.0;
    CPUSECON(tnow);
    listing("");
    listing("");
    listing(" CPU Time for eigenstates of J^2 " + fmt::F(tnow - tstart, 12, 3) + " seconds");
    // The second number is the closing offset of iordet, which is the total count of spin-orbital
    // and marker entries in all determinants.
    unit6_line((fmt::ListLine() << " total number of determinants" << cp.ndet << je.iordet(cp.ndet + 1)).str());
    listing("");
    listing("");
    const double tphase = tnow;

    SCKVAM(run_options.icoupl);

    if (run_options.lcompute) {
        fio::open(io_units.iscr_coul, "", fio::Status::Scratch, fio::Form::Unformatted);
        fio::open(io_units.iscr_mag, "", fio::Status::Scratch, fio::Form::Unformatted);
        if (g_builder != nullptr) {
            // Both new scratch units and iret, rewound above, are open during this call. EIGSAM
            // closes them itself only when no builder is registered, so a builder has to deal with
            // them.
            g_builder(npart);
        } else {
            fio::close(io_units.iscr_coul);
            fio::close(io_units.iscr_mag);
            fio::close(iret);
        }
    } else {
        fio::close(iret);
    }
    // These index tables exist only up to this point: the builder can read them during its call,
    // but nothing can after EIGSAM returns.
    free_checked(je.icmi_cfjjdif, "icmi_cfjjdif");
    free_checked(je.icma_cfjjdif, "icma_cfjjdif");
    free_checked(je.ndet_cfjjdif, "ndet_cfjjdif");
    CPUSECON(tnow);
    listing("");
    listing("");
    listing(" CPU Time for computing energy " + fmt::F(tnow - tphase, 12, 3) + " seconds");

    KRVZOQ_ALOC("detab", false);
}

}  // namespace krv
