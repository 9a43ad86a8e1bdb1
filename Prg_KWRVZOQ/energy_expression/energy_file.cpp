// The energy-expression file of a level (ENERAM_STO) and the level's state file (KEEPAM).
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/energy_expression/energy_builder.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/cofang_build.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/run_options.h"

namespace krv {

namespace {

// The first call of KEEPAM by the level loop links this file in, and with it the builder.
const bool kBuilderInstalled = (set_energy_expression_builder(&ENERAM_DET), true);

constexpr int kLabelField = 32;  // columns of the formatted label field

// Writes the header and then, for each orbital, its quantum numbers with the label, followed by
// its occupation in every configuration. The formatted and unformatted branches carry the same
// values in the same order, so a field added to one belongs in the other too.
void write_header_and_orbitals(int nbreit) {
    const int unit = io_units.iba_fil;
    const int norb = Mod_deforbit.norb;
    const int nconf = Mod_ConfigParam.nconf;
    const Mod_CfgList_t& cl = Mod_CfgList;
    if (run_options.lunform) {
        fio::RecordWriter w(unit);
        w.i4(norb).i4(nconf).i4(nbreit).i4(level_state.jjtot).i4(level_state.mjjtot).write();
        for (int i = 1; i <= norb; ++i) {
            const jjqnum_rec& r = Mod_deforbit.jjqnum(i);
            // The two zero bytes pad the record: five 4-byte integers and four single bytes make
            // 24 bytes, and the 8-character label brings it to 32.
            w.i4(r.n).i4(r.l).i4(r.kappa).i4(r.jj2).i4(r.dif).i1(r.kind).i1(r.spin).i1(0).i1(0);
            w.chars(Mod_deforbit.laborb_jj(i), 8).write();
            for (int c = 1; c <= nconf; ++c) w.i2(cl.norcon(i, c));
            w.write();
        }
        return;
    }
    fio::write_line(unit, fmt::I(norb, 10) + fmt::I(nconf, 10) + fmt::I(nbreit, 10) +
                              fmt::I(level_state.jjtot, 10) + fmt::I(level_state.mjjtot, 10));
    for (int i = 1; i <= norb; ++i) {
        const jjqnum_rec& r = Mod_deforbit.jjqnum(i);
        fio::write_line(unit, fmt::I(r.n, 3) + fmt::I(r.l, 3) + fmt::I(r.kappa, 3) + fmt::I(r.jj2, 3) +
                                  fmt::I(r.dif, 3) + fmt::I(r.kind, 3) + fmt::I(r.spin, 3) +
                                  fmt::A(Mod_deforbit.laborb_jj(i), 8));
        std::string line;
        for (int c = 1; c <= nconf; ++c) {
            line += fmt::I(cl.norcon(i, c), 3);
            // A line goes out when it holds kOccPerLine values or the configurations end, so an
            // nconf that is an exact multiple of kOccPerLine leaves no blank line behind.
            if (c % kOccPerLine == 0 || c == nconf) {
                fio::write_line(unit, line);
                line.clear();
            }
        }
        // Without configurations the loop writes nothing; the blank line still gives the orbital
        // an occupation line, as the unformatted branch gives it an empty record.
        if (nconf <= 0) fio::write_line(unit, "");
    }
}

// The order F, G, R, one-electron, magnetic, retardation is also the order in which the entries
// follow. These are the counts by which write_energy_file reads the scratch units, so they have to
// equal the number of records there.
void write_totals() {
    const cofang_build_t& cb = cofang_build;
    const int v[6] = {cb.ntot_f, cb.ntot_g, cb.ntot_r, cb.ntot_oei, cb.ntot_mag, cb.ntot_ret};
    if (run_options.lunform) {
        fio::RecordWriter w(io_units.iba_fil);
        for (int x : v) w.i4(x);
        w.write();
        return;
    }
    std::string line;
    for (int x : v) line += fmt::I(x, 10);
    fio::write_line(io_units.iba_fil, line);
}

void write_closing() {
    if (run_options.lunform) {
        // Zero-filled so that all 40 bytes are defined; only the leading 'e' carries meaning, in
        // the place of the formatted "end ".
        unsigned char rec[40] = {};
        rec[0] = 'e';
        fio::RecordWriter(io_units.iba_fil).bytes(rec, sizeof(rec)).write();
        return;
    }
    fio::write_line(io_units.iba_fil, "end ");
}

// The label field of a formatted entry; a label that would not fit is a fatal report (the
// partial file is removed first, so that no later run reads it).
std::string fitted_labels(int o1, int o2, int o3, int o4) {
    const FArray<std::string, 1>& lab = Mod_deforbit.laborb_jj;
    const int orbs[4] = {o1, o2, o3, o4};
    const std::string labels[4] = {lab(o1), lab(o2), lab(o3), lab(o4)};
    std::string br, nb;
    // The text is laid out 36 columns wider than the field, so labels that are too long show up as
    // non-blank characters from column 33 on instead of being cut unnoticed. Text that ends
    // exactly in column 32 is accepted.
    SET_BP(std::span<const std::string>(labels, 4), 4, br, nb, kLabelField + 4 * 9);
    if (nb.find_first_not_of(' ', kLabelField) != std::string::npos) {
        // The first label that reaches past the field.
        int col = 0, bad = o4;
        // col is the number of columns already used; each label costs one blank plus its text from
        // the first non-blank. With four 8-character labels, and kOrbLabelWidth at least 8, col
        // runs 0, 9, 18, 27, and the fourth needs 27 + 1 + 8 = 36 columns, so it is the one
        // reported.
        for (int k = 0; k < 4; ++k) {
            const std::string& l = labels[k];
            const auto first = l.find_first_not_of(' ');
            const auto last = l.find_last_not_of(' ');
            // An all-blank label has no first or last character to subtract, so it is counted as
            // its separating blank alone.
            if (first == std::string::npos) {
                col += 1;
                continue;
            }
            if (col + 1 + static_cast<int>(last - first) + 1 > kLabelField) {
                bad = orbs[k];
                break;
            }
            // Trailing blanks inside the label width count here, although the test above ignores
            // them: a short label still takes up its full width when another follows it.
            col += 1 + static_cast<int>(std::min<std::size_t>(l.size(), kOrbLabelWidth) - first);
        }
        const std::string& l = lab(bad);
        const auto a = l.find_first_not_of(' ');
        const std::string name = a == std::string::npos ? l : l.substr(a);
        WR_ERO(true, true, bad,
               " The label of orbital " + name +
                   " does not fit into the formatted energy-expression file; the unformatted file (third answer y)"
                   " can hold it");
    }
    return nb.substr(0, kLabelField);
}

// Serves both the Coulomb and the retardation block. The unformatted form is the memory image of
// cof_lab_rec, so any change to that struct changes the file format.
void write_coul_entry(const cof_lab_rec& e) {
    if (run_options.lunform) {
        fio::RecordWriter(io_units.iba_fil).bytes(&e, sizeof(e)).write();
        return;
    }
    fio::write_line(io_units.iba_fil, std::string(tag_text(e.tag)) + fmt::PD(e.coef, 19, 10) + fmt::I(e.worda, 5) +
                                          fmt::I(e.wordb, 5) + fmt::I(e.k, 5) + fitted_labels(e.o1, e.o2, e.o3, e.o4));
}

// A formatted magnetic entry takes two lines, the second holding coef2 alone, while the
// unformatted one is a single record. The total in the header counts entries, not lines.
void write_mag_entry(const cofbreit_lab_rec& e) {
    if (run_options.lunform) {
        fio::RecordWriter(io_units.iba_fil).bytes(&e, sizeof(e)).write();
        return;
    }
    fio::write_line(io_units.iba_fil, std::string(tag_text('m')) + fmt::PD(e.coef1, 19, 10) + fmt::I(e.icsf, 5) +
                                          fmt::I(e.jcsf, 5) + fmt::I(e.k, 5) + fitted_labels(e.o1, e.o2, e.o3, e.o4));
    fio::write_line(io_units.iba_fil, fmt::X(4) + fmt::PD(e.coef2, 19, 10));
}

// Groups entries [s, e) so that entries with the key of an entry stand right after it (the
// first entry of each group keeps its place relative to the groups before it).
template <class T, class Eq>
void group_entries(T* v, int s, int e, Eq eq) {
    // Everything before q is already grouped. For keys A B A B the third entry is swapped into
    // slot 1, giving A A B B. The entry displaced by a swap moves to where the match stood, so A B
    // C A becomes A A C B: the order inside the ungrouped rest is not kept.
    int q = s;
    // A single remaining entry has nothing to be compared with, so ranges of zero or one entry
    // pass through untouched.
    while (q <= e - 2) {
        const T key = v[q];
        ++q;
        for (int r = q; r < e; ++r)
            if (eq(v[r], key)) {
                if (r != q) std::swap(v[r], v[q]);
                ++q;
            }
    }
}

// Running sums of a per-pair count, pairs in increasing o2 and then o1, from start.
void pair_ranges(const FArray<int32_t, 2>& count, int start) {
    // npair_start is shared by all blocks, so it describes one block at a time. With norb = 2,
    // start = 10 and counts 2, 1, 3 for the pairs (1,1), (2,1), (1,2), the starts become 10, 12,
    // 13, and 16 for (2,2).
    FArray<int32_t, 2>& ps = cofang_build.npair_start;
    const int norb = Mod_deforbit.norb;
    int s = start;
    for (int o2 = 1; o2 <= norb; ++o2)
        for (int o1 = 1; o1 <= norb; ++o1) {
            ps(o1, o2) = s;
            s += count(o1, o2);
        }
}

// Needs npair_start to hold the true starts, not the advanced cursors left by filling. Entries in
// one range already share o1 and o2, so only o3, o4 and k are compared; entries of different CSF
// pairs with the same integral end up side by side.
template <class T>
void group_pairs(T* v, const FArray<int32_t, 2>& count) {
    const FArray<int32_t, 2>& ps = cofang_build.npair_start;
    const int norb = Mod_deforbit.norb;
    for (int o2 = 1; o2 <= norb; ++o2)
        for (int o1 = 1; o1 <= norb; ++o1) {
            const int s = ps(o1, o2);
            group_entries(v, s, s + count(o1, o2),
                          [](const T& a, const T& b) { return a.o3 == b.o3 && a.o4 == b.o4 && a.k == b.k; });
        }
}

// A record shorter than T is treated like a failed read, because its bytes are copied straight
// into the struct. The writer of the scratch unit must therefore use the same struct layout.
template <class T>
void read_scratch(int unit, T& rec) {
    fio::RecordReader rd(unit);
    if (rd.read() != 0 || rd.size() < sizeof(T)) {
        WR_ERM(true, true, " Error when reading a CSF-pair scratch file");
        return;
    }
    rd.bytes(&rec, sizeof(T));
}

// A Breit block: the n records of the scratch unit, ordered by orbital pair (per-pair counts
// npair) and grouped within each pair, written by write(entry) through the list, which is
// allocated for them and freed.
template <class T, class Write>
void write_pair_block(FArray<T, 1>& list, const char* name, int n, int unit,
                      const FArray<int32_t, 2>& npair, Write write) {
    // An empty block allocates and reads nothing; the caller still writes the closing record,
    // which is then the whole block.
    if (n <= 0) return;
    allocate_checked(list, name, n);
    pair_ranges(npair, 0);
    T* v = list.data();
    fio::rewind(unit);
    for (int i = 0; i < n; ++i) {
        T rec;
        read_scratch(unit, rec);
        // A counting sort: npair_start serves as the next free slot of the pair and moves on with
        // each record, so records of a pair keep their reading order. The counts in npair must
        // agree with the records, or a pair would run into the range of the next.
        v[cofang_build.npair_start(rec.o1, rec.o2)++] = rec;
    }
    // After filling, every cursor stands at the end of its range, so the starts are computed again
    // before the grouping uses them.
    pair_ranges(npair, 0);
    group_pairs(v, npair);
    for (int i = 0; i < n; ++i) write(v[i]);
    free_checked(list, name);
}

}  // namespace

void install_energy_expression_stage() { set_energy_expression_builder(&ENERAM_DET); }

void remove_energy_file(const std::string& name) {
    const int unit = io_units.iba_fil;
    // An open unit is deleted whatever name was passed; the name matters only once the unit has
    // been closed.
    if (fio::is_open(unit)) {
        fio::close(unit, fio::Disposition::Delete);
        return;
    }
    // Closed by the end of the run: connect it again only to delete it.
    if (name.empty() || !fio::file_exists(name)) return;
    if (fio::open(unit, name, fio::Status::Old, run_options.lunform ? fio::Form::Unformatted : fio::Form::Formatted) == 0)
        fio::close(unit, fio::Disposition::Delete);
}

void ENERAM_STO() {
    // The name is fetched before writing starts, since a unit closed by a failure could no longer
    // supply it.
    const std::string f08 = fio::inquire_name(io_units.iba_fil);
    try {
        write_energy_file();
    } catch (...) {
        remove_energy_file(f08);
        throw;
    }
}

void write_energy_file() {
    NameGuard guard("eneram_sto");
    cofang_build_t& cb = cofang_build;
    Mod_CofAng_t& ca = Mod_CofAng;
    const IoUnits& u = io_units;
    const int norb = Mod_deforbit.norb;
    // A single orbital holding one electron has no partner for a Breit interaction, so the file
    // announces nbreit 0 while the run option itself stays unchanged. The nconf test comes first
    // so that norcon(1, 1) is read only when a configuration exists.
    const bool one_particle = norb == 1 && Mod_ConfigParam.nconf >= 1 && Mod_CfgList.norcon(1, 1) == 1;
    cb.nbreit_file = one_particle ? 0 : run_options.nbreit;
    fio::rewind(u.iba_fil);
    write_header_and_orbitals(cb.nbreit_file);
    write_totals();

    const int nF = cb.ntot_f, nG = cb.ntot_g, nR = cb.ntot_r, nO = cb.ntot_oei, nM = cb.ntot_mag, nT = cb.ntot_ret;
    // Even without entries the file gets its three closing records, one for each block, so its
    // structure is the same as that of a filled file.
    if (nF + nG + nR + nO + nM + nT == 0) {
        for (int i = 0; i < 3; ++i) write_closing();
        fio::flush(u.iba_fil);
        fio::close(u.iscr_coul);
        fio::close(u.iscr_mag);
        fio::close(u.iscr_ret);
        return;
    }

    // Coulomb block.
    const int ncoul = nF + nG + nR + nO;
    // At least one element is allocated, because a level may have Breit entries but no Coulomb
    // ones.
    allocate_checked(ca.cofcoul_lab, "cofcoul_lab", std::max(ncoul, 1));
    // The array is divided into F, G, R and one-electron sections. With nF = 3, nG = 2, nR = 4, nO
    // = 1 they start at 0, 3, 5 and 9. Only the R section is divided further by orbital pair,
    // hence the start nF + nG.
    pair_ranges(cb.npair_coul, nF + nG);
    {
        cof_lab_rec* v = ca.cofcoul_lab.data();
        int pf = 0, pg = nF, po = nF + nG + nR;
        fio::rewind(u.iscr_coul);
        for (int i = 0; i < ncoul; ++i) {
            cof_lab_rec rec;
            read_scratch(u.iscr_coul, rec);
            int at;
            switch (rec.tag) {
                case 'f': at = pf++; break;
                case 'g': at = pg++; break;
                case 'r': at = cb.npair_start(rec.o1, rec.o2)++; break;
                // Any tag other than f, g or r is placed in the one-electron section.
                default: at = po++; break;
            }
            v[at] = rec;
        }
        pair_ranges(cb.npair_coul, nF + nG);
        // An F integral is identified here by o1, o3 and k, whereas the G section below uses o1,
        // o2 and k; the remaining orbitals are not compared.
        group_entries(v, 0, nF, [](const cof_lab_rec& a, const cof_lab_rec& b) {
            return a.o1 == b.o1 && a.o3 == b.o3 && a.k == b.k;
        });
        group_entries(v, nF, nF + nG, [](const cof_lab_rec& a, const cof_lab_rec& b) {
            return a.o1 == b.o1 && a.o2 == b.o2 && a.k == b.k;
        });
        group_pairs(v, cb.npair_coul);
        // One-electron entries are matched on their two orbitals alone, without a rank k.
        group_entries(v, nF + nG + nR, ncoul,
                      [](const cof_lab_rec& a, const cof_lab_rec& b) { return a.o1 == b.o1 && a.o2 == b.o2; });
        for (int i = 0; i < ncoul; ++i) write_coul_entry(v[i]);
    }
    free_checked(ca.cofcoul_lab, "cofcoul_lab");
    write_closing();
    fio::close(u.iscr_coul);
    // Counts the Coulomb block including its one-electron entries; Breit entries are not part of
    // it.
    cofang_counts.nbint = ncoul;

    // Magnetic block.
    write_pair_block(ca.cofbreit_lab, "cofbreit_lab", nM, u.iscr_mag, cb.npair_mag, write_mag_entry);
    write_closing();
    fio::close(u.iscr_mag);

    // Retardation block.
    write_pair_block(ca.cofret_lab, "cofret_lab", nT, u.iscr_ret, cb.npair_ret, write_coul_entry);
    write_closing();
    // The energy-expression unit is flushed but stays open, so its contents are passed on while
    // later code can still use or delete it through the unit.
    fio::flush(u.iba_fil);
    fio::close(u.iscr_ret);
}

void KEEPAM(int iunit) {
    (void)kBuilderInstalled;
    // A run that ends here leaves no energy-expression file of this computation behind.
    const std::string f08 = run_options.lcompute ? fio::inquire_name(io_units.iba_fil) : std::string();
    try {
        write_state_file(iunit);
    } catch (...) {
        // When the state file fails, the energy-expression file goes with it, but only if this run
        // computed it; otherwise the file on that unit is left alone.
        if (run_options.lcompute) remove_energy_file(f08);
        throw;
    }
}

void write_state_file(int iunit) {
    int idebug = 0;
    NameGuard guard("keepam", idebug);
    const Mod_ConfigParam_t& cp = Mod_ConfigParam;
    const Mod_JEigen_t& je = Mod_JEigen;
    const Mod_CfgList_t& cl = Mod_CfgList;
    const int norb = Mod_deforbit.norb;
    const int nconf = cp.nconf;
    fio::rewind(iunit);
    fio::RecordWriter w(iunit);
    w.i4(norb).i4(nconf).i4(cp.ncfg_front).i4(cp.ncfg_types).write();
    // The debug level only adds to the listing: 1 gives totals, 2 a line for each orbital or
    // determinant, 3 their contents as well. The state file is the same at every level.
    if (idebug >= 1) {
        listing({" Debuging Keepam, # of orbitals & configurations= ", fmt::I(norb, 6), fmt::I(nconf, 6)});
        listing({fmt::X(19), "# of orbitals & configurations at the DF level= ", fmt::I(cp.ncfg_front, 6),
                 fmt::I(cp.ncfg_types, 6)});
    }
    // Each orbital takes the same two records as in the unformatted energy-expression file; the
    // state file has no formatted variant.
    for (int a = 1; a <= norb; ++a) {
        const jjqnum_rec& r = Mod_deforbit.jjqnum(a);
        w.i4(r.n).i4(r.l).i4(r.kappa).i4(r.jj2).i4(r.dif).i1(r.kind).i1(r.spin).i1(0).i1(0);
        w.chars(Mod_deforbit.laborb_jj(a), 8).write();
        for (int c = 1; c <= nconf; ++c) w.i2(cl.norcon(a, c));
        w.write();
        if (idebug >= 2)
            listing({" Orbital # ", fmt::I(a, 6), fmt::I(r.n, 3), fmt::I(r.l, 3), fmt::I(r.kappa, 3), fmt::I(r.jj2, 3),
                     fmt::I(r.dif, 3), fmt::I(r.kind, 3), fmt::I(r.spin, 3), Mod_deforbit.laborb_jj(a)});
        if (idebug >= 3) {
            listing(" Configuration occupation number");
            std::vector<std::string> items;
            for (int c = 1; c <= nconf; ++c) items.push_back(fmt::I(cl.norcon(a, c), 3));
            for (const std::string& l : fmt::per_line(items, 25)) listing(l);
        }
    }
    int ndet_tot = 0;
    for (int c = 1; c <= nconf; ++c) {
        w.i4(je.idetcf(1, c)).i4(je.idetcf(2, c)).i4(je.idetcf(3, c)).write();
        // The first entry is the offset of the configuration's determinants and the second their
        // number. The maximum is taken, not the sum, so configurations pointing at the same
        // determinants are not counted twice: offsets and counts (0,4), (0,4), (4,3) give 7.
        if (je.idetcf(2, c) > 0) ndet_tot = std::max(ndet_tot, je.idetcf(1, c) + je.idetcf(2, c));
        if (idebug >= 3)
            listing({" Configuration # ic ", fmt::I(c, 6), " idetcf(1-3,ic)= ", fmt::I(je.idetcf(1, c), 3),
                     fmt::I(je.idetcf(2, c), 3), fmt::I(je.idetcf(3, c), 3)});
    }
    w.i4(ndet_tot).write();
    if (idebug >= 1) listing({" Number of determinants:", fmt::I(ndet_tot, 6)});
    for (int d = 1; d <= ndet_tot; ++d) {
        // iordet holds running ends, so values 0, 3, 5 give determinant 1 the entries 1 to 3 and
        // determinant 2 the entries 4 to 5. It needs one element more than there are determinants.
        const int first = je.iordet(d) + 1, last = je.iordet(d + 1);
        w.i4(first).i4(last).write();
        // An empty determinant has last = first - 1; no pointer is formed, but its empty record is
        // still written, so a reader can count on two records per determinant.
        if (last >= first) w.array(je.defdet.ptr(first), static_cast<std::size_t>(last - first + 1));
        w.write();
        if (idebug >= 2) {
            listing({" Determinant number:", fmt::I(d, 6), " id_beg=", fmt::I(first, 6), " id_end=", fmt::I(last, 6)});
            listing(" Determinant definition (iorb, mj)  iorb<0 for closed shells");
        }
        if (idebug >= 3) {
            std::vector<std::string> items;
            for (int e = first; e <= last; ++e)
                items.push_back("(" + fmt::I(je.defdet(e).iorb, 4) + "," + fmt::I(je.defdet(e).m2, 4) + ")  ");
            for (const std::string& l : fmt::per_line(items, 6)) listing(l);
        }
    }
    if (idebug >= 2) {
        listing("");
        listing(" Coefficients for determinant ");
    }
    for (int c = 1; c <= nconf; ++c) {
        const int nd = je.idetcf(2, c);
        // The third idetcf entry is the offset into cdet: with offset 7 and three determinants,
        // cdet(8) to cdet(10) are written. A configuration without determinants gets an empty
        // record, which keeps the records in step with the configurations.
        if (nd > 0) w.array(je.cdet.ptr(je.idetcf(3, c) + 1), static_cast<std::size_t>(nd));
        w.write();
        if (idebug >= 2) {
            listing({" Determinant for configuration:", fmt::I(c, 6), " id_beg=", fmt::I(je.idetcf(3, c) + 1, 6),
                     " id_end=", fmt::I(je.idetcf(3, c) + nd, 6)});
            listing(" Determinant coefficients");
        }
        if (idebug >= 3) {
            std::vector<std::string> items;
            for (int t = 1; t <= nd; ++t) items.push_back(fmt::ES(je.cdet(je.idetcf(3, c) + t), 16, 7));
            for (const std::string& l : fmt::per_line(items, 5)) listing(l);
        }
    }
    fio::flush(iunit);
}

}  // namespace krv
