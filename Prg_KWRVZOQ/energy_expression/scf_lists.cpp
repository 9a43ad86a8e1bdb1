// SCF lists of the energy expression: the mixing-coefficient input, the reader of the
// energy-expression file's coefficient blocks, the scaling by the mixing coefficients and the
// cursors over the lists.
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Prepares the mixing coefficients and the coefficient lists of the energy expression, and hands
// list entries out to callers. INKWRV first fills and normalises level_state.cw, then reads the
// blocks in file order, from text or from binary records, into Mod_CofAng, and finally copies the
// unscaled coefficients. SCF_LISTS_SCALE multiplies that copy by pairs of cw, so it can be
// repeated after each change of cw; SCF_LISTS_UNSCALE restores the copy. The cursors CRKHDF,
// COEHDF, CRKBRE and CRKRET read the lists in their present state, add neighbouring entries with
// the same key and, for a given orbital, divide by its current occupation, so scaling and
// occupations must be up to date before they are used.
constexpr double kTiny = 1.0e-40;
constexpr int kEnerMulti = 1;  // run_options.iener: multiconfiguration
constexpr int kEnerEal = 2;    // extended average level
constexpr int kEnerRci = 3;    // configuration interaction
constexpr int kMaxLabelErrors = 25;
constexpr int kCoupling1 = 1;  // icoupl value whose subshell capacity is 4|kappa| + 2

bool excluded(int c) { return (Mod_CfgList.avoid_cfg(c) & 1) != 0; }

// The number in the current orbital order of an orbital numbered in the file's order (0, an
// empty slot, stays 0).  Before the canonical ordering of the SCF stage both orders agree.
int current_orbital(int file_orbital) {
    // A number outside 1..maxorb is passed through unchanged, which leaves it to current_slots to
    // reject it as damage.
    if (!level_state.lorb_sorted || file_orbital < 1 || file_orbital > maxorb) return file_orbital;
    return Mod_OrbSort.iorb_newpos(file_orbital);
}

[[noreturn]] void read_failure() {
    WR_ERF(true, true, " Error when reading file iba_fil (record missing or damaged)", io_units.iba_fil);
    stop_run(kExitFatal);  // not reached
}

// ---- mixing coefficients -----------------------------------------------------------------

void read_replacement_rule(double& thr_cw, double& fac_cw, int icmul, bool first_pass) {
    // The first pass reads the two numbers from the input deck and writes them as one record;
    // later passes take them back from that record. The 16 bytes tested are its two 8-byte reals,
    // threshold first.
    const int unit = io_units.iscr_scfin;
    if (!first_pass) {
        fio::RecordReader r(unit);
        if (r.read() != 0 || r.size() < 16)
            WR_ERI(true, true, "icmul", icmul, " replacement rule cannot be read back from the SCF-input file");
        thr_cw = r.r8();
        fac_cw = r.r8();
        return;
    }
    int nrep = 1, at_end = 0;
    REC_NR(thr_cw, nrep, 0, at_end);
    if (at_end != 0)
        WR_ERI(true, true, "icmul", icmul, " a threshold for mixing coefficient has not been provided");
    REC_NR(fac_cw, nrep, 0, at_end);
    if (at_end != 0)
        WR_ERI(true, true, "icmul", icmul, " a replacement factor for mixing coefficient has not been provided");
    fio::RecordWriter(unit).r8(thr_cw).r8(fac_cw).write();
}

void drop_excluded(int c) {
    listing({" Mixing coefficient of configuration", fmt::I(c, 5),
             " dropped: a Brillouin single excitation is not included in the SCF"});
}

// The first pass reads pairs of CSF number and coefficient from the deck and copies the accepted
// ones to the scratch unit; later passes replay that copy. CSFs that are not mentioned keep the
// value cw already has.
void read_given_coefficients(bool first_pass) {
    const int unit = io_units.iscr_scfin;
    const int nconf = Mod_ConfigParam.nconf;
    FArray<double, 1>& cw = level_state.cw;
    auto check_csf = [&](int c) {
        if (c < 1 || c > nconf)
            WR_ERI(true, true, "i", c, " is not a configuration state function of this level");
    };
    if (!first_pass) {
        for (;;) {
            fio::RecordReader r(unit);
            if (r.read() != 0 || r.size() < 12)
                WR_ERM(true, true, " Mixing coefficients cannot be read back from the SCF-input file");
            const int c = r.i4();
            const double v = r.r8();
            // A number below 1 is the end mark written by the first pass, so it has to be tested
            // before check_csf, which would treat it as an error.
            if (c < 1) return;
            check_csf(c);
            cw(c) = v;
        }
    }
    for (;;) {
        int c = 0, at_end = 0, nrep = 1;
        REC_1I(c, 0, at_end);
        if (at_end != 0) break;
        check_csf(c);
        double v = 0.0;
        REC_NR(v, nrep, 0, at_end);
        if (at_end != 0)
            WR_ERI(true, true, "i", c, " a mixing coefficient has not been provided for this configuration");
        // The pair has been read in full by now, so skipping it leaves the input at the next pair;
        // because it is not recorded, later passes do not see it either.
        if (excluded(c)) {
            drop_excluded(c);
            continue;
        }
        cw(c) = v;
        fio::RecordWriter(unit).i4(c).r8(v).write();
    }
    // Without this end mark a later pass would run on into the next record of the unit.
    fio::RecordWriter(unit).i4(-1).r8(0.0).write();
}

