// Routine-name trace stack, debug list and the error reporters.
#include "Prg_GenUtils/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <unistd.h>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"

namespace krv {

namespace {

using Name20 = std::array<char, kNameWidth>;

constexpr std::string_view kArrowCell = " --->               "; // 20 characters
constexpr std::string_view kMainCell = "  MAIN              ";  // 20 characters
// The arrow and the name count as separate cells, so a line holds three of them and not three
// names.
constexpr int kCellsPerLine = 3;
constexpr int kDebugLevelMax = 3;
constexpr int kDebugKeyLength = 3; // "min", "med", "max": first three characters count
constexpr int kDebugNameMax = 20;  // debug-list names are read with this maximum length

OrbitalLabelFn orbital_label_source = nullptr;

// Gives 0 when the system does not tell its memory size; check_dense_block then skips the
// comparison with the machine's memory.
long long physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? static_cast<long long>(pages) * page : 0;
}

MemorySizeFn memory_size_source = &physical_memory;

// Cut to 20 characters, blank-pad, and move leading blanks to the end.
Name20 fit20(std::string_view name) {
    Name20 out;
    out.fill(' ');
    // The cut comes before the leading blanks are skipped, so blanks in front use up part of the
    // 20 characters. "  abc" becomes "abc" and 17 blanks; a name of blanks only copies nothing and
    // stays blank.
    const std::size_t n = name.size() < out.size() ? name.size() : out.size();
    std::size_t k = 0;
    while (k < n && name[k] == ' ')
        ++k;
    if (n > k)
        std::memcpy(out.data(), name.data() + k, n - k);
    return out;
}

bool is_blank(const Name20& n) {
    for (char c : n)
        if (c != ' ')
            return false;
    return true;
}

std::string_view view(const Name20& n) { return std::string_view(n.data(), n.size()); }

int trimmed_length(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return static_cast<int>(n);
}

// Stores a name at the next stack position without any check.
void store_top(std::string_view name20) {
    TraceState& t = Mod_TracErr;
    // Entries start at 1, and nsub = 0 means an empty stack. The caller must have made sure that
    // the next position exists. The debug level starts at 0 and is filled in afterwards by
    // DEBUG_INI.
    ++t.nsub;
    t.labsub[t.nsub].assign(name20.data(), name20.size());
    t.levsub[t.nsub] = 0;
}

// Push with the overflow rule: the 60th entry receives the name of the routine that found the
// overflow, and the report is fatal.
void push_checked(const Name20& name, std::string_view overflow_owner) {
    TraceState& t = Mod_TracErr;
    // The last position is kept free for the overflow report itself. With maxsub = 60, a push at
    // nsub = 58 fills entry 59, and a push at nsub = 59 goes into this branch.
    if (t.nsub + 1 >= maxsub) {
        t.nsub = maxsub;
        t.labsub[maxsub] = fit_name(overflow_owner);
        t.levsub[maxsub] = 0;
        WR_ERH(true, "maxsub", "Mod_TracErr", "Not enough space to store program names");
    }
    store_top(view(name));
}

// Run after an entry is dropped, so that idebug again holds the level of the routine now on top,
// or 0 once the stack is empty.
void restore_level_from_top() {
    TraceState& t = Mod_TracErr;
    t.idebug = t.nsub > 0 ? t.levsub[t.nsub] : 0;
}

void pop_checked(const Name20& name, std::string_view given) {
    TraceState& t = Mod_TracErr;
    if (t.nsub <= 0) {
        // Nothing to compare with: a pop without its push is a programming fault.
        WR_ERL(true, true, "subnam", given,
               "was the subroutine name when calling debug_subnam with an empty name stack");
        return;
    }
    // Both sides are blank-padded to the same width, so this is an exact comparison of the full
    // cells, capitals included.
    if (view(name) == std::string_view(t.labsub[t.nsub])) {
        if (t.levsub[t.nsub] > 0)
            listing({" ++++++ End of debuging and standard outputs in routine ", view(name)});
        --t.nsub;
        restore_level_from_top();
        return;
    }
    // The stored name is copied before anything is reported or pushed. The mismatch needs two
    // reports: the first is not fatal and gives the name passed in, the second gives the name
    // found on the stack, prints the calling sequence and is fatal.
    const std::string stored = t.labsub[t.nsub];
    WR_ERL(false, false, "subnam", given, "was the subroutine name when calling debug_subnam");
    // Puts this checker on top of the stack, so that the second report and its calling sequence
    // name it. A full stack skips the push.
    if (t.nsub < maxsub)
        store_top(fit_name("debug_subnam"));
    WR_ERL(true, true, "labsub", stored, "was the subroutine name stored in labsub");
}

void head_a() {
    listing("");
    listing({" Error in programme ", routine_cell()});
    listing({" ", std::string(40, '*')});
}

void head_b() {
    listing("");
    listing({" Error in subroutine ", routine_cell()});
    listing({" ", std::string(40, '*')});
}

} // namespace

