// The job's files: driver file, unit table, file names, title cards, energy-expression and
// wavefunction files.
#include "Prg_KWRVZOQ/run/run_files.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

constexpr const char* kFirstListing = "atoer.out";  // listing until the base name is known
constexpr int kCardWidth = 80;                      // columns of a title card
constexpr int kTagLength = 3;                       // title-card columns 2-4
// Largest magnitude of a unit number or of the page length in the driver file: the scratch units
// are numbered above the largest job unit, and the page line counter runs up to the page length.
constexpr int kMaxUnitEntry = 99999;

// File-name extensions of fn_job[1..6].
constexpr std::array<const char*, 7> kJobExtensions = {"",     ".f05", ".f06", ".f07",
                                                       ".f08", ".f09", ".f10"};

// A file name as the module keeps it: blank-padded to 40 characters ("" gives all blanks).
std::string padded_name(const std::string& name) {
    std::string n = name;
    n.resize(kFileNameLength, ' ');
    return n;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Position (1-based) of the first character of s that may not stand in a file name part: a
// control character, and "/" unless allowed.  0 when there is none.
int bad_name_char(std::string_view s, bool allow_slash) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f || (c == '/' && !allow_slash))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void open_or_report(int unit, std::string_view name, fio::Status status,
                    fio::Form form = fio::Form::Formatted) {
    const int ios = fio::open(unit, name, status, form);
    if (ios != 0)
        WR_OPEN(unit, ios);
}

// Two job files on one unit would close each other; only the two wavefunction files may share
// theirs (one file then serves reading and writing).
void check_distinct_units(const IoUnits& u) {
    struct Named {
        const char* name;
        int unit;
    };
    const std::array<Named, 6> units = {{{"iin", u.iin},
                                         {"iout", u.iout},
                                         {"isum", u.isum},
                                         {"iba_fil", u.iba_fil},
                                         {"iwfin", u.iwfin},
                                         {"iwfout", u.iwfout}}};
    for (std::size_t i = 0; i < units.size(); ++i) {
        for (std::size_t j = i + 1; j < units.size(); ++j) {
            if (i == 4 && j == 5)
                continue;  // iwfin == iwfout is allowed
            if (units[i].unit == units[j].unit)
                WR_ERI2(true, true, units[i].name, units[i].unit, units[j].name, units[j].unit,
                        "Two files of the job cannot share one unit number: change the unit "
                        "numbers in the driver file");
        }
    }
}

// The unit numbers that follow from the unit table: the job units, then the scratch units above
// the largest of them.
void set_units(const std::array<int, kUnitTableSize>& tab) {
    IoUnits& u = io_units;
    u.iin = std::abs(tab[1]);
    u.iout = std::abs(tab[2]);
    u.isum = std::abs(tab[3]);
    u.iba_fil = std::abs(tab[4]);
    u.iwfin = std::abs(tab[5]);
    u.iwfout = std::abs(tab[6]);
    listing_state.nline0 = std::abs(tab[7]);
    const int t = std::max({u.iin, u.iout, u.isum, u.iba_fil, u.iwfin, u.iwfout});
    u.iscr_coul = t + 1;
    u.iscr_mag = t + 2;
    u.iscr_ret = t + 3;
    u.iscr_det = t + 4;
    u.iscr0 = t + 5;
}

// Reads the base name from the driver file (list ends passed over) and refuses names longer
// than 36 characters or that cannot name files.
std::string read_base_name() {
    int at_end = 0;
    int nlen = -kBaseNameMax;
    FIN_CH(at_end, 1, nlen);
    std::string base = current_field();
    // A cut name would run the job under a name the user never gave.
    if (static_cast<int>(base.size()) > kBaseNameMax)
        WR_ERL(true, true, "base name", base,
               "The base name in the driver file is longer than 36 characters");
    if (base.empty())
        WR_ERM(true, true,
               "The driver file gives an empty base name; the job's files cannot be named");
    if (const int pos = bad_name_char(base, true); pos > 0)
        WR_ERI(true, true, "character code", static_cast<unsigned char>(base[pos - 1]),
               "The base name in the driver file holds a control character at position " +
                   fmt::I(pos, 0) + "; it cannot name the job's files");
    return base;
}