// cw(c) = sqrt of the product over the open subshells of C(capacity, occupation), formed in
// floating point: a product of binomials is at least 1, so it can only overflow to infinity.
void statistical_weights() {
    const int nconf = Mod_ConfigParam.nconf;
    const int norb = Mod_deforbit.norb;
    FArray<double, 1>& cw = level_state.cw;
    for (int c = 1; c <= nconf; ++c) {
        double w = 1.0;
        for (int o = 1; o <= norb; ++o) {
            const int q = Mod_CfgList.norcon(o, c);
            if (q <= 0) continue;
            const int kap = std::abs(Mod_deforbit.jjqnum(o).kappa);
            // Outside the special coupling a subshell holds 2|kappa| electrons: for kappa = -2 the
            // capacity is 4, and two electrons contribute C(4, 2) = 6. If that is the only open
            // subshell, cw is sqrt(6) before normalisation.
            const int cap = run_options.icoupl == kCoupling1 ? 4 * kap + 2 : 2 * kap;
            // A full subshell has one arrangement and would multiply by 1, so the call is skipped.
            if (q != cap) w *= static_cast<double>(IFACTO(cap, q));
        }
        if (!std::isfinite(w))
            WR_ERI(true, true, "i", c, " Statistical weight of this configuration overflows");
        cw(c) = std::sqrt(w);
    }
}

// Scales the coefficients to unit norm: 3 and 4 become 0.6 and 0.8. When icmul is not 0, a CSF
// that takes part must have a non-zero coefficient, except in a configuration-interaction run,
// where the diagonalisation may leave it out.
void normalise(int icmul) {
    const int nconf = Mod_ConfigParam.nconf;
    FArray<double, 1>& cw = level_state.cw;
    double s = 0.0;
    for (int c = 1; c <= nconf; ++c) {
        if (excluded(c)) continue;
        if (std::fabs(cw(c)) > kTiny) {
            s += cw(c) * cw(c);
        } else if (icmul != 0 && run_options.iener != kEnerRci) {
            WR_ERI(true, true, "i", c, " Coefficient weight not defined in a KWRV or EAL calculation");
        }
    }
    if (s <= kTiny) {
        // A multiconfiguration run may start with no coefficients at all; the other modes report
        // an error, and returning here also avoids dividing by zero.
        if (run_options.iener == kEnerMulti) return;
        WR_ERM(true, true, " No coefficient weight has been defined in a RCI or EAL calculation");
        return;
    }
    const double f = 1.0 / std::sqrt(s);
    for (int c = 1; c <= nconf; ++c) cw(c) *= f;
}

// ---- energy-expression file ----------------------------------------------------------------

// One formatted line of n integers of width w.
void read_int_line(int unit, int n, int w, int* out) {
    std::string line;
    if (!fio::read_line(unit, line)) read_failure();
    // Number k occupies the columns k*w to (k+1)*w - 1, counted from 0. Blanks are dropped, and a
    // blank field or a line that ends early gives 0, as in Fortran fixed-format input.
    for (int k = 0; k < n; ++k) {
        std::string digits;
        for (std::size_t i = static_cast<std::size_t>(k * w); i < static_cast<std::size_t>((k + 1) * w) && i < line.size(); ++i)
            if (line[i] != ' ') digits += line[i];
        out[k] = 0;
        if (digits.empty()) continue;
        std::size_t used = 0;
        try {
            out[k] = std::stoi(digits, &used);
        } catch (...) {
            read_failure();
        }
        // std::stoi stops at the first character that does not fit, so "12x" would pass as 12
        // without this comparison.
        if (used != digits.size()) read_failure();
    }
}

// One entry of a coefficient block: coefficient, tag, CSF pair, k and the four orbitals in the
// current numbering.
struct Entry {
    double coef = 0.0;
    char tag = ' ';
    int ci = 0, cj = 0, k = 0;
    int o[4] = {0, 0, 0, 0};
};

// Reading state of one block of a formatted file.
struct BlockReader {
    const char* label_error;  // the non-fatal report of an unknown label
    const char* too_many;     // the fatal report after too many of them
    int slots[4] = {0, 0, 0, 0};  // orbitals of the last entry (an unknown label keeps its slot)
    bool end_seen = false;    // a label read met the block's closing record
    bool stop = false;        // the label reader failed (looping mode): stop reading