std::string fit_name(std::string_view name) {
    const Name20 n = fit20(name);
    return std::string(n.data(), n.size());
}

std::string routine_cell() {
    const TraceState& t = Mod_TracErr;
    if (t.nsub > 0)
        return t.labsub[t.nsub];
    return std::string(kMainCell);
}

// Joins the pieces into one string and passes it on as a single line, so the page count rises by
// one however many pieces there are. The total length is added up first to allocate once.
void listing(std::initializer_list<std::string_view> items) {
    std::size_t n = 0;
    for (std::string_view p : items)
        n += p.size();
    std::string line;
    line.reserve(n);
    for (std::string_view p : items)
        line.append(p.data(), p.size());
    listing(std::string_view(line));
}

void listing(std::string_view line) {
    // Before the listing unit is opened, or after it is closed, the text goes to the console, so
    // early and late reports are still seen. The line is counted in both cases.
    if (fio::is_open(io_units.iout))
        fio::write_line(io_units.iout, line);
    else
        fio::write_console(line);
    ++listing_state.nline;
}

void flush_listing_files() {
    fio::flush(io_units.iout);
    if (io_units.isum != io_units.iout)
        fio::flush(io_units.isum);
}

void unit6_line(std::string_view line) {
    // When the listing is itself unit 6 the line must pass through listing() to be counted on the
    // page. The other two routes leave the line counter alone.
    if (io_units.iout == 6)
        listing(line);
    else if (fio::is_open(6))
        fio::write_line(6, line);
    else
        fio::write_console(line);
}

void reset_trace_state() { Mod_TracErr = {}; }

void set_orbital_label_source(OrbitalLabelFn fn) { orbital_label_source = fn; }

// ---------------------------------------------------------------------------------------------
// Stack and debug list

void DEBUG_SUBNAM(bool push, std::string_view name) {
    const Name20 n = fit20(name);
    if (push) {
        // A blank name on a push is the way to empty the stack; idebug and the stored entries are
        // not touched.
        if (is_blank(n)) {
            Mod_TracErr.nsub = 0;
            return;
        }
        push_checked(n, "debug_subnam");
        return;
    }
    pop_checked(n, name);
}

