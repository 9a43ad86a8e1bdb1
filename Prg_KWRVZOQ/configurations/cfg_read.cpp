// Configuration-list readers: CFGREAD_GIV / CFGREAD_ONE (given lists) and CFGREAD_BLD with its
// two orbital-set builders CFGREAD_LSTBLD ("build") and CFGREAD_LSTLST ("lists").
#include "Prg_KWRVZOQ/configurations/cfg_read.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"

namespace krv {

namespace {

// Particle count of the core orbitals; lives across the configurations of the case.
int core_particles = 0;

// Finds earlier configurations equal to a new one.  Columns are hashed without their trailing
// zeros (orbitals appended later are empty in earlier configurations), candidates are confirmed
// entry by entry, and the smallest equal configuration number is reported, as a scan from the
// first configuration would.
struct DuplicateIndex {
    // Each vector holds the configuration numbers sharing a hash, in ascending order because
    // earlier_duplicate adds them in that order. Its search relies on this to return the smallest
    // match first.
    std::unordered_map<uint64_t, std::vector<int>> by_hash;
    // Grows as the list grows, so a check hashes only the columns added since the last one. This
    // holds only while columns 1..indexed stay unchanged after they were hashed.
    int indexed = 0;  // configurations 1..indexed are in the table
};
DuplicateIndex dup_index[3];  // per state (1, 2)

// The callers walk this pointer over len entries, so the first index of the table (the orbital)
// must be the one that is contiguous in memory.
const int16_t* column(const FArray<int16_t, 3>& t, int c, int s) { return &t(1, c, s); }

// Trims the zeros at the end, then mixes in one 16-bit entry at a time by xor and multiply.
// Columns 2 1 0 0 and 2 1 0 0 0 0 both shrink to length 2 and hash alike, while 2 0 1 keeps its
// inner zero because positions matter.
uint64_t column_hash(const int16_t* col, int len) {
    while (len > 0 && col[len - 1] == 0) --len;
    uint64_t h = 1469598103934665603ULL;
    for (int i = 0; i < len; ++i) {
        // The cast to uint16_t keeps a negative entry from being sign-extended into the upper bits
        // of the 64-bit value.
        h ^= static_cast<uint16_t>(col[i]);
        h *= 1099511628211ULL;
    }
    return h ^ static_cast<uint64_t>(len);
}

// Decides equality after a hash match, since two different columns may share a hash. Without it a
// collision would be reported as a duplicate and stop the run.
bool same_column(const int16_t* a, const int16_t* b, int len) {
    for (int i = 0; i < len; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Number of the first earlier configuration of state s equal to configuration c (0: none).
int earlier_duplicate(const FArray<int16_t, 3>& t, int c, int s) {
    DuplicateIndex& d = dup_index[s];
    const int len = static_cast<int>(t.extent(1));
    // A check of configuration 1, or of a number already in the table, means that a new list has
    // begun or that the caller went back. The stored hashes may then belong to old columns, so the
    // table is rebuilt from configuration 1.
    if (c == 1 || d.indexed >= c) {
        d.by_hash.clear();
        d.indexed = 0;
    }
    // Catches up on all columns below c, including those that were never checked themselves. If
    // configuration 1 was checked and 40 more were then built, the check of c = 42 hashes 1..41
    // here. Configuration c itself stays out, or it would match itself.
    for (int k = d.indexed + 1; k < c; ++k) d.by_hash[column_hash(column(t, k, s), len)].push_back(k);
    d.indexed = c - 1;
    const auto it = d.by_hash.find(column_hash(column(t, c, s), len));
    if (it == d.by_hash.end()) return 0;
    for (int k : it->second)  // ascending
        if (same_column(column(t, k, s), column(t, c, s), len)) return k;
    return 0;
}

// Used for exotic orbitals only; electron orbitals keep the spin that lsqn_rec starts with.
int spin_of_kind(int kind) { return (kind == 3 || kind == 4 || kind == 7) ? 0 : 1; }

void blank2() {
    listing("");
    listing("");
}

void state_line(int istate) {
    blank2();
    listing(" !!!!! For state #" + fmt::I(istate, 2) + " !!!!!");
}

void state_conf_line(int istate, int iconf) {
    blank2();
    listing(" !!!!! For state #" + fmt::I(istate, 2) + "  and configuration" + fmt::I(iconf, 6) +
            " !!!!!");
}

// Pads or cuts to kLabelLen characters so that the labels line up in the report.
std::string label8(const std::string& s) {
    std::string l = s;
    l.resize(kLabelLen, ' ');
    return l;
}

// Orbital-set index of the electrons of a built list: that of the first electron orbital (an
// exotic orbital in first place does not set it).
int reference_dif(const FArray<lsqn_rec, 1>& lsqnur, int norb) {
    for (int i = 1; i <= norb; ++i)
        if (lsqnur(i).kind == 0) return lsqnur(i).dif;
    return 0;
}

// Compares whole strings, padding included, so lab must be filled to the same length as the table
// entries. The result is a 1-based orbital number, with 0 for no match.
int find_label(const FArray<std::string, 1>& laborb, int norb, const std::string& lab) {
    for (int i = 1; i <= norb; ++i)
        if (laborb(i) == lab) return i;
    return 0;
}

// Electrons in a closed shell: 2l+1 orientations times two spins, so 2 for l = 0, 6 for l = 1 and
// 10 for l = 2. The builders also use it to tell whether an orbital still has room.
int full_shell(int l) { return 4 * l + 2; }

// Orbitals of one configuration that share the particle kind and l must come from the same
// orbital set.  by_dif_only: the particle is told by the exotic mark alone (older reader).
void check_orthogonal_sets(const FArray<std::string, 1>& laborb_inp, const FArray<lsqn_rec, 1>& lsqnur,
                           const FArray<int16_t, 3>& norcfg_st, int norb, int nconf, int s,
                           bool by_dif_only) {
    // Tests each pair of occupied orbitals once (j > i). Empty orbitals are skipped because the
    // table is shared by all configurations, and orbitals from different sets may stand in it as
    // long as no single configuration occupies both.
    for (int i = 1; i <= norb; ++i) {
        if (norcfg_st(i, nconf, s) <= 0) continue;
        for (int j = i + 1; j <= norb; ++j) {
            if (norcfg_st(j, nconf, s) <= 0) continue;
            const lsqn_rec& a = lsqnur(i);
            const lsqn_rec& b = lsqnur(j);
            // With by_dif_only two orbitals count as the same particle when both or neither carry
            // the exotic mark. GET_2S needs this form because it does not fill in the kind field.
            const bool same_kind = by_dif_only ? (a.dif == kDifExotic) == (b.dif == kDifExotic)
                                               : a.kind == b.kind;
            if (same_kind && a.l == b.l && a.dif != b.dif) {
                blank2();
                listing(" !!!!! For state #" + fmt::I(s, 2) + " and configuration #" +
                        fmt::I(nconf, 6));
                listing(" the two orbitals " + label8(laborb_inp(i)) + " " + label8(laborb_inp(j)) +
                        " have same orbital number but will not be orthogona l!!!!!");
                WR_ERM(true, true, "This is inconsistent for eigenstates of Angular Momenta");
            }
        }
    }
}

// The column must be complete, core occupations included, before this call: it is compared here
// and hashed as it stands when a later configuration is checked.
void check_distinct(const FArray<int16_t, 3>& norcfg_st, int nconf, int s) {
    const int k = earlier_duplicate(norcfg_st, nconf, s);
    if (k > 0) {
        blank2();
        listing(" !!!!! For state #" + fmt::I(s, 2) + " the current configuration # " +
                fmt::I(nconf, 6) + " was already defined as configuration # " + fmt::I(k, 6) +
                " !!!!");
        WR_ERM(true, true, "All configurations must be different");
    }
}

// The reference orbital (1..nref) with this label that the state occupies (occ(i) > 0), which must
// be an electron orbital outside the core; var names the label in the reports.
template <class Occ>
int occupied_electron_orbital(const FArray<std::string, 1>& laborb_inp,
                              const FArray<lsqn_rec, 1>& lsqnur, int nref, int ncore,
                              const std::string& label, std::string_view var, Occ occ) {
    // The occupation is part of the match, so a label that is in the table but empty in this state
    // is reported as not found.
    int found = 0;
    for (int i = 1; i <= nref; ++i)
        if (laborb_inp(i) == label && occ(i) > 0) {
            found = i;
            break;
        }
    // A fatal report does not return: it ends the run or throws in looping mode. The tests below
    // may therefore index lsqnur(found) without meeting found = 0.
    if (found == 0)
        WR_ERL(true, true, var, label,
               "This label was not found among occupied electronic orbitals");
    if (lsqnur(found).kind != 0)
        WR_ERL(true, true, var, label,
               "Initial orbital from which to start excitations is not for an electron");
    // Core orbitals fill entries 1..ncore of the table, so comparing the index is enough to
    // recognise one.
    if (found <= ncore)
        WR_ERL(true, true, var, label, "Excitations should not involve core orbitals");
    return found;
}

// The next label of an excitation record into lab; false at the end of the record.
bool next_label(std::string& lab) {
    // GET_LA signals the end of the record with istat = -1, which is an ordinary end of list for
    // the callers. A read error is fatal here, so they need not test for it.
    int istat = 0, ierr = 0;
    GET_LA(lab, istat, ierr);
    if (ierr != 0) WR_ERM(true, true, "An error was found when building list of configuration");
    return istat != -1;
}

// A new electron orbital (n, l, dif) with this label at the end of the orbital table.
void append_orbital(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur, int& norb,
                    int n, int l, int dif, const std::string& lab) {
    // The caller must have checked norb + 1 against maxorb; there is no test here. The kind and
    // spin fields keep the values a new lsqn_rec starts with, and the occupations stay as they are
    // in norcfg_st.
    ++norb;
    lsqn_rec r;
    r.n = n;
    r.l = l;
    r.dif = dif;
    lsqnur(norb) = r;
    laborb_inp(norb) = lab;
}

}  // namespace

// Reads orbital fields until ":" or the end record, enters new orbitals in the shared table and
// writes the occupations into column nconf of the state. It then completes the column with the
// core and checks it. norcfg_st must be zeroed before the first call, because only the orbitals
// named are written. On return lend tells that the list is finished; a nonzero ierr means that the
// checks were not made.
void CFGREAD_ONE(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                 FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& ncore,
                 int nb_count, int& nconf, int istate, int& ierr, bool& lend) {
    NameGuard guard("cfgread_one");
    // The count is reset only when the first configuration of state 1 is about to be read. Later
    // configurations and state 2 do not repeat the core, so their particle count has to start from
    // the value kept here.
    if (istate == 1 && nconf == 0) core_particles = 0;
    int nb_part = core_particles;
    int nb_exotic = 0;
    int nfield = 0;  // orbital fields of this configuration
    lend = false;
    ierr = 0;
    const int s = istate;
    for (;;) {
        std::string labw8;
        int nq = 0, lk = 0, dif = 0, iocc = 0, istat = 0;
        GET_OR(labw8, nq, lk, dif, iocc, kModeLS, istat, ierr);
        if (ierr != 0) break;
        if (istat == -1) {
            lend = true;
            if (nconf == 0) {
                state_line(istate);
                WR_ERM(true, true, " None configuration has been defined");
            }
            // An end record right after a ":" closes nothing, so the list "A : B : end" gives two
            // configurations and no empty third one.
            if (nfield == 0) return;
            break;  // a configuration closed by the end record is checked like one closed by ":"
        }
        if (istat == 1) break;
        // The number is taken at the first field, not when the call starts, so a call that reads
        // no field leaves nconf unchanged.
        if (nfield == 0) {
            ++nconf;
            if (nconf > maxncf) WR_ERM(true, true, "Too many configuration (i.e. nconf>maxncf)");
        }
        ++nfield;
        const bool in_core = input_buffer.inplab == "core";
        if (in_core) {
            // norb == ncore means that no ordinary orbital has been entered yet. This keeps the
            // core in entries 1..ncore without gaps, which the index tests against ncore in the
            // readers and builders depend on.
            if (!(istate == 1 && nconf == 1 && norb == ncore)) {
                state_conf_line(istate, nconf);
                WR_ERM(true, true,
                       "Core orbitals must be defined first as part of the data for the 1st "
                       "configuration of the 1st state");
            }
            // Core orbitals: one field, or the closed shells of a rare gas.
            std::vector<lsqn_rec> shells;
            std::vector<int> occs;
            std::vector<std::string> labels;
            // A negative occupation selects a rare gas: iocc = -1 takes kRareGasShells[0] shells,
            // iocc = -2 takes kRareGasShells[1]. The shells are the first nsh entries of
            // kRareGasNL, so a larger core extends a smaller one, and each shell is filled to
            // 4l+2.
            if (iocc < 0) {
                const int nsh = kRareGasShells[-iocc - 1];
                if (norb + nsh > maxorb) WR_ERM(true, true, "Too many core orbitals with Rare Gases");
                for (int k = 0; k < nsh; ++k) {
                    lsqn_rec r;
                    r.n = kRareGasNL[k].n;
                    r.l = kRareGasNL[k].l;
                    std::string lab(kLabelLen, ' ');
                    SET_OR(lab, r.n, r.l, 0, kModeLS);
                    shells.push_back(r);
                    occs.push_back(full_shell(r.l));
                    labels.push_back(lab);
                }
            } else {
                lsqn_rec r;
                r.n = nq;
                r.l = lk;
                r.dif = dif;
                if (dif == kDifExotic) {
                    r.kind = static_cast<int8_t>(nucleus_param.iparti);
                    r.spin = static_cast<int8_t>(spin_of_kind(nucleus_param.iparti));
                    nb_exotic += iocc;
                }
                shells.push_back(r);
                occs.push_back(iocc);
                labels.push_back(labw8);
            }
            // Since ncore grows inside this loop, the scan over 1..ncore also sees the shells just
            // added. A single core field that names a shell of a rare gas given before it is
            // caught here.
            for (std::size_t k = 0; k < shells.size(); ++k) {
                const lsqn_rec& r = shells[k];
                for (int i = 1; i <= ncore; ++i) {
                    const lsqn_rec& o = lsqnur(i);
                    if (o.n == r.n && o.l == r.l && o.dif == r.dif && o.kind == r.kind) {
                        state_conf_line(istate, nconf);
                        WR_ERL(true, true, "labw8", labels[k],
                               "This orbital is defined more than once in the same configuration");
                    }
                }
                if (norb + 1 > maxorb) WR_ERM(true, true, "Too many core orbitals i.e. > maxorb");
                ++ncore;
                ++norb;
                lsqnur(norb) = r;
                laborb_inp(norb) = labels[k];
                // Column 1 of state 1 is the master copy of the core occupations; the other
                // configurations copy them from there once their own fields have been read.
                norcfg_st(norb, 1, 1) = static_cast<int16_t>(occs[k]);
                // Two counters are needed: nb_part is checked for this configuration, while
                // core_particles is the starting count of the following ones.
                nb_part += occs[k];
                core_particles += occs[k];
            }
            continue;
        }
        // An ordinary orbital field.
        lsqn_rec r;
        r.n = nq;
        r.l = lk;
        r.dif = dif;
        if (dif == kDifExotic) {
            r.kind = static_cast<int8_t>(nucleus_param.iparti);
            r.spin = static_cast<int8_t>(spin_of_kind(nucleus_param.iparti));
            nb_exotic += iocc;
        }
        nb_part += iocc;
        int found = 0;
        // An orbital is identified by n, l, set and particle kind together, so an electron orbital
        // and an exotic one with the same n and l get separate entries. Entries made by earlier
        // configurations or by state 1 are reused, which gives an orbital the same index in both
        // states.
        for (int i = 1; i <= norb; ++i) {
            const lsqn_rec& o = lsqnur(i);
            if (o.n == r.n && o.l == r.l && o.dif == r.dif && o.kind == r.kind) {
                found = i;
                break;
            }
        }
        if (found > 0) {
            // In configuration 1 of state 1 the core occupations are already stored, so a repeated
            // core orbital stops at this test. In later configurations the core entries are still
            // zero at this point, and the test against ncore below catches it.
            if (norcfg_st(found, nconf, s) > 0) {
                state_conf_line(istate, nconf);
                WR_ERL(true, true, "labw8", labw8,
                       "This orbital is defined more than once in the same configuration");
            }
            if (found <= ncore)
                WR_ERL(true, true, " labw8", labw8,
                       "The above label defined the same orbital both as core and non-core");
            norcfg_st(found, nconf, s) = static_cast<int16_t>(iocc);
        } else {
            if (norb + 1 > maxorb) WR_ERM(true, true, "Too many orbitals (i.e. norb>maxorb)");
            ++norb;
            lsqnur(norb) = r;
            laborb_inp(norb) = labw8;
            norcfg_st(norb, nconf, s) = static_cast<int16_t>(iocc);
        }
    }
    // After a read error the column may be half filled, so it is left unchecked and the caller
    // sees ierr.
    if (ierr != 0) return;

    // End-of-configuration checks.
    if (nb_exotic > 1)
        WR_ERI(true, true, " nb_exotic", nb_exotic,
               "This version of the code works only with one exotic particle");
    // Core and exotic particles are included in the count. With a core of 10 and fields adding 3,
    // nb_part is 13 and nb_count must be 13 too.
    if (nb_part != nb_count) {
        // With no field read, nconf was not advanced, so the report names the number this
        // configuration would have had.
        state_conf_line(istate, nfield > 0 ? nconf : nconf + 1);
        listing("      The number of expected particle was set to" + fmt::I(nb_count, 3));
        WR_ERI(true, true, " nb_count", nb_part,
               "The number of particle(s) (nb_count) is not what is expected");
    }
    if (nfield == 0) return;  // an empty configuration that the core alone fills adds nothing
    // The core has to be copied before the two checks. Without it the set check would miss clashes
    // between core and outer orbitals, and a repeated configuration would look different from the
    // earlier one, which already holds its core.
    if (ncore > 0 && (istate == 2 || nconf > 1))
        for (int i = 1; i <= ncore; ++i) norcfg_st(i, nconf, s) = norcfg_st(i, 1, 1);
    check_orthogonal_sets(laborb_inp, lsqnur, norcfg_st, norb, nconf, s, false);
    check_distinct(norcfg_st, nconf, s);
}

namespace {

// Exotic particles of configuration c of state s (orbitals of a non-electron kind).
int exotic_count(const FArray<lsqn_rec, 1>& lsqnur, const FArray<int16_t, 3>& t, int norb, int c,
                 int s) {
    int n = 0;
    for (int i = 1; i <= norb; ++i)
        if (lsqnur(i).kind != 0) n += t(i, c, s);
    return n;
}

// Configuration 1 sets the number that the others must have. With a count of 1 there, a
// configuration made of electrons alone is fatal even when its total particle number is right.
void check_exotic_counts(const FArray<lsqn_rec, 1>& lsqnur, const FArray<int16_t, 3>& t, int norb,
                         int nconf, int s) {
    const int n1 = exotic_count(lsqnur, t, norb, 1, s);
    for (int c = 2; c <= nconf; ++c) {
        if (exotic_count(lsqnur, t, norb, c, s) != n1) {
            state_conf_line(s, c);
            WR_ERM(true, true,
                   "Above Configuration has not the same number of exotic particles as the 1st one");
        }
    }
}

void clear_tables(FArray<int16_t, 3>& norcfg_st) { norcfg_st.fill(0); }

}  // namespace

// Reads the given list of each state in turn with CFGREAD_ONE until the end record. Both states
// share one orbital table and one core, so norb and ncore are reset once here and not between the
// states. With nlev = 1, nconf_st2 stays 0.
void CFGREAD_GIV(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                 FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& nconf_st1,
                 int& nconf_st2, int nlev) {
    NameGuard guard("cfgread_giv");
    clear_tables(norcfg_st);
    // A reference, so the module value follows every core orbital that CFGREAD_ONE adds.
    int& ncore = Mod_ConfigParam.ncore;
    ncore = 0;
    norb = 0;
    nconf_st2 = 0;
    int nb_expected = state_pair.nbeli;
    for (int s = 1; s <= nlev; ++s) {
        Mod_CfgList.keep_single_st(s) = 1;
        int nconf = 0;
        bool lend = false;
        int ierr = 0;
        while (!lend) {
            CFGREAD_ONE(laborb_inp, lsqnur, norcfg_st, maxorb, maxncf, norb, ncore, nb_expected,
                        nconf, s, ierr, lend);
            if (ierr != 0) return;
        }
        // A single particle has no other particle to correlate with, so a list of several
        // configurations is taken as an input error.
        if (nb_expected == 1 && nconf > 1) {
            state_line(s);
            WR_ERI(true, true, "nconf", nconf,
                   "For a single particle the number of configurations must be one");
        }
        (s == 1 ? nconf_st1 : nconf_st2) = nconf;
        // State 1 was read with nbeli particles; from here on the expected number is that of state
        // 2.
        nb_expected = state_pair.nbelf;
    }
    for (int s = 1; s <= nlev; ++s)
        check_exotic_counts(lsqnur, norcfg_st, norb, s == 1 ? nconf_st1 : nconf_st2, s);
}

// Reads the lists of both states in one routine, without CFGREAD_ONE. It has no expected particle
// number to compare with, so the configurations of a state are checked against its first one. The
// checks are made after everything has been read and the core has been copied in.
void GET_2S(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
            FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& nconf_st1,
            int& nconf_st2, int nlev) {
    NameGuard guard("get_2s");
    clear_tables(norcfg_st);
    norb = 0;
    int ncore = 0;
    nconf_st2 = 0;
    std::vector<int> core_occ;  // kept apart, copied into every configuration at the end
    // The kind is left out of the comparison because this reader does not set it; the exotic mark
    // in dif separates the particles instead.
    auto same_orbital = [&](int i, int n, int l, int dif) {
        return lsqnur(i).n == n && lsqnur(i).l == l && lsqnur(i).dif == dif;
    };
    auto add_orbital = [&](int n, int l, int dif, const std::string& lab) {
        ++norb;
        lsqnur(norb).n = n;  // kind and spin are not set by this reader
        lsqnur(norb).l = l;
        lsqnur(norb).dif = dif;
        laborb_inp(norb) = lab;
    };
    for (int s = 1; s <= nlev; ++s) {
        int nconf = 0;
        bool open = false;  // a configuration has been started
        for (;;) {
            std::string labw8;
            int nq = 0, lk = 0, dif = 0, iocc = 0, istat = 0, ierr = 0;
            GET_OR(labw8, nq, lk, dif, iocc, kModeLS, istat, ierr);
            if (ierr != 0) return;
            if (istat == -1) break;
            if (istat == 1) {  // ":" closes the configuration; a stray one is passed over
                open = false;
                continue;
            }
            if (!open) {
                // The first field after the start or after ":" opens a new configuration, so
                // several ":" in a row do not use up numbers.
                open = true;
                ++nconf;
                if (nconf > maxncf) WR_ERM(true, true, " Too many configurations (i.e. nconf>maxncf)");
            }
            if (input_buffer.inplab == "core") {
                if (!(s == 1 && nconf == 1 && norb == ncore))
                    WR_ERM(true, true, "Core orbitals must be defined first");
                if (iocc < 0) {
                    const int nsh = kRareGasShells[-iocc - 1];
                    if (norb + nsh > maxorb) WR_ERM(true, true, "Too many core orbitals with Rare Gases");
                    for (int k = 0; k < nsh; ++k) {
                        std::string lab(kLabelLen, ' ');
                        SET_OR(lab, kRareGasNL[k].n, kRareGasNL[k].l, 0, kModeLS);
                        add_orbital(kRareGasNL[k].n, kRareGasNL[k].l, 0, lab);
                        core_occ.push_back(full_shell(kRareGasNL[k].l));
                    }
                } else {
                    if (norb + 1 > maxorb)
                        WR_ERM(true, true, "Too many core orbitals with single orbitals");
                    add_orbital(nq, lk, dif, labw8);
                    core_occ.push_back(iocc);
                }
                // The test above ensured that only core orbitals are in the table so far, so its
                // whole length is the core. This also covers a rare gas, which adds several
                // entries at once.
                ncore = norb;
                continue;
            }
            int found = 0;
            for (int i = 1; i <= norb && found == 0; ++i)
                if (same_orbital(i, nq, lk, dif)) found = i;
            if (found > 0 && found <= ncore)
                WR_ERL(true, true, " labw8", labw8,
                       "The above label defined the same orbital both as core and non-core");
            if (found == 0) {
                if (norb + 1 > maxorb) WR_ERM(true, true, "Too many orbitals (i.e. norb>maxorb)");
                add_orbital(nq, lk, dif, labw8);
                found = norb;
            }
            // A second field for the same orbital in one configuration replaces the first
            // occupation; the two are not added.
            norcfg_st(found, nconf, s) = static_cast<int16_t>(iocc);
        }
        if (nconf == 0) {
            state_line(s);
            WR_ERM(true, true, " None configuration has been defined");
        }
        (s == 1 ? nconf_st1 : nconf_st2) = nconf;
    }
    Mod_ConfigParam.ncore = ncore;
    // core_occ is 0-based and in table order, so orbital i takes entry i-1. The copy comes before
    // the counts and checks below because they read complete columns.
    for (int s = 1; s <= nlev; ++s) {
        const int nconf = s == 1 ? nconf_st1 : nconf_st2;
        for (int c = 1; c <= nconf; ++c)
            for (int i = 1; i <= ncore; ++i)
                norcfg_st(i, c, s) = static_cast<int16_t>(core_occ[static_cast<std::size_t>(i - 1)]);
    }
    for (int s = 1; s <= nlev; ++s) {
        const int nconf = s == 1 ? nconf_st1 : nconf_st2;
        auto counts = [&](int c, int& npart, int& nexo) {
            npart = nexo = 0;
            for (int i = 1; i <= norb; ++i) {
                npart += norcfg_st(i, c, s);
                if (lsqnur(i).dif == kDifExotic) nexo += norcfg_st(i, c, s);
            }
        };
        int np1 = 0, nx1 = 0;
        counts(1, np1, nx1);
        for (int c = 2; c <= nconf; ++c) {
            int np = 0, nx = 0;
            counts(c, np, nx);
            if (np != np1)
                WR_ERI(true, true, "lk", c, "Config. for the same state do not have the same number of e-");
            if (nx != nx1)
                WR_ERI(true, true, "lk", c,
                       "Config. for the same state do not have same number of exotic part.");
        }
        // Going up from c = 1 restarts the duplicate table of the state and then adds one column
        // per step. All columns are final by now, so the hashes stay valid.
        for (int c = 1; c <= nconf; ++c) {
            check_orthogonal_sets(laborb_inp, lsqnur, norcfg_st, norb, c, s, true);
            check_distinct(norcfg_st, c, s);
        }
    }
}

// Makes both orbital sets from two labels, the first orbital to excite and the last one to reach.
// iorb_or receives the occupied orbitals in that range; iorb_go receives the partly filled ones,
// followed by the empty ones in order of n and l. Empty orbitals not yet in the table are
// appended, so norb may grow. The reference must be configuration 1 of the state.
void CFGREAD_LSTBLD(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                    FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int istate,
                    int ncore, FArray<int, 1>& iorb_or, int& nborb_or, FArray<int, 1>& iorb_go,
                    int& nborb_go) {
    int idebug = 0;
    NameGuard guard("cfgread_lstbld", idebug);
    const int s = istate;
    // Kept apart from norb, which grows below; only entries up to nref can be occupied in the
    // reference.
    const int nref = norb;
    const int rdif = reference_dif(lsqnur, norb);
    auto occ = [&](int i) { return static_cast<int>(norcfg_st(i, 1, s)); };
    nborb_or = 0;
    nborb_go = 0;

    std::string lborb_deb, lborb_fin;
    if (!next_label(lborb_deb))
        WR_ERM(true, true, "No initial orbital to start to build excitations");
    const int ideb =
        occupied_electron_orbital(laborb_inp, lsqnur, nref, ncore, lborb_deb, "lborb_deb", occ);
    const int n_deb = lsqnur(ideb).n;
    const int l_deb = lsqnur(ideb).l;

    if (!next_label(lborb_fin)) WR_ERM(true, true, "No orbital defined to build excitations");
    int n_fin = 0, l_fin = 0, idif_fin = 0, ierr = 0;
    // The upper bound need not be in the table, so its quantum numbers are decoded from the label.
    // The starting orbital, in contrast, must be occupied and is looked up.
    GETQN_LS(lborb_fin, n_fin, l_fin, idif_fin, ierr);
    if (ierr != 0) WR_ERM(true, true, "An error was found when building list of configuration");
    if (idif_fin == kDifExotic)
        WR_ERL(true, true, "lborb_fin", lborb_fin,
               "Last orbital to build excitations is not for an electron");
    if (idif_fin != rdif)
        WR_ERI(true, true, "idif_fin", idif_fin,
               "%dif flag of last orbital to build excitations is in error");
    if (idebug > 0) {
        listing(" Debug cfgread_lstbld: for state number " + fmt::I(istate, 2) +
                " excitations start from orbital " + lborb_deb + " n= " + fmt::I(n_deb, 3) +
                " l= " + fmt::I(l_deb, 3));
        listing("           and go up to orbital " + lborb_fin + " n= " + fmt::I(n_fin, 3) +
                " l= " + fmt::I(l_fin, 3));
    }

    // In the shell of the starting orbital only l >= l_deb is taken. Starting from 2p leaves out
    // 2s but takes an occupied 3s, since the l limit applies to n = n_deb alone.
    for (int i = 1; i <= nref; ++i) {
        const lsqn_rec& o = lsqnur(i);
        if (occ(i) > 0 && o.kind == 0 && o.n >= n_deb && o.n <= n_fin && (o.n != n_deb || o.l >= l_deb))
            iorb_or(++nborb_or) = i;
    }
    // Full shells are left out because they cannot take another electron. A 2p with 4 electrons
    // may enter, one with 6 may not.
    for (int i = 1; i <= nref; ++i) {
        const lsqn_rec& o = lsqnur(i);
        if (o.kind == 0 && occ(i) > 0 && occ(i) != full_shell(o.l) && o.n >= n_deb &&
            o.n <= n_fin && o.l <= l_fin)
            iorb_go(++nborb_go) = i;
    }
    // Shells below the last one run over all l up to n-1, and the last one stops at l_fin. From
    // n_deb = 2 to 4p this gives 2s 2p 3s 3p 3d 4s 4p. This order carries over to the numbering of
    // the built configurations.
    for (int n = n_deb; n <= n_fin; ++n) {
        const int lmax = n == n_fin ? l_fin : n - 1;
        for (int l = 0; l <= lmax; ++l) {
            std::string lab(kLabelLen, ' ');
            SET_OR(lab, n, l, rdif, kModeLS);
            // Searches up to the current norb, so for state 2 the correlation orbitals that state
            // 1 appended are found and reused instead of being entered twice.
            const int i = find_label(laborb_inp, norb, lab);
            if (i > 0) {
                // An orbital of the table with this label (empty in the reference) is reused.
                if (occ(i) > 0 || lsqnur(i).kind != 0 || i <= ncore) continue;
                bool listed = false;
                for (int k = 1; k <= nborb_go; ++k) listed = listed || iorb_go(k) == i;
                if (!listed) iorb_go(++nborb_go) = i;
                continue;
            }
            if (norb + 1 > maxorb) WR_ERM(true, true, "Too many orbitals when adding empty orbitals");
            append_orbital(laborb_inp, lsqnur, norb, n, l, rdif, lab);
            iorb_go(++nborb_go) = norb;
        }
    }
    if (nborb_go == 0)
        WR_ERI(true, true, "nborb_go", nborb_go, "No correlation orbitals can be defined");
}

// Takes both orbital sets label by label from two records, first the orbitals to excite from, then
// the correlation orbitals. Unknown correlation labels are appended to the table. Both lists are
// then put into a fixed order, so the configurations built from them do not depend on the order in
// which known labels were typed.
void CFGREAD_LSTLST(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                    FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int istate,
                    int ncore, FArray<int, 1>& iorb_or, int& nborb_or, FArray<int, 1>& iorb_go,
                    int& nborb_go) {
    int idebug = 0;
    NameGuard guard("cfgread_lstlst", idebug);
    const int s = istate;
    const int nref = norb;
    const int rdif = reference_dif(lsqnur, norb);
    auto occ = [&](int i) { return static_cast<int>(norcfg_st(i, 1, s)); };
    nborb_or = 0;
    nborb_go = 0;
    auto listed = [](const FArray<int, 1>& v, int nv, int i) {
        for (int k = 1; k <= nv; ++k)
            if (v(k) == i) return true;
        return false;
    };

    for (;;) {  // orbitals to excite from
        std::string lborb_wk;
        if (!next_label(lborb_wk)) break;
        const int i =
            occupied_electron_orbital(laborb_inp, lsqnur, nref, ncore, lborb_wk, "lborb_wk", occ);
        if (listed(iorb_or, nborb_or, i))
            WR_ERL(true, true, "lborb_wk", lborb_wk,
                   "This label for orbitals to be excited has already been used");
        iorb_or(++nborb_or) = i;
    }
    if (nborb_or == 0)
        WR_ERI(true, true, "nborb_or", nborb_or, "List of orbitals to use for excitations is empty");

    for (;;) {  // correlation orbitals
        std::string lborb_wk;
        if (!next_label(lborb_wk)) break;
        // The search includes orbitals appended earlier in this loop. A new label given twice is
        // therefore found the second time and stopped by the test on iorb_go instead of getting a
        // second table entry.
        int i = find_label(laborb_inp, norb, lborb_wk);
        // Occupied orbitals of the reference come first: they must be electrons, outside the core
        // and not full, or there would be no place for an excited electron.
        if (i > 0 && i <= nref && occ(i) > 0) {
            if (lsqnur(i).kind != 0)
                WR_ERL(true, true, "lborb_wk", lborb_wk, "Correlation Orbital is not for an electron");
            if (i <= ncore)
                WR_ERL(true, true, "lborb_wk", lborb_wk, "Correlation should not involve core orbitals");
            if (occ(i) == full_shell(lsqnur(i).l))
                WR_ERL(true, true, "lborb_wk", lborb_wk, "Correlation could not involve closed shells");
        } else if (i > 0) {
            // An orbital of the table that the reference leaves empty is reused.
            if (lsqnur(i).kind != 0)
                WR_ERL(true, true, "lborb_wk", lborb_wk, "Correlation Orbital is not for an electron");
            if (i <= ncore)
                WR_ERL(true, true, "lborb_wk", lborb_wk, "Correlation should not involve core orbitals");
        } else {
            if (norb + 1 > maxorb)
                WR_ERI(true, true, "norb", norb + 1, "Too many orbitals when adding correlation orbitals");
            int n = 0, l = 0, idiff = 0, ierr = 0;
            GETQN_LS(lborb_wk, n, l, idiff, ierr);
            if (ierr != 0) WR_ERM(true, true, "An error was found when building list of configuration");
            // The new orbital is stored with rdif, so a label that names another set must be
            // refused before it is appended.
            if (idiff != rdif)
                WR_ERI(true, true, "idiff", idiff,
                       "Correlation orbital must have same %dif flag as occupied orbitals");
            append_orbital(laborb_inp, lsqnur, norb, n, l, rdif, lborb_wk);
            i = norb;
        }
        if (listed(iorb_go, nborb_go, i))
            WR_ERL(true, true, "lborb_wk", lborb_wk,
                   "This label for orbitals to be excited has already been used");
        iorb_go(++nborb_go) = i;
    }
    if (nborb_go == 0)
        WR_ERI(true, true, "nborb_go", nborb_go, "List of orbitals to use for excitations is empty");

    // The orders of the lists fix the order of the generated configurations: the orbitals to
    // excite from in table order; the correlation orbitals with the occupied ones first (table
    // order), then the empty ones by n and l, then the rest as given.
    auto move_to = [](FArray<int, 1>& v, int nv, int& next, auto pred) {
        // Moves the first match at or after next to position next and shifts those in between up
        // by one, which keeps their relative order. With 7 3 5, next = 1 and a match on 5 the list
        // becomes 5 7 3 and next = 2. Without a match nothing changes.
        for (int k = next; k <= nv; ++k) {
            if (pred(v(k))) {
                const int e = v(k);
                for (int m = k; m > next; --m) v(m) = v(m - 1);
                v(next++) = e;
                return;
            }
        }
    };
    int next = 1;
    for (int i = 1; i <= nref; ++i) move_to(iorb_or, nborb_or, next, [&](int e) { return e == i; });
    next = 1;
    for (int i = 1; i <= nref; ++i)
        if (occ(i) > 0 && lsqnur(i).kind == 0)
            move_to(iorb_go, nborb_go, next, [&](int e) { return e == i; });
    // Only the (n, l) of the orbitals still to place can match (a label is the canonical label of
    // its own n and l), so the scan goes over those pairs, ascending, and not over every n and l
    // up to the largest n given (which may be in the thousands).
    std::vector<std::pair<int, int>> nl;
    // Starts at next because the occupied orbitals are already in place and must not move again.
    for (int k = next; k <= nborb_go; ++k) nl.emplace_back(lsqnur(iorb_go(k)).n, lsqnur(iorb_go(k)).l);
    std::sort(nl.begin(), nl.end());
    nl.erase(std::unique(nl.begin(), nl.end()), nl.end());
    for (const auto& [n, l] : nl) {
        std::string lab(kLabelLen, ' ');
        SET_OR(lab, n, l, rdif, kModeLS);
        move_to(iorb_go, nborb_go, next,
                [&](int e) { return laborb_inp(e) == lab && occ(e) == 0; });
    }
}

// For each state, reads one reference configuration, gets the two orbital sets from CFGREAD_LSTBLD
// or CFGREAD_LSTLST, and appends all allowed single and then double excitations. Two yes/no
// records follow; the second one may announce further configurations given explicitly. The
// reference is configuration 1, and the built ones are numbered from 2 in loop order.
void CFGREAD_BLD(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                 FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& nconf_st1,
                 int& nconf_st2, int nlev, int iopt_build) {
    int idebug = 0;
    NameGuard guard("cfgread_bld", idebug);
    // The second particle number matters only when a second state is computed.
    if (state_pair.nbeli == 1 || (nlev == 2 && state_pair.nbelf == 1))
        WR_ERM(true, true, "Building correlation configurations for 1 particle systems is input error");
    if (idebug > 0) WR_TITL(true);
    clear_tables(norcfg_st);
    norb = 0;
    int& ncore = Mod_ConfigParam.ncore;
    ncore = 0;
    nconf_st2 = 0;
    int nb_expected = state_pair.nbeli;
    for (int s = 1; s <= nlev; ++s) {
        int nconf = 0;
        bool lend = false;
        int ierr = 0;
        while (!lend) {
            CFGREAD_ONE(laborb_inp, lsqnur, norcfg_st, maxorb, maxncf, norb, ncore, nb_expected,
                        nconf, s, ierr, lend);
            if (ierr != 0) return;
        }
        if (nconf > 1) {
            state_line(s);
            WR_ERI(true, true, "nconf", nconf,
                   "The reference state should be defined as a single configuration");
        }
        const int rdif = reference_dif(lsqnur, norb);
        // The loop covers the whole table, so for state 2 it includes the orbitals entered for
        // state 1. Both states must therefore use one and the same electron orbital set.
        for (int i = 1; i <= norb; ++i)
            if (lsqnur(i).kind == 0 && lsqnur(i).dif != rdif)
                WR_ERL(true, true, "labor", laborb_inp(i),
                       " All orbitals of the reference state should have same %dif flag");

        // Must be taken before the builders run, since they append orbitals. It marks where the
        // reference occupations end in a new column.
        const int nref = norb;
        // An orbital enters iorb_or at most once and comes from the first nref entries, so nref
        // places are enough.
        FArray<int, 1> iorb_or(std::max(nref, 1));
        FArray<int, 1> iorb_go(maxorb + nref);
        int nborb_or = 0, nborb_go = 0;
        if (iopt_build == kBuildFromBounds)
            CFGREAD_LSTBLD(laborb_inp, lsqnur, norcfg_st, maxorb, maxncf, norb, s, ncore, iorb_or,
                           nborb_or, iorb_go, nborb_go);
        else if (iopt_build == kBuildFromLists)
            CFGREAD_LSTLST(laborb_inp, lsqnur, norcfg_st, maxorb, maxncf, norb, s, ncore, iorb_or,
                           nborb_or, iorb_go, nborb_go);
        else
            WR_ERI(true, true, "iopt_build", iopt_build,
                   "This option (iopt_build) to build correlation configurations is not implemented  ");

        auto refocc = [&](int i) { return static_cast<int>(norcfg_st(i, 1, s)); };
        if (idebug >= 1) {
            auto table = [&](const char* head, const FArray<int, 1>& v, int nv, const char* count) {
                listing(head);
                listing("     nq     lq  occup    label");
                for (int k = 1; k <= nv; ++k) {
                    const int i = v(k);
                    listing(fmt::I(lsqnur(i).n, 7) + fmt::I(lsqnur(i).l, 7) + fmt::I(refocc(i), 7) +
                            fmt::A(laborb_inp(i), 9));
                }
                if (idebug >= 3) {
                    listing(std::string(count) + fmt::I(nv, 4));
                    listing(" Total # of orbitals" + fmt::I(norb, 4));
                }
            };
            table(" Debug cfgread_bld: List of orbitals used for excitations", iorb_or, nborb_or,
                  " Debug cfgread_bld: # of orbitals involved in excitations");
            table(" Debug cfgread_bld: List of orbitals used for correlation", iorb_go, nborb_go,
                  " Debug cfgread_bld: # of orbitals involved in correlation");
        }
        auto lab = [&](int i) { return laborb_inp(i); };
        // Copies the reference, then moves one or two electrons; a2 = 0 and b2 = 0 mark a single
        // excitation. With reference 2 2 1 and an empty fourth orbital, a = 2 and b = 4 give 2 1 1
        // 1. With a2 equal to a, two electrons leave the same orbital. The core comes along with
        // the copy.
        auto append = [&](int a, int a2, int b, int b2) {
            if (++nconf > maxncf)
                WR_ERM(true, true, "Too many configurations when building sinle excitations");
            for (int i = 1; i <= static_cast<int>(norcfg_st.extent(1)); ++i)
                norcfg_st(i, nconf, s) = i <= nref ? norcfg_st(i, 1, s) : int16_t{0};
            norcfg_st(a, nconf, s) = static_cast<int16_t>(norcfg_st(a, nconf, s) - 1);
            if (a2 > 0) norcfg_st(a2, nconf, s) = static_cast<int16_t>(norcfg_st(a2, nconf, s) - 1);
            norcfg_st(b, nconf, s) = static_cast<int16_t>(norcfg_st(b, nconf, s) + 1);
            if (b2 > 0) norcfg_st(b2, nconf, s) = static_cast<int16_t>(norcfg_st(b2, nconf, s) + 1);
        };
        // The parity of a configuration follows from the sum of l over its electrons, so a single
        // excitation keeps it only when both orbitals have l even or both odd.
        auto lpar = [&](int i) { return lsqnur(i).l % 2; };

        if (idebug >= 2) listing(" Debug cfgread_bld: Now handling single excitations");
        // Runs from the last orbital of the list to the first, so the excitations from the last
        // one get the lowest numbers. No test for room in b is needed, because neither builder
        // puts a full shell into iorb_go.
        for (int ia = nborb_or; ia >= 1; --ia) {
            const int a = iorb_or(ia);
            for (int ib = 1; ib <= nborb_go; ++ib) {
                const int b = iorb_go(ib);
                if (lpar(a) == lpar(b) && b != a) {
                    append(a, 0, b, 0);
                    if (idebug >= 2)
                        listing(" Keep & store single excitation  " + lab(a) + " => " + lab(b));
                } else if (idebug >= 3) {
                    listing(" Forbidden single excitation     " + lab(a) + " => " + lab(b));
                }
            }
        }
        if (idebug >= 2) listing(" Debug cfgread_bld: Now handling double excitations");
        for (int i = nborb_or; i >= 1; --i) {
            const int a = iorb_or(i);
            // With i2 <= i each pair is taken once: two orbitals give (2,2), (2,1) and (1,1). The
            // pair of an orbital with itself needs at least two electrons there.
            for (int i2 = i; i2 >= 1; --i2) {
                const int a2 = iorb_or(i2);
                if (a2 == a && refocc(a) < 2) {
                    if (idebug >= 3)
                        listing(" No double excitation from       (" + lab(a) + ", " + lab(a) + ")");
                    continue;
                }
                const int parity = (lsqnur(a).l + lsqnur(a2).l) % 2;
                for (int j = 1; j <= nborb_go; ++j) {
                    const int b = iorb_go(j);
                    for (int j2 = 1; j2 <= j; ++j2) {
                        const int b2 = iorb_go(j2);
                        // The sum of l must keep its parity, so two electrons may each change
                        // parity if both do. A target equal to a source would give a single
                        // excitation or the reference again. When both electrons go to the same
                        // orbital it needs two free places: a 2p with 5 electrons has 6-5 = 1 and
                        // is refused.
                        const bool ok =
                            (lsqnur(b).l + lsqnur(b2).l) % 2 == parity && b != a && b != a2 &&
                            b2 != a && b2 != a2 &&
                            (b2 != b || full_shell(lsqnur(b).l) - refocc(b) >= 2);
                        if (ok) {
                            append(a, a2, b, b2);
                            if (idebug >= 2)
                                listing(" Keep & store double excitation  (" + lab(a) + ", " +
                                        lab(a2) + ") => (" + lab(b) + ", " + lab(b2) + ")");
                        } else if (idebug >= 3) {
                            listing(" Not allowed double excitation   (" + lab(a) + ", " + lab(a2) +
                                    ") => (" + lab(b) + ", " + lab(b2) + ")");
                        }
                    }
                }
            }
        }

        // The first yes/no record is stored per state for the later step to jj coupling; it does
        // not change the list built here.
        int iyn = 0;
        bool lyn = false;
        REC_YN(iyn, lyn);
        Mod_CfgList.keep_single_st(s) = iyn;
        if (idebug > 0)
            listing(lyn ? " **** When switching to jj coupling include single Brillouins's "
                          "excitations **** "
                        : " **** When switching to jj coupling exclude single Brillouins's "
                          "excitations **** ");
        // The second record reuses iyn and lyn, so the first answer has to be stored before this
        // call.
        REC_YN(iyn, lyn);
        if (lyn) {
            // lend is still true from reading the reference and must be cleared, or the loop would
            // not run. The added configurations continue the numbering, and CFGREAD_ONE compares
            // them with the reference and with all the built ones. An empty list is accepted here
            // because nconf is no longer 0.
            lend = false;
            while (!lend) {
                CFGREAD_ONE(laborb_inp, lsqnur, norcfg_st, maxorb, maxncf, norb, ncore, nb_expected,
                            nconf, s, ierr, lend);
                if (ierr != 0) return;
            }
        }
        (s == 1 ? nconf_st1 : nconf_st2) = nconf;
        nb_expected = state_pair.nbelf;
    }
}

}  // namespace krv