    void unresolved() {
        WR_ERM(false, true, label_error);
        // The count starts from 0 in each block, because FileInput clears it, so the limit applies
        // to one block and not to the whole file.
        ++Mod_TracErr.nerr;
        if (Mod_TracErr.nerr > kMaxLabelErrors) WR_ERM(true, true, too_many);
    }
    // The four labels of an entry, looked up among the current labels.
    void labels() {
        for (int s = 0; s < 4; ++s) {
            // Once the closing record has been met, the remaining labels are reported without
            // reading further; another read would take text that belongs to the next block.
            if (end_seen) {
                unresolved();
                continue;
            }
            std::string lab;
            int istat = 0, ierr = 0;
            GET_LA(lab, istat, ierr);
            if (ierr != 0) {
                stop = true;
                return;
            }
            if (istat != 0) {
                end_seen = true;
                unresolved();
                continue;
            }
            int found = 0;
            for (int i = 1; i <= Mod_deforbit.norb && found == 0; ++i)
                if (Mod_deforbit.laborb_jj(i) == lab) found = i;
            if (found == 0)
                unresolved();
            else
                slots[s] = found;
        }
    }
    static double real() {
        double v = 0.0;
        int nrep = 1, at_end = 0;
        REC_NR(v, nrep, 0, at_end);
        if (at_end != 0) read_failure();
        return v;
    }
    static int integer() {
        int v = 0, at_end = 0;
        REC_1I(v, 0, at_end);
        if (at_end != 0) read_failure();
        return v;
    }
    // The leading fields of an entry: the coefficient, the tag (character tag_at of the label
    // read with it), the CSF pair and k, then the four orbital labels.  False when the label
    // reader stopped.
    bool entry(int tag_at, Entry& t) {
        // The calls follow the order of the fields in the file and cannot be rearranged. The tag
        // is picked up right after the coefficient because it sits in the label buffer of that
        // read, which a later read may overwrite.
        t.coef = real();
        t.tag = input_buffer.inplab[tag_at];
        t.ci = integer();
        t.cj = integer();
        t.k = integer();
        labels();
        if (stop) return false;
        std::copy(slots, slots + 4, t.o);
        return true;
    }
    // The closing record: one line whose first four characters are "end ".
    void closing(int unit) {
        // If a label read has already consumed the closing record, reading another one here would
        // swallow the start of the next block.
        if (!end_seen) {
            std::string line;
            if (!fio::read_record(unit, line, 4)) read_failure();
            for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Three characters of the lowercased line are compared, so "END" and "end" both pass.
            if (line.compare(0, 3, "end") != 0) read_failure();
        }
        // Drops what the scanner still holds, so that the next block begins with a fresh record.
        scanner_next_record();
    }
};

// The closing record of a block: in a formatted file the "end" line, in an unformatted one a
// record whose first byte is "e".
void close_block(BlockReader& br, int unit, bool unf) {
    if (!unf) {
        br.closing(unit);
        return;
    }
    fio::RecordReader r(unit);
    if (r.read() != 0 || r.size() < 1) read_failure();
    if (r.i1() != 'e') read_failure();
}

// One fixed-size entry of an unformatted block.
template <class Rec>
Rec read_record(int unit) {
    fio::RecordReader r(unit);
    Rec e;
    // The bytes go straight into the struct, so its layout has to match the record on file. A
    // shorter record is damage; extra bytes at its end are ignored.
    if (r.read() != 0 || r.size() < sizeof(e)) read_failure();
    r.bytes(&e, sizeof(e));
    return e;
}

// The orbitals o1..o4 of an unformatted entry in the current numbering; one out of range is a
// damaged record.
template <class Rec>
void current_slots(const Rec& e, int o[4]) {
    const int raw[4] = {e.o1, e.o2, e.o3, e.o4};
    for (int s = 0; s < 4; ++s) {
        o[s] = current_orbital(raw[s]);
        // 0 is allowed, because it marks an empty slot in entries with fewer than four orbitals.
        if (o[s] < 0 || o[s] > Mod_deforbit.norb) read_failure();
    }
}

// One entry of a Coulomb or retardation block in either form (tag_at: see BlockReader::entry).
// False when the label reader stopped.
bool read_entry(BlockReader& br, int unit, bool unf, int tag_at, Entry& t) {
    if (!unf) return br.entry(tag_at, t);
    const cof_lab_rec e = read_record<cof_lab_rec>(unit);
    t.coef = e.coef;
    t.tag = e.tag;
    t.ci = e.worda;
    t.cj = e.wordb;
    t.k = e.k;
    current_slots(e, t.o);
    return true;
}