void DEBUG_INI(std::string_view name, int& level) {
    // Set before anything else, so the caller has a defined level even when a blank name returns
    // early or the push throws.
    level = 0;
    const Name20 n = fit20(name);
    const int len = trimmed_length(view(n));
    if (len == 0) {
        Mod_TracErr.nsub = 0;
        return;
    }
    push_checked(n, "debug_ini");
    TraceState& t = Mod_TracErr;
    const std::string_view key(n.data(), static_cast<std::size_t>(len));
    int found = 0;
    for (int i = 1; i <= t.nout && i <= maxout; ++i) {
        // The routine name may stand anywhere inside a debug-list entry, so routine "fin" also
        // takes the level of an entry "fin_ch". The first matching entry wins. Entries read by
        // DEBUG_PRG come from lower-cased fields, so a routine name with capitals does not match
        // them.
        if (t.labout[i].find(key) != std::string::npos) {
            found = t.levout[i];
            break;
        }
    }
    // The level is stored with the stack entry so that it can be brought back when a routine
    // called from here is popped.
    t.levsub[t.nsub] = found;
    level = found;
    if (found > 0) {
        listing("");
        listing({" ++++++ Since idebug=", fmt::I(found, 2), " more outputs will occur in routine ",
                 view(n)});
    }
}

void DEBUG_PRG() {
    TraceState& t = Mod_TracErr;
    // Blanking every name first makes an empty list switch off older options: nout is not changed
    // on that path, but a blank entry contains no routine name and so cannot match.
    for (int i = 1; i <= maxout; ++i)
        t.labout[i] = std::string(kNameWidth, ' ');
    int at_end = 0;
    int nlen = -kDebugNameMax;
    FIN_CH(at_end, 0, nlen);
    if (at_end != 0)
        return;
    // Pushed only once a first field is there. The guard takes the name off again at the normal
    // return inside the loop as well as when a report throws.
    NameGuard guard("debug_prg");
    t.nout = 0;
    for (;;) {
        // Counted up before the check, so that nout is the position being filled. On overflow it
        // is set back to maxout before the fatal report, which keeps it within the arrays.
        ++t.nout;
        if (t.nout > maxout) {
            t.nout = maxout;
            WR_ERH(false, "maxout", "Mod_TracErr", "Not enough space to store debug options");
        }
        t.labout[t.nout] = fit_name(input_buffer.inpfld.substr(0, static_cast<std::size_t>(nlen)));
        t.levout[t.nout] = 0;
        // A positive value asks for at least three characters, where the name was read with a
        // negative one as a maximum. Only the first three are compared, so "maximum" works like
        // "max".
        nlen = kDebugKeyLength;
        FIN_CH(at_end, 0, nlen);
        if (at_end != 0)
            WR_ERM(true, true, "Level of debuging option must be provided");
        const std::string key = input_buffer.inpfld.substr(0, kDebugKeyLength);
        if (key == "min")
            t.levout[t.nout] = 1;
        else if (key == "med")
            t.levout[t.nout] = 2;
        else if (key == "max")
            t.levout[t.nout] = kDebugLevelMax;
        else
            WR_ERM(true, true, "Unknown key word for the level of the debuging option");
        // FIN_CH returns the field length in nlen, so the limit must be set again before every
        // call.
        nlen = -kDebugNameMax;
        FIN_CH(at_end, 0, nlen);
        if (at_end != 0)
            return;
    }
}

// Pushes the name now and leaves the matching pop to the destructor. If the push itself throws,
// the object was never built and its destructor does not run; the guards of the calling routines
// then cut the stack back.
NameGuard::NameGuard(std::string_view name) : name_(fit20(name)), depth_(0), uncaught_(0) {
    DEBUG_SUBNAM(true, std::string_view(name_.data(), name_.size()));
    if (is_blank(name_))
        active_ = false; // a blank name only empties the stack
    // Taken after the push, so depth_ is the position of this routine's own entry. The exception
    // count is noted to tell a normal exit from unwinding later.
    depth_ = Mod_TracErr.nsub;
    uncaught_ = std::uncaught_exceptions();
}

NameGuard::NameGuard(std::string_view name, int& level)
    : name_(fit20(name)), depth_(0), uncaught_(0) {
    DEBUG_INI(std::string_view(name_.data(), name_.size()), level);
    if (is_blank(name_))
        active_ = false;
    depth_ = Mod_TracErr.nsub;
    uncaught_ = std::uncaught_exceptions();
}