// fn_job, fn_iba and ipos_iba from the base name and the unit table.
void build_file_names(const std::string& base, const std::array<int, kUnitTableSize>& tab,
                      const IoUnits& u) {
    run_files_t& f = run_files;
    for (int i = 1; i <= 6; ++i)
        f.fn_job(i) = padded_name(tab[i] >= 0 ? base + kJobExtensions[i] : "");
    if (u.iba_fil == u.iin || u.iba_fil == u.isum)
        f.fn_job(4) = padded_name("");
    if (u.iwfout == u.iwfin)
        f.fn_job(6) = f.fn_job(5);

    f.fn_iba = padded_name("");
    f.ipos_iba = 0;
    if (!trimmed(f.fn_job(4)).empty()) {
        const std::size_t m = std::min<std::size_t>(base.size(), kMaxBaseNameIba);
        f.fn_iba =
            padded_name(base.substr(0, m) + std::string(kTagLength + 2, ' ') + kJobExtensions[4]);
        f.ipos_iba = static_cast<int>(m) + 1;
    }
}

// The case tag goes into the energy-expression file name.
void check_case_tag(const std::string& tag) {
    const int pos = bad_name_char(tag, false);
    if (pos == 0)
        return;
    const auto c = static_cast<unsigned char>(tag[pos - 1]);
    if (c == '/')
        WR_ERL(true, true, "tag", tag,
               "The case tag (title-card columns 2-4) may not hold \"/\": it is part of the "
               "energy-expression file name");
    else
        WR_ERI(true, true, "character code", c,
               "The case tag (title-card columns 2-4) holds a control character at position " +
                   fmt::I(pos, 0) + ": it is part of the energy-expression file name");
}

}  // namespace

std::string energy_expression_name(int ilev) {
    const run_files_t& f = run_files;
    if (f.ipos_iba <= 0)
        return {};
    std::string name = f.fn_iba;
    name.replace(static_cast<std::size_t>(f.ipos_iba - 1), kTagLength + 2,
                 f.case_tag + "_" + (ilev == 1 ? "1" : "2"));
    return trimmed(name);
}

void INI_AT1(int& icoupl, std::array<int, kUnitTableSize>& tab, int ntable,
             const std::string& driver_name) {
    NameGuard guard("ini_at1");
    run_files_t& f = run_files;
    f.lopen_iba = f.lopen_wfin = f.lopen_wfout = false;

    // The driver file and the first listing, which receives the messages about the driver file.
    const int driver_unit = std::abs(tab[1]);
    const int first_listing = std::abs(tab[2]);
    io_units.iin = driver_unit;
    io_units.iout = first_listing;
    open_or_report(driver_unit, driver_name, fio::Status::Old);
    open_or_report(first_listing, kFirstListing, fio::Status::Unknown);

    icoupl = std::abs(tab[0]);

    // Unit numbers and page length: each entry that is not negative takes the next integer of
    // the driver file, until the first list end.
    const int n = std::min(ntable, kUnitTableSize);
    for (int i = 1; i < n; ++i) {
        if (tab[i] < 0)
            continue;
        int value = 0;
        int at_end = 0;
        REC_1I(value, 0, at_end);
        if (at_end != 0)
            break;
        if (value > kMaxUnitEntry || value < -kMaxUnitEntry)
            WR_ERI(true, true, i == kUnitTableSize - 1 ? "page length" : "unit number", value,
                   "Unit numbers and the page length in the driver file must lie between -99999 "
                   "and 99999");
        tab[i] = value;
    }

    // The driver file is still read on its own unit and messages still go to the first listing
    // until the job's files are connected below.
    set_units(tab);
    const IoUnits job_units = io_units;
    io_units.iin = driver_unit;
    io_units.iout = first_listing;

    const std::string base = read_base_name();
    f.base_name = base;
    build_file_names(base, tab, job_units);

    // The CPU-time limit is the driver file's last item.
    ICTIME(-1);

    // Unit numbers that collide are refused while the messages still reach the first listing.
    check_distinct_units(job_units);

    // Switch to the job's files: listing, results file, deck.
    fio::close(driver_unit);
    fio::close(first_listing);
    io_units = job_units;
    if (io_units.iout != 0)
        open_or_report(io_units.iout, f.fn_job(2), fio::Status::Unknown);
    if (tab[3] > 0)
        open_or_report(io_units.isum, f.fn_job(3), fio::Status::Unknown);
    open_or_report(io_units.iin, f.fn_job(1), fio::Status::Old);
}