// Stores a Coulomb entry in a standard orbital order, so that the same integral written in
// different ways gets the same key and the cursors can add it up. Two-orbital kinds leave the
// second pair at 0. CSF numbers, k and orbitals are kept in 16 bits and have to fit there.
void store_coulomb(int n, char tag, double coef, int ci, int cj, int k, const int o[4]) {
    cofcoul_rec& e = Mod_CofAng.cofcoul(n);
    e.coef = coef;
    e.icsf = static_cast<int16_t>(std::min(ci, cj));
    e.jcsf = static_cast<int16_t>(std::max(ci, cj));
    e.k = static_cast<int16_t>(std::max(k, 0));
    const int a = o[0], b = o[1], c = o[2], d = o[3];
    int lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    switch (tag) {
        case 'o': lo1 = std::min(a, b); hi1 = std::max(a, b); break;
        case 'f': lo1 = std::min(a, c); hi1 = std::max(a, c); break;
        case 'g':
            // Two spellings of the pair are accepted: orbitals (2, 5, 2, 5) take a and b, while
            // (2, 2, 5, 5) take a and c; both are stored as (2, 5).
            if (a == c && b == d) {
                lo1 = std::min(a, b);
                hi1 = std::max(a, b);
            } else {
                lo1 = std::min(a, c);
                hi1 = std::max(a, c);
            }
            break;
        case 'r': {
            lo1 = std::min(a, b);
            hi1 = std::max(a, b);
            lo2 = std::min(c, d);
            hi2 = std::max(c, d);
            // Each pair is ordered first, then the pairs by their lower member: (5, 3, 4, 1)
            // becomes (3, 5) and (1, 4), stored as 1, 4, 3, 5. The two members of a pair stay
            // together, which others relies on.
            if (lo2 < lo1) {
                std::swap(lo1, lo2);
                std::swap(hi1, hi2);
            }
            FArray<int, 1>& flag = Mod_ScfState.iorb_flag;
            if (flag.allocated())
                for (int s = 0; s < 4; ++s)
                    if (o[s] >= 1 && std::abs(flag(o[s])) == 1) flag(o[s]) *= 2;
            break;
        }
        default:
            WR_ERL(true, true, " labsr", std::string(1, tag),
                   " should be f, g, r or o when reading Coulomb integrals");
            return;
    }
    e.o1 = static_cast<int16_t>(lo1);
    e.o2 = static_cast<int16_t>(hi1);
    e.o3 = static_cast<int16_t>(lo2);
    e.o4 = static_cast<int16_t>(hi2);
}

// The orbitals stay in file order here, unlike in store_coulomb, because CRKRET reports through
// islot which place in a pair the orbital had.
void store_slot_order(cofcoul_rec& e, double coef, int ci, int cj, int k, const int o[4]) {
    e.coef = coef;
    e.icsf = static_cast<int16_t>(std::min(ci, cj));
    e.jcsf = static_cast<int16_t>(std::max(ci, cj));
    e.k = static_cast<int16_t>(k);
    e.o1 = static_cast<int16_t>(o[0]);
    e.o2 = static_cast<int16_t>(o[1]);
    e.o3 = static_cast<int16_t>(o[2]);
    e.o4 = static_cast<int16_t>(o[3]);
}

// Returns false when the reading stopped early.
bool read_coulomb_block(int unit, bool unf) {
    const int nbint = cofang_counts.nbint;
    if (nbint > 0) allocate_checked(Mod_CofAng.cofcoul, "cofcoul", nbint);
    BlockReader br{"Coulomb integrals: error for orbital labels in ascii file",
                   "Too many errors in reading Coulomb coefficients"};
    // With nbint at 0 nothing is allocated or read, but the closing record is still consumed
    // below, so the unit stands at the next block.
    for (int n = 1; n <= nbint; ++n) {
        Entry t;
        if (!read_entry(br, unit, unf, 1, t)) return false;
        store_coulomb(n, t.tag, t.coef, t.ci, t.cj, t.k, t.o);
    }
    close_block(br, unit, unf);
    return true;
}

bool read_magnetic_block(int unit, bool unf) {
    const int nb = cofang_counts.nbmag_st;
    if (nb > 0) allocate_checked(Mod_CofAng.cofbreit, "cofbreit", nb);
    BlockReader br{"Magnetic integrals: error for orbital labels in ascii file",
                   "Too many errors in reading Breit magnetic coefficients"};
    for (int n = 1; n <= nb; ++n) {
        Entry t;
        double c2 = 0.0;  // the second coefficient, after the labels
        if (unf) {
            const cofbreit_lab_rec x = read_record<cofbreit_lab_rec>(unit);
            t.tag = x.tag;
            t.coef = x.coef1;
            c2 = x.coef2;
            t.ci = x.icsf;
            t.cj = x.jcsf;
            t.k = x.k;
            current_slots(x, t.o);
        } else {
            if (!br.entry(3, t)) return false;
            // In the text form the second coefficient follows the four labels, so it can be read
            // only after entry has returned; the binary record holds both together.
            c2 = BlockReader::real();
        }
        if (t.tag != 'm')
            WR_ERL(true, true, " labsr", std::string(1, t.tag), " should be m when reading magnetic integrals");
        cofbreit_rec& e = Mod_CofAng.cofbreit(n);
        e.coef1 = t.coef;
        e.coef2 = c2;
        e.icsf = static_cast<int16_t>(std::min(t.ci, t.cj));
        e.jcsf = static_cast<int16_t>(std::max(t.ci, t.cj));
        e.k = static_cast<int16_t>(t.k);
        e.a = static_cast<int16_t>(t.o[0]);
        e.b = static_cast<int16_t>(t.o[1]);
        e.c = static_cast<int16_t>(t.o[2]);
        e.d = static_cast<int16_t>(t.o[3]);
    }
    close_block(br, unit, unf);
    return true;
}