// The pop check may end in a fatal report, which throws. Destructors are noexcept by default, and
// without noexcept(false) that throw would terminate the process instead of reaching its catch
// site.
NameGuard::~NameGuard() noexcept(false) {
    if (!active_)
        return;
    // Compared with the count at construction and not with zero, so a guard created while another
    // exception is already unwinding still does its normal checked pop.
    if (std::uncaught_exceptions() > uncaught_) {
        // Left by a fatal stop or a state failure: drop this entry and everything above it
        // without a report, so the catch site sees the stack as it was before this routine.
        TraceState& t = Mod_TracErr;
        // With depth_ = 3 and five names on the stack, two remain. A stack already shorter, for
        // instance emptied by a blank name, is left as it is.
        if (t.nsub >= depth_)
            t.nsub = depth_ - 1;
        restore_level_from_top();
        return;
    }
    pop_checked(name_, std::string_view(name_.data(), name_.size()));
}

// ---------------------------------------------------------------------------------------------
// Reporters

void write_calling_sequence() {
    const TraceState& t = Mod_TracErr;
    if (t.nsub <= 0)
        return;
    std::string line = " MAIN";
    int cells = 0;
    // Starts a new line before a cell that would be the fourth. With two routines the first line
    // holds MAIN, arrow, first name, arrow, and the second name follows on the next line, indented
    // by the width of " MAIN".
    auto add = [&](std::string_view cell) {
        if (cells == kCellsPerLine) {
            listing(line);
            line = "     ";
            cells = 0;
        }
        line += cell;
        ++cells;
    };
    for (int i = 1; i <= t.nsub && i <= maxsub; ++i) {
        add(kArrowCell);
        add(t.labsub[i]);
    }
    listing(line);
}

[[noreturn]] void fatal_job_end() {
    listing("");
    listing({" FATAL ERROR JOB ENDED ", std::string(20, '?')});
    // Must come last: stop_run closes all units before it throws, so the listing lines have to be
    // written by then.
    stop_run(kExitFatal);
}

// Common end of most reporters, with three outcomes. A fatal error outside looping mode ends the
// run by RunStop; a fatal one in looping mode is counted and throws StateFailure; any other is
// counted and returns to the caller. print only decides whether the calling sequence is shown.
void WR_TRACE(bool fatal, bool print) {
    TraceState& t = Mod_TracErr;
    if (print && t.nsub > 0) {
        listing("");
        listing({" The calling sequence to subroutine ", t.labsub[t.nsub], " was"});
        write_calling_sequence();
    }
    if (fatal && !t.lloop)
        fatal_job_end();
    if (fatal) {
        // Looping mode: give up this eigenstate only; the SCF driver catches StateFailure.
        listing("");
        listing(
            " FATAL ERROR WHILE LOOPING, run will continue to try to get the other eigenstates");
        listing({" State was #", fmt::I(t.ilev, 2)});
    }
    ++t.nerr;
    // In looping mode even a non-fatal report marks the current state as failed. The range test
    // keeps a state number other than 1 or 2 from being used as an index.
    if (t.lloop && t.ilev >= 1 && t.ilev <= 2)
        t.lfail[static_cast<std::size_t>(t.ilev)] = true;
    if (fatal)
        throw StateFailure{};
}

void WR_ERM(bool fatal, bool print, std::string_view message) {
    head_a();
    listing({" ", message});
    WR_TRACE(fatal, print);
}

void WR_ERF(bool fatal, bool print, std::string_view message, int unit) {
    head_a();
    listing({" ", message});
    const std::string name = fio::inquire_name(unit);
    // write_file_line prints nothing for an empty name, so a unit without a file gets this
    // substitute text.
    write_file_line(name.empty() ? "(unit " + std::to_string(unit) + " is not open)" : name);
    WR_TRACE(fatal, print);
}

