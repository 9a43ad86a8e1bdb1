#pragma once
// Routine-name trace stack, debug list and the error reporters.
//
// Every routine of substance pushes its lower-case name on entry and pops it on return; use the
// RAII guard:
//     NameGuard guard("rkirdf");            // DEBUG_SUBNAM(true, ...) / (false, ...)
//     NameGuard guard("scfkrv", idebug);    // DEBUG_INI: level returned in idebug
// A guard pops its name when the scope ends normally.  When the scope is left by an exception
// (a fatal stop or a looping state failure) the name is removed silently, so the stack stays
// consistent for the catch site.  Routines that return with their name still pushed call
// guard.release().
//
// Reporters print on the listing unit io_units.iout.  A fatal report outside looping mode ends
// the run (stop_run(kExitFatal)).  In looping mode (Mod_TracErr.lloop) a fatal report prints the
// two looping lines, counts the error, marks lfail(ilev) and throws StateFailure; WR_ERX with its
// fatal flag and WR_TRMATH end the run in looping mode too.  A non-fatal report counts the error
// in nerr (and marks lfail(ilev) in looping mode) and returns.
//
// A pop must name the top entry: a mismatch is a counted report of the given name followed by a
// fatal report of the stored one; a pop on an empty stack is a fatal report.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Prg_GenUtils/run_stop.h"

namespace krv {

constexpr int maxsub = 60;  // routine-name stack entries (the 60th push is fatal)
constexpr int maxout = 50;  // debug-list entries
constexpr int kNameWidth = 20;  // width of a stack name and of the routine cell

struct TraceState {
    std::array<std::string, maxsub + 1> labsub{};  // 1-based; 20-character names
    std::array<int, maxsub + 1> levsub{};          // debug level with each entry
    int nsub = 0;                                  // entries in use
    std::array<std::string, maxout + 1> labout{};  // debug list names (20 characters)
    std::array<int, maxout + 1> levout{};          // debug list levels 1..3
    int nout = 0;
    int idebug = 0;     // debug level of the running routine
    int nerr = 0;       // count of recoverable errors
    bool lloop = false; // eigenstate-looping mode
    int ilev = 1;       // level being computed (1 or 2)
    std::array<bool, 3> lfail{};  // lfail[1], lfail[2]: state failed
    int track_alloc = -1;         // live allocations (-1: tracking off)
    int idebug_alloc = 0;         // debug level of the pseudo-routine "alloc" (allocation log)
};
inline TraceState Mod_TracErr;

// Stack and debug list.
void DEBUG_SUBNAM(bool push, std::string_view name);
void DEBUG_INI(std::string_view name, int& level);
void DEBUG_PRG();

class NameGuard {
public:
    explicit NameGuard(std::string_view name);
    NameGuard(std::string_view name, int& level);
    ~NameGuard() noexcept(false);  // a mismatched pop is a fatal report, which throws
    void release() { active_ = false; }  // leave the name on the stack
    NameGuard(const NameGuard&) = delete;
    NameGuard& operator=(const NameGuard&) = delete;

private:
    std::array<char, kNameWidth> name_;  // the name as stored on the stack
    int depth_;                          // stack entry the name occupies
    int uncaught_;                       // exceptions in flight when the guard was made
    bool active_ = true;
};

// Reporters.
void WR_ERM(bool fatal, bool print, std::string_view message);
// WR_ERM for a file that cannot be read: the message, then " File: <name of the unit's file>".
void WR_ERF(bool fatal, bool print, std::string_view message, int unit);
void WR_ERI(bool fatal, bool print, std::string_view name, int value, std::string_view message);
void WR_ERI2(bool fatal, bool print, std::string_view name1, int value1, std::string_view name2,
             int value2, std::string_view message);
void WR_ERD(bool fatal, bool print, std::string_view name, double value, std::string_view message);
void WR_ERL(bool fatal, bool print, std::string_view name, std::string_view value,
            std::string_view message);
[[noreturn]] void WR_ERH(bool print, std::string_view name, std::string_view module,
                         std::string_view message);
void WR_ERX(bool fatal, bool print, std::string_view routine, std::string_view message);
void WR_ERO(bool fatal, bool print, int iorb, std::string_view message);
void WR_TRACE(bool fatal, bool print);
[[noreturn]] void WR_TRMATH();
void WR_ALLOC(std::string_view names, int status);
// WR_OPEN ends with a line " File: <name> (<system reason>)" for the file of the failed open.
void WR_OPEN(int unit, int status);
// The line " File: <name>", with " (<strerror(err)>)" when err is not 0; nothing for an empty
// name.  Read-failure reports name their file with it.
void write_file_line(std::string_view name, int err = 0);
void WR_EDI(bool print, std::string_view limit_name, int limit_value, std::string_view module,
            std::string_view needed_name, int needed_value, std::string_view message);

// Before a dense n x n matrix of doubles is allocated (the J^2 block, the Hamiltonian): for
// n > kDenseNoteOrder a note with n and the memory goes to the listing and to standard error;
// a matrix larger than the machine's physical memory is a fatal report naming the block.
constexpr long long kDenseNoteOrder = 2000;
void check_dense_block(std::string_view block, long long n);
// The machine's physical memory in bytes (0 when it cannot be told); tests may replace it.
using MemorySizeFn = long long (*)();
void set_memory_size_source(MemorySizeFn fn);

// Orbital labels for WR_ERO: set by the orbital table owner (jj labels, 8 characters).  Without
// a source the orbital number is shown (I8).
using OrbitalLabelFn = std::string (*)(int iorb);
void set_orbital_label_source(OrbitalLabelFn fn);

// Writes one listing line and advances the page line counter listing_state.nline
// (Prg_GenUtils/page_titles.h).  While the listing unit is not open (before the driver file is
// read) the line goes to standard output.
void listing(std::string_view line);
// The same for a line made of several items: listing({" Error # ", fmt::I(status, 5), text}).
void listing(std::initializer_list<std::string_view> items);
// The listing and the results file reach the disk now (page breaks, the end of a level or a
// phase, before a diagonalisation), so that a killed or interrupted job leaves them up to date.
void flush_listing_files();
// A free-format line addressed to unit 6: the listing when the listing is unit 6 (counted like
// any listing line), else unit 6 when something has it open, else standard output.
void unit6_line(std::string_view line);

// Building blocks of the report layout, shared with the allocation checks.
std::string routine_cell();                   // top of the stack, or "  MAIN" padded to 20
std::string fit_name(std::string_view name);  // cut/pad to 20 and left-adjust, as stored
// The calling sequence (" MAIN", then arrow and name cells three per line); empty when the
// stack is empty.
void write_calling_sequence();
// " FATAL ERROR JOB ENDED ..." after an empty line, then stop_run(kExitFatal), in looping mode too.
[[noreturn]] void fatal_job_end();

// Back to the start-of-run state (tests, fuzzing): empty stack and debug list, no errors.
void reset_trace_state();

}  // namespace krv