bool read_retardation_block(int unit, bool unf) {
    const int nb = cofang_counts.nb_cofret;
    if (nb > 0) allocate_checked(Mod_CofAng.cofret, "cofret", nb);
    BlockReader br{"Retardation integrals: error for orbital labels in ascii file",
                   "Too many errors in reading Breit retardation coefficients"};
    for (int n = 1; n <= nb; ++n) {
        Entry t;
        // The tag is character 3 of the label for this block and the magnetic one, but character 1
        // for Coulomb entries.
        if (!read_entry(br, unit, unf, 3, t)) return false;
        if (t.tag != 't')
            WR_ERL(true, true, " labsr", std::string(1, t.tag), " should be t when reading retardation integrals");
        store_slot_order(Mod_CofAng.cofret(n), t.coef, t.ci, t.cj, t.k, t.o);
    }
    close_block(br, unit, unf);
    return true;
}

void cpu_line(const char* text, double seconds) {
    listing("");
    listing("");
    listing({text, fmt::F(seconds, 12, 3), " seconds"});
}

// While the blocks are read the free-field scanner reads from the energy-expression unit; the
// deck's unit, its scanner position and the error count of the caller come back on every way out.
class FileInput {
public:
    // The caller's state is saved before anything is redirected. The final scanner call drops the
    // rest of the current deck record, so that the first value really comes from the new unit.
    FileInput() : iin_(io_units.iin), buffer_(input_buffer), saved_nerr_(Mod_TracErr.nerr) {
        Mod_TracErr.nerr = 0;
        io_units.iin = io_units.iba_fil;
        scanner_next_record();
    }
    ~FileInput() {
        io_units.iin = iin_;
        input_buffer = buffer_;
        // Added and not assigned, so errors of the block being read survive an early return along
        // with the saved ones.
        Mod_TracErr.nerr += saved_nerr_;
    }
    // The block's count joins the saved one and the next block counts from 0.
    void end_block() {
        // With 2 errors from the caller and 3 in the first block, the saved count becomes 5 and
        // the next block starts again at 0.
        saved_nerr_ += Mod_TracErr.nerr;
        Mod_TracErr.nerr = 0;
    }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

private:
    int iin_;
    InputBuffer buffer_;
    int saved_nerr_;
};

// Keeps the coefficients as read. Scaling starts from this copy each time, so repeated scaling
// does not accumulate factors. It has to run after the blocks are read and before SCF_LISTS_SCALE
// is first called.
void copy_plain() {
    Mod_CofAng_t& m = Mod_CofAng;
    const cofang_counts_t& n = cofang_counts;
    if (n.nbint > 0) {
        allocate_checked(m.cofcoul_plain, "cofcoul_plain", n.nbint);
        for (int i = 1; i <= n.nbint; ++i) m.cofcoul_plain(i) = m.cofcoul(i).coef;
    }
    if (n.nbmag_st > 0) {
        allocate_checked(m.cofbreit_plain, "cofbreit_plain", 2, n.nbmag_st);
        for (int i = 1; i <= n.nbmag_st; ++i) {
            m.cofbreit_plain(1, i) = m.cofbreit(i).coef1;
            m.cofbreit_plain(2, i) = m.cofbreit(i).coef2;
        }
    }
    if (n.nb_cofret > 0) {
        allocate_checked(m.cofret_plain, "cofret_plain", n.nb_cofret);
        for (int i = 1; i <= n.nb_cofret; ++i) m.cofret_plain(i) = m.cofret(i).coef;
    }
}

}  // namespace