// Before the first case the deck may hold comments and blank records only: a case whose title
// card is missing (or hidden, e.g. behind a stray character) would be skipped without a word.
void check_first_card(const std::string& card, int line) {
    listing("");
    listing(" Error in programme ini_at2");
    listing({" ", std::string(40, '*')});
    listing(" The deck must start with a title card (\"*\" in column 1) or the end card \"**\";");
    listing({" line ", std::to_string(line), " of ", fio::inquire_name(io_units.iin),
             " is neither, and the records up to the next title card would be skipped:"});
    listing({" ", card});
    WR_TRACE(true, true);
}

void INI_AT2(bool& more) {
    NameGuard guard("ini_at2");
    std::string card;
    const bool first = fio::record_number(io_units.iin) == 0;  // before the first case
    for (;;) {
        if (!fio::read_line(io_units.iin, card))
            FIN_EOF(io_units.iin);
        const int line = fio::record_number(io_units.iin);
        card = prepare_record(std::move(card), line == 1);
        card.resize(kCardWidth, ' ');
        ++input_buffer.nrec_inp;
        if (card[0] == '*')
            break;
        if (first && card[0] != '#' && card.find_first_not_of(' ') != std::string::npos)
            check_first_card(card, line);
    }
    more = card[1] != '*';
    run_files.case_tag = card.substr(1, kTagLength);
    listing_state.title.replace(0, kCardTitleColumns,
                                card.substr(1 + kTagLength, kCardTitleColumns));

    // The first page title of the case starts a new page numbered from 0.
    listing_state.nline = listing_state.nline0;
    listing_state.npage = 0;
    Mod_TracErr.nerr = 0;

    // The next field comes from the card after the title card.
    scanner_next_record();

    if (more)
        check_case_tag(run_files.case_tag);
}

void INI_AT3(bool lcompute, bool lkeep, bool lunform, int ilev) {
    NameGuard guard("ini_at3");
    run_files_t& f = run_files;
    if (f.lopen_iba)
        fio::close(io_units.iba_fil);  // a scratch file disappears, a named file is kept
    else
        f.lopen_iba = true;

    const std::string name = energy_expression_name(ilev);
    const fio::Form form = lunform ? fio::Form::Unformatted : fio::Form::Formatted;
    fio::Status status = fio::Status::Old;
    if (lcompute)
        status = lkeep ? fio::Status::New : fio::Status::Scratch;
    const int ios =
        fio::open(io_units.iba_fil, status == fio::Status::Scratch ? "" : name, status, form);
    if (ios != 0) {
        listing("");
        listing(" do_ener=" + fmt::L(lcompute, 2) + "   keep_ener=" + fmt::L(lkeep, 2) +
                "   kbin_f8=" + fmt::L(lunform, 4));
        listing("");
        if (ios == fio::kIostatNewExists) {
            listing(" The energy-expression file " + name + " exists already: delete it, or answer");
            listing(" n to keeping the energy expression, so that it is computed on a scratch file.");
        }
        WR_OPEN(io_units.iba_fil, ios);
    }
}

void INI_AT4(int nlec, int nec) {
    NameGuard guard("ini_at4");
    run_files_t& f = run_files;
    const IoUnits& u = io_units;
    auto open_wave = [&](int unit, const std::string& name, fio::Status status) {
        const int ios = fio::open(unit, name, status, fio::Form::Unformatted);
        if (ios != 0) {
            listing("");
            listing(" ini_at4 was called with nlec=" + fmt::I(nlec, 4) +
                    "   and nec=" + fmt::I(nec, 4));
            listing("");
            WR_OPEN(unit, ios);
        }
    };
    if (!f.lopen_wfin && nlec > 0) {
        open_wave(u.iwfin, f.fn_job(5), fio::Status::Old);
        f.lopen_wfin = true;
    }
    if (!f.lopen_wfout && (u.iwfout != u.iwfin || !f.lopen_wfin) && nec > 0) {
        open_wave(u.iwfout, f.fn_job(6), fio::Status::Unknown);
        f.lopen_wfout = true;
        if (u.iwfout == u.iwfin)
            f.lopen_wfin = true;  // one file serves reading and writing
    }
}

}  // namespace krv