void WR_ERI(bool fatal, bool print, std::string_view name, int value, std::string_view message) {
    head_a();
    listing({fmt::I(value, 12), " was the value of the integer variable ", name});
    listing({" ", message});
    WR_TRACE(fatal, print);
}

void WR_ERI2(bool fatal, bool print, std::string_view name1, int value1, std::string_view name2,
             int value2, std::string_view message) {
    head_a();
    listing({"     ", fmt::I(value1, 12), " was the value of the integer variable ", name1});
    listing({" and ", fmt::I(value2, 12), " was the value of the integer variable ", name2});
    listing({" ", message});
    WR_TRACE(fatal, print);
}

void WR_ERD(bool fatal, bool print, std::string_view name, double value, std::string_view message) {
    head_a();
    listing({fmt::D(value, 17, 10), " was the value of the double precision variable ", name});
    listing({" ", message});
    WR_TRACE(fatal, print);
}

void WR_ERL(bool fatal, bool print, std::string_view name, std::string_view value,
            std::string_view message) {
    head_b();
    listing({" ", value, " was the value of the character variable ", name});
    listing({" ", message});
    WR_TRACE(fatal, print);
}

// Always fatal, so it has no such argument: an array limit that is too small leaves no way to go
// on.
void WR_ERH(bool print, std::string_view name, std::string_view module, std::string_view message) {
    head_a();
    listing({" ", message});
    listing({" Increase value of ", name, " in file ", module});
    WR_TRACE(true, print);
    std::abort(); // not reached: a fatal WR_TRACE ends the run or throws StateFailure
}

// The caller supplies the routine name, so the heading does not depend on the stack. It also
// bypasses WR_TRACE: a fatal call ends the whole run even in looping mode, and a non-fatal one is
// counted without marking the state as failed.
void WR_ERX(bool fatal, bool print, std::string_view routine, std::string_view message) {
    listing("");
    listing({" Error in programme ", routine});
    listing({" ", std::string(40, '*')});
    listing({" ", message});
    if (print && Mod_TracErr.nsub > 0) {
        listing("");
        listing({" The calling sequence to subroutine ", routine, " was"});
        write_calling_sequence();
    }
    if (fatal)
        fatal_job_end();
    ++Mod_TracErr.nerr;
}

void WR_ERO(bool fatal, bool print, int iorb, std::string_view message) {
    listing("");
    listing({" Error in subroutine", routine_cell()});
    listing({" ", std::string(26, '*')});
    // Without a label source the bare orbital number is printed in the same eight columns.
    const std::string label =
        orbital_label_source != nullptr ? fmt::A(orbital_label_source(iorb), 8) : fmt::I(iorb, 8);
    listing({"for orbital ", label, " ", message});
    WR_TRACE(fatal, print);
}

// Ends the whole run directly, in looping mode too, without giving up just the current state.
void WR_TRMATH() {
    if (Mod_TracErr.nsub > 0) {
        listing("");
        listing(" The calling sequence to this program was");
        write_calling_sequence();
    }
    fatal_job_end();
}

void WR_ALLOC(std::string_view names, int status) {
    std::string_view reason;
    switch (status) {
    case 1: reason = "Error in system routine attempting allocation"; break;
    case 2: reason = "An invalid data object has been specified"; break;
    case 3: reason = "Error in system routine and invalid object"; break;
    default: reason = "Unknown error type, check library reference"; break;
    }
    constexpr int kReasonWidth = 45;
    std::string r(reason);
    r.resize(kReasonWidth, ' ');
    listing("");
    listing({" Error # ", fmt::I(status, 5), " encountered when trying to open array(s) ", names});
    listing({" ", r});
    WR_TRACE(true, true);
}