void INKWRV(double& thr_cw, double& fac_cw, int icmul, bool first_pass) {
    NameGuard guard("inkwrv");
    const int nconf = Mod_ConfigParam.nconf;
    FArray<double, 1>& cw = level_state.cw;
    if (!cw.allocated() || static_cast<int>(cw.size()) < nconf) {
        // The old values are copied out before allocate replaces the array. The new size is at
        // least maxncf, so smaller levels that follow do not trigger another allocation.
        FArray<double, 1> old = cw;
        cw.allocate(std::max(nconf, maxncf));
        cw.fill(0.0);
        for (long c = 1; c <= std::min<long>(old.size(), nconf); ++c) cw(c) = old(c);
    }

    // 1-2. Mixing coefficients.
    if (icmul >= 3) {
        read_replacement_rule(thr_cw, fac_cw, icmul, first_pass);
    } else {
        if (icmul == -1 || icmul == 1 || icmul == 2)
            read_given_coefficients(first_pass);
        else if (icmul <= -2)
            statistical_weights();
        // Excluded CSFs are cleared before normalise, so the final unit norm is carried by the
        // participating CSFs alone.
        for (int c = 1; c <= nconf; ++c)
            if (excluded(c)) cw(c) = 0.0;
        normalise(icmul);
    }

    // 3. Counters.
    SCF_LISTS_RELEASE();
    // Lists and counters are cleared together, also for the extended average level, which returns
    // next; otherwise loops over the counters could reach released lists.
    cofang_counts = {};
    if (run_options.iener == kEnerEal) return;

    // 4-5. Totals.
    const int unit = io_units.iba_fil;
    const bool unf = run_options.lunform;
    // Lives until the function ends, so each return below, including the early ones, gives the
    // deck's unit and scanner position back.
    FileInput input;
    double t0 = 0.0;
    CPUSECON(t0);
    int tot[6] = {0, 0, 0, 0, 0, 0};
    if (unf) {
        fio::RecordReader r(unit);
        if (r.read() != 0 || r.size() < 6 * sizeof(int32_t)) read_failure();
        for (int& t : tot) t = r.i4();
    } else {
        read_int_line(unit, 6, 10, tot);
    }
    for (int t : tot)
        if (t < 0) read_failure();
    const bool breit = run_options.nbreit > 0;
    cofang_counts_t& n = cofang_counts;
    // The counters also serve as offsets into one Coulomb list. Totals 10, 4, 6, 3 give nb_fkgk =
    // 14, nb_twoel = 20 and nbint = 23: tag 'r' entries are expected at 15 to 20 and tag 'o'
    // entries at 21 to 23. The file has to keep this order, since the cursors and the scaling rely
    // on the offsets.
    n.nb_fk = tot[0];
    n.nb_fkgk = tot[0] + tot[1];
    n.nb_rk = tot[2];
    n.nb_twoel = n.nb_fkgk + tot[2];
    n.nb_cofoei = tot[3];
    n.nbint = n.nb_twoel + tot[3];
    // The Breit blocks are read only with the full Breit option; otherwise no list exists.
    n.nbmag_st = breit ? tot[4] : 0;
    n.nb_cofret = breit ? tot[5] : 0;

    // 6-7. Coulomb block.
    if (!read_coulomb_block(unit, unf)) return;
    n.nb_rk_lag = n.nb_rk;
    n.nb_oei_lag = n.nb_cofoei;
    input.end_block();
    double t1 = 0.0;
    CPUSECON(t1);
    cpu_line(" CPU Time for reading/Decoding Coulomb Integrals from file was ", t1 - t0);

    // 8-11. Breit blocks.
    if (breit) {
        if (!read_magnetic_block(unit, unf)) return;
        input.end_block();
        if (!read_retardation_block(unit, unf)) return;
        double t2 = 0.0;
        CPUSECON(t2);
        cpu_line(" CPU Time for reading/decoding Magnetic Integrals from file was ", t2 - t1);
    }
    copy_plain();
}

void SCF_LISTS_SCALE() {
    Mod_CofAng_t& m = Mod_CofAng;
    const cofang_counts_t& n = cofang_counts;
    const FArray<double, 1>& cw = level_state.cw;
    // Scaling starts after the first nb_fkgk entries, which keep the value from the file. For the
    // rest, a plain coefficient 2.0 with cw 0.6 and 0.8 becomes 0.96; the assignment replaces the
    // earlier scaled value.
    for (int e = n.nb_fkgk + 1; e <= n.nbint; ++e) {
        cofcoul_rec& r = m.cofcoul(e);
        r.coef = m.cofcoul_plain(e) * cw(r.icsf) * cw(r.jcsf);
    }
    if (run_options.nbreit < 0) return;
    for (int e = 1; e <= n.nbmag_st; ++e) {
        cofbreit_rec& r = m.cofbreit(e);
        const double f = cw(r.icsf) * cw(r.jcsf);
        r.coef1 = m.cofbreit_plain(1, e) * f;
        r.coef2 = m.cofbreit_plain(2, e) * f;
    }
    for (int e = 1; e <= n.nb_cofret; ++e) {
        cofcoul_rec& r = m.cofret(e);
        r.coef = m.cofret_plain(e) * cw(r.icsf) * cw(r.jcsf);
    }
}

// Writes the copy back over the same ranges that SCF_LISTS_SCALE changes, so the lists no longer
// depend on cw until they are scaled again.
void SCF_LISTS_UNSCALE() {
    Mod_CofAng_t& m = Mod_CofAng;
    const cofang_counts_t& n = cofang_counts;
    for (int e = n.nb_fkgk + 1; e <= n.nbint; ++e) m.cofcoul(e).coef = m.cofcoul_plain(e);
    for (int e = 1; e <= n.nbmag_st; ++e) {
        m.cofbreit(e).coef1 = m.cofbreit_plain(1, e);
        m.cofbreit(e).coef2 = m.cofbreit_plain(2, e);
    }
    for (int e = 1; e <= n.nb_cofret; ++e) m.cofret(e).coef = m.cofret_plain(e);
}