void WR_OPEN(int unit, int status) {
    std::string_view reason;
    switch (status) {
    case fio::kIostatNewExists: reason = "Trying to open as new an existing file"; break;
    case fio::kIostatMismatch: reason = "OPEN specifier does not match file attribute"; break;
    case fio::kIostatMissing: reason = "File with given name does not exist"; break;
    case fio::kIostatOtherOpen: reason = "File exist and STATUS=NEW was specified on OPEN"; break;
    case fio::kIostatDenied: reason = "No permission to open the file as asked (read-only?)"; break;
    default: reason = "Undecoded status error in OPEN, see your library manual"; break;
    }
    constexpr int kReasonWidth = 55;
    constexpr int kFileNameWidth = 80;
    std::string r(reason);
    r.resize(kReasonWidth, ' ');
    listing("");
    listing({" Error # ", fmt::I(status, 5),
             " encountered when trying to open file with unit number", fmt::I(unit, 5)});
    listing({" ", r});
    listing("");
    listing({" File with unit number", fmt::I(unit, 5)});
    // The unit may still be connected to another file when the open fails, so that file is shown
    // here. The name that could not be opened follows from the recorded failure.
    if (fio::is_open(unit)) {
        std::string file = fio::inquire_name(unit);
        file.resize(kFileNameWidth, ' ');
        listing(" was open and connected to file ");
        listing({" ", file});
    } else {
        listing(" was not open ");
    }
    write_file_line(fio::last_open_failure().name, fio::last_open_failure().err);
    WR_TRACE(true, true);
}

void write_file_line(std::string_view name, int err) {
    if (name.empty())
        return;
    std::string line = " File: ";
    line += name;
    // An error number of 0 means that no system reason is known, and the file name then stands
    // alone.
    if (err != 0) {
        line += " (";
        line += std::strerror(err);
        line += ")";
    }
    listing(line);
}

void set_memory_size_source(MemorySizeFn fn) { memory_size_source = fn ? fn : &physical_memory; }

void check_dense_block(std::string_view block, long long n) {
    if (n <= kDenseNoteOrder)
        return;
    constexpr double kMiB = 1024.0 * 1024.0;
    // The order is converted to double before it is squared, so a huge n cannot overflow. An order
    // of 20000 gives 3.2e9 bytes, printed as 3051.8 MB.
    const double bytes = static_cast<double>(n) * static_cast<double>(n) * sizeof(double);
    const long long memory = memory_size_source();
    const std::string size = fmt::I(n, 0) + " x " + fmt::I(n, 0);
    auto megabytes = [&](double b) {
        const std::string t = fmt::F(b / kMiB, 16, 1);
        return t.substr(t.find_first_not_of(' ')) + " MB";
    };
    const std::string mb = megabytes(bytes);
    // A memory size of 0 means unknown: the block is then never refused and only the note is
    // written.
    if (memory > 0 && bytes > static_cast<double>(memory)) {
        WR_ERM(true, true,
               "The " + std::string(block) + " needs a dense matrix of " + size + " doubles (" +
                   mb + "), more than the machine's memory (" +
                   megabytes(static_cast<double>(memory)) + ")");
        return;
    }
    const std::string note = " Note: the " + std::string(block) + " is a dense matrix of " + size +
                             " doubles (" + mb + "); building and diagonalising it takes long";
    listing("");
    listing(note);
    // Buffered standard output is flushed first, so that on a shared terminal the note appears
    // after the text written before it. The copy on stderr reaches the user even when the listing
    // goes to a file.
    std::fflush(stdout);
    std::fputs((note + "\n").c_str(), stderr);
}

// Always fatal. Unlike WR_ERH it prints the present limit and the size needed, so the reader can
// see how far to raise the limit.
void WR_EDI(bool print, std::string_view limit_name, int limit_value, std::string_view module,
            std::string_view needed_name, int needed_value, std::string_view message) {
    head_a();
    listing({" ", message});
    listing({" Increase the value of ", limit_name, " (", fmt::I(limit_value, 10), ") in the file ",
             module});
    listing({" to be larger than ", needed_name, " (", fmt::I(needed_value, 10), ")"});
    WR_TRACE(true, print);
}

} // namespace krv