// Can be called at any time, since lists that do not exist are skipped. The counters are not reset
// here; INKWRV does that right after the call.
void SCF_LISTS_RELEASE() {
    Mod_CofAng_t& m = Mod_CofAng;
    if (m.cofcoul.allocated()) free_checked(m.cofcoul, "cofcoul");
    if (m.cofbreit.allocated()) free_checked(m.cofbreit, "cofbreit");
    if (m.cofret.allocated()) free_checked(m.cofret, "cofret");
    if (m.cofcoul_plain.allocated()) free_checked(m.cofcoul_plain, "cofcoul_plain");
    if (m.cofbreit_plain.allocated()) free_checked(m.cofbreit_plain, "cofbreit_plain");
    if (m.cofret_plain.allocated()) free_checked(m.cofret_plain, "cofret_plain");
}

// ---- cursors -------------------------------------------------------------------------------

namespace {

// The CSF pair is not part of the key: entries of different pairs with the same integral are added
// together, each already weighted by its own cw product.
bool same_key(const cofcoul_rec& a, const cofcoul_rec& b) {
    return a.k == b.k && a.o1 == b.o1 && a.o2 == b.o2 && a.o3 == b.o3 && a.o4 == b.o4;
}
bool same_key(const cofbreit_rec& a, const cofbreit_rec& b) {
    return a.k == b.k && a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d;
}

// 0.5 / occupation of orbital i, 0 for an orbital without occupation.
double per_orbital_factor(int i) {
    const double occ = Mod_OrbStore.wfpq(i).occup;
    return std::fabs(occ) <= kTiny ? 0.0 : 0.5 / occ;
}

// Slot of the first match of iorb among (o1..o4), 0 when none.
int match_slot(int iorb, int o1, int o2, int o3, int o4) {
    // An orbital that fills several slots is matched at the first one only.
    if (o1 == iorb) return 1;
    if (o2 == iorb) return 2;
    if (o3 == iorb) return 3;
    if (o4 == iorb) return 4;
    return 0;
}

// The others of the entry relative to the matched slot: partner first, then the other pair.
void others(int slot, int o1, int o2, int o3, int o4, int& i2, int& i3, int& i4) {
    switch (slot) {
        // Slots 1 and 2 form one pair, 3 and 4 the other. For orbitals (1, 4, 3, 5) a match in
        // slot 3 gives i2 = 5, i3 = 1 and i4 = 4.
        case 1: i2 = o2; i3 = o3; i4 = o4; break;
        case 2: i2 = o1; i3 = o3; i4 = o4; break;
        case 3: i2 = o4; i3 = o1; i4 = o2; break;
        default: i2 = o3; i3 = o1; i4 = o2; break;
    }
}

// Sum of the coefficients of the run starting at list entry first (list entries first..last of
// the block); the entry index is left on the run's last entry.
template <class Rec, class Get>
double run_sum(const FArray<Rec, 1>& list, int& at, int last, Get get) {
    const Rec& key = list(at);
    double s = get(key);
    // Only neighbours are added, so the list must hold equal keys side by side; the same key
    // further on starts a run of its own. The bound last keeps the sum from crossing into the next
    // part of a shared list.
    while (at < last && same_key(list(at + 1), key)) {
        ++at;
        s += get(list(at));
    }
    return s;
}

}  // namespace

// The incoming iorb selects the mode: negative gives half of one entry, 0 the sum of a run, and
// positive the run's share for that orbital, divided by twice its occupation. In the first two
// modes iorb is overwritten with an orbital, so the caller must set it again before the next call.
// pos counts from 1 within the tag 'r' part of the list.
void CRKHDF(double& coef, int& iorb, int& i2, int& i3, int& i4, int& k, int& pos) {
    const int base = cofang_counts.nb_fkgk;
    const int last = base + cofang_counts.nb_rk;
    const FArray<cofcoul_rec, 1>& l = Mod_CofAng.cofcoul;
    const cofcoul_rec& e = l(base + pos);
    k = e.k;
    auto get = [](const cofcoul_rec& r) { return r.coef; };
    if (iorb < 0) {
        iorb = e.o1; i2 = e.o2; i3 = e.o3; i4 = e.o4;
        coef = 0.5 * e.coef;
        return;
    }
    int at = base + pos;
    if (iorb == 0) {
        iorb = e.o1; i2 = e.o2; i3 = e.o3; i4 = e.o4;
        coef = run_sum(l, at, last, get);
        // pos is left on the last entry of the run. With equal keys at 1 and 2 and coefficients
        // 0.3 and 0.2, a call at 1 returns 0.5 and pos = 2, so the caller goes on at 3.
        pos = at - base;
        return;
    }
    coef = 0.0;
    const int slot = match_slot(iorb, e.o1, e.o2, e.o3, e.o4);
    // An orbital that does not occur gives coef = 0, leaves i2 to i4 as they were and does not
    // move pos, so the run is then stepped through entry by entry.
    if (slot == 0) return;
    others(slot, e.o1, e.o2, e.o3, e.o4, i2, i3, i4);
    coef = run_sum(l, at, last, get) * per_orbital_factor(iorb);
    pos = at - base;
}

// Works like CRKHDF on the tag 'o' part, which starts after nb_twoel entries and has one orbital
// pair per entry. With a positive iorb the other orbital is returned in i2; if both are equal,
// that is iorb itself.
void COEHDF(double& coef, int& iorb, int& i2, int& pos) {
    const int base = cofang_counts.nb_twoel;
    const int last = base + cofang_counts.nb_cofoei;
    const FArray<cofcoul_rec, 1>& l = Mod_CofAng.cofcoul;
    const cofcoul_rec& e = l(base + pos);
    auto get = [](const cofcoul_rec& r) { return r.coef; };
    if (iorb < 0) {
        iorb = e.o1;
        i2 = e.o2;
        coef = 0.5 * e.coef;
        return;
    }
    int at = base + pos;
    if (iorb == 0) {
        iorb = e.o1;
        i2 = e.o2;
        coef = run_sum(l, at, last, get);
        pos = at - base;
        return;
    }
    coef = 0.0;
    int partner = 0;
    if (e.o1 == iorb)
        partner = e.o2;
    else if (e.o2 == iorb)
        partner = e.o1;
    else
        return;
    i2 = partner;
    coef = run_sum(l, at, last, get) * per_orbital_factor(iorb);
    pos = at - base;
}

void CRKBRE(double& coef1, double& coef2, int& iorb, int& i2, int& i3, int& i4, int& k, int& pos,
            int& islot) {
    islot = 0;
    const FArray<cofbreit_rec, 1>& l = Mod_CofAng.cofbreit;
    const int last = cofang_counts.nbmag_st;
    const cofbreit_rec& e = l(pos);
    k = e.k;
    if (iorb < 0) {
        iorb = e.a; i2 = e.b; i3 = e.c; i4 = e.d;
        coef1 = 0.5 * e.coef1;
        coef2 = 0.5 * e.coef2;
        return;
    }
    int at = pos;
    if (iorb == 0) {
        iorb = e.a; i2 = e.b; i3 = e.c; i4 = e.d;
        // run_sum moves its index, so the second coefficient needs an index of its own that starts
        // at the same entry.
        int at2 = pos;
        coef1 = run_sum(l, at, last, [](const cofbreit_rec& r) { return r.coef1; });
        coef2 = run_sum(l, at2, last, [](const cofbreit_rec& r) { return r.coef2; });
        pos = at;
        return;
    }
    coef1 = 0.0;
    coef2 = 0.0;
    const int slot = match_slot(iorb, e.a, e.b, e.c, e.d);
    if (slot == 0) return;
    // islot is 1 when the orbital is the second member of its pair. The others are returned in the
    // same form either way, so this is the caller's only sign of the original place.
    islot = (slot == 2 || slot == 4) ? 1 : 0;
    others(slot, e.a, e.b, e.c, e.d, i2, i3, i4);
    // For a given orbital only the first coefficient is summed; coef2 remains 0.
    coef1 = run_sum(l, at, last, [](const cofbreit_rec& r) { return r.coef1; }) * per_orbital_factor(iorb);
    pos = at;
}

// Has the modes of CRKHDF, but on the retardation list, where pos counts from 1 without an offset.
// islot has a meaning only for a positive iorb that was found; otherwise it is 0.
void CRKRET(double& coef, int& iorb, int& i2, int& i3, int& i4, int& k, int& pos, int& islot) {
    islot = 0;
    const FArray<cofcoul_rec, 1>& l = Mod_CofAng.cofret;
    const int last = cofang_counts.nb_cofret;
    const cofcoul_rec& e = l(pos);
    k = e.k;
    auto get = [](const cofcoul_rec& r) { return r.coef; };
    if (iorb < 0) {
        iorb = e.o1; i2 = e.o2; i3 = e.o3; i4 = e.o4;
        coef = 0.5 * e.coef;
        return;
    }
    int at = pos;
    if (iorb == 0) {
        iorb = e.o1; i2 = e.o2; i3 = e.o3; i4 = e.o4;
        coef = run_sum(l, at, last, get);
        pos = at;
        return;
    }
    coef = 0.0;
    const int slot = match_slot(iorb, e.o1, e.o2, e.o3, e.o4);
    if (slot == 0) return;
    islot = (slot == 2 || slot == 4) ? 1 : 0;
    others(slot, e.o1, e.o2, e.o3, e.o4, i2, i3, i4);
    coef = run_sum(l, at, last, get) * per_orbital_factor(iorb);
    pos = at;
}

}  // namespace krv
