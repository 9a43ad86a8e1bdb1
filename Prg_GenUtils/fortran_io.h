#pragma once
// Fortran-style sequential files: a process-wide unit table with OPEN/CLOSE/REWIND/INQUIRE,
// formatted records (text lines) and unformatted sequential records framed by 4-byte
// little-endian length markers before and after each record, as gfortran writes them.
//
// Every subsystem opens, reads and writes files only through this layer.
//
// A write that does not reach its file ends the run.  Every failed write, flush or close of a
// unit (listing, results file, kept files, scratch files) goes to write_failure_stop: standard
// error (and the listing, when it is another unit) names the file and the system's reason, every
// unit is closed as far as it can be, and RunStop{kExitFatal} is thrown.  Callers need no checks
// of their own; flush(unit) makes the disk state known at a point of the caller's choosing, and
// a failure found there ends the run the same way.
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv::fio {

enum class Status { Old, New, Scratch, Unknown, Replace };
enum class Form { Formatted, Unformatted };
enum class Disposition { Keep, Delete };

// iostat values of a failed open, as the open-failure report decodes them.
constexpr int kIostatNewExists = 10;   // STATUS=NEW and the file exists
constexpr int kIostatMismatch = 24;    // options do not fit the existing file
constexpr int kIostatMissing = 29;     // STATUS=OLD and the file does not exist
constexpr int kIostatOtherOpen = 107;  // reserved: another "file exists" code
constexpr int kIostatEnd = -1;         // end of file on read
constexpr int kIostatDamaged = 5017;   // unformatted record framing damaged (bad length marker)
constexpr int kIostatDenied = 5000;    // no permission: the file or its directory is read-only

// OPEN.  name is ignored for Scratch (a temporary file in $TMPDIR, or in the working directory
// when TMPDIR is not set, removed from the directory at once and gone when closed); an empty name
// for another status connects the unit to "fort.<unit>" as gfortran does; trailing blanks of a
// name are dropped.  The file is positioned at its start.  Returns the iostat: 0 on success, one
// of the codes above otherwise (kIostatMismatch also for a directory, a name refused by the
// confinement or a file that cannot be opened).  Reopening an open unit closes it first.
// Every status but Old opens the file for writing: an existing file that cannot be written is
// refused (kIostatDenied for EACCES, EPERM and EROFS), never reopened for reading only.  Old
// opens for reading and writing, or for reading only when the file is read-only (a write on
// it then fails).
int open(int unit, std::string_view name, Status status, Form form = Form::Formatted);
// The file name and the system's errno of the last open that failed ("" and 0 when the failure
// had no system reason, e.g. STATUS=NEW on an existing file).
struct OpenFailure {
    std::string name;
    int err = 0;
};
const OpenFailure& last_open_failure();
// CLOSE (scratch files are always deleted).  Closing a unit that is not open does nothing.
// A failed flush or close of the unit ends the run (write_failure_stop).
void close(int unit, Disposition disp = Disposition::Keep);
void close_all();  // flush and close every unit (orderly stop); a failure ends the run
void flush_all();  // flush every unit; a failure ends the run
void flush(int unit);  // flush one unit (nothing when it is not open); a failure ends the run
void rewind(int unit);
// BACKSPACE one record (formatted or unformatted); after an end of file it steps back over the
// end of file only, so that a following write appends.
void backspace(int unit);
// INQUIRE: whether the unit is open and the name of its file ("" when not open).
bool is_open(int unit);
std::string inquire_name(int unit);
bool file_exists(std::string_view name);
// Detach every unit from the table without removing any named file (used by the run reset and
// the test resets): pending output is flushed, the streams closed, scratch files vanish.  Never
// reports a failure; also clears the write-failure hook.
void reset_all();
// True when a write or flush on the unit failed (disk full, read-only file, ...).  As a failure
// ends the run at once, this is true only while write_failure_stop is closing the units.
bool write_failed(int unit);

// The fatal path of a failed write (called by the layer itself; other code may call it for a
// failure it finds on a unit, with the system's errno).  Writes on standard error
//     " Error when writing file <name> (unit <n>): <system reason>"
//     " FATAL ERROR JOB ENDED: the output of this run is incomplete"
// and the same two lines on the listing (unit io_units.iout) when that is another unit and can
// still be written; then flushes and closes every unit, reporting any further failure on
// standard error, and throws RunStop{kExitFatal}.
[[noreturn]] void write_failure_stop(int unit, int err);

// Test hook: the n-th record written on the unit from now on (n >= 1; write_line or
// RecordWriter::write) fails with the system error err, as a full disk would.  n = 0 clears the
// hook; reset_all clears it too.
void fail_nth_write(int unit, int n, int err = ENOSPC);

// ---- interruption (SIGINT, SIGTERM) ----
// catch_interrupts installs the main program's handlers.  The handler only notes the signal
// (and arms a 2-second alarm); the run ends at the next record written or flush, outside the
// handler: the listing (io_units.iout) and the results file (io_units.isum) receive the line
//     " Run interrupted by signal SIGTERM (15): the output ends here"
// every unit is flushed and closed, and RunStop{128 + signal} is thrown (130 for SIGINT, 143
// for SIGTERM).  A computation that writes nothing for longer (a large diagonalisation) is
// ended by the alarm or by a second signal with only async-signal-safe calls: the interruption
// line is written straight to the two files after what was flushed before, and the process
// exits with the same status; output still in a buffer is lost, which is why the listing and
// the results file are flushed at page breaks, level ends and before diagonalisations.
void catch_interrupts();
// Ends the run as above when a signal has arrived; nothing otherwise.  Long loops that write
// nothing may call it.
void check_interrupt();
// The status a signal ends the run with (128 + signal number).
constexpr int interrupt_status(int signal) { return 128 + signal; }

// Console lines (standard output).  A unit that is not open is connected as in gfortran: unit 6
// writes on standard output, unit 0 on standard error, unit 5 reads standard input.
void write_console(std::string_view line);

// ---- formatted records ----
// Write one record (a newline is added).
void write_line(int unit, std::string_view line);
// Read one record: the line without its newline and without a trailing carriage return.
// Returns false at end of file or on a unit that is not open (line is then empty).  Accessing a
// unit with the other form (formatted / unformatted) throws std::logic_error.
bool read_line(int unit, std::string& line);
// Read one record and blank-pad or cut it to width characters (a Fortran A<width> read).
bool read_record(int unit, std::string& line, int width);
// The physical line number in its file of the last formatted record read on the unit (0 when
// none was read since the open or a rewind; BACKSPACE steps it back), and that record as read.
int record_number(int unit);
std::string last_record(int unit);

// ---- unformatted sequential records ----
// Writing: build the payload, then write it as one record.  Writing on a unit truncates the
// file after the record written (sequential-file semantics).
class RecordWriter {
public:
    explicit RecordWriter(int unit) : unit_(unit) {}
    RecordWriter& i4(int32_t v);
    RecordWriter& i2(int16_t v);
    RecordWriter& i1(int8_t v);
    RecordWriter& r8(double v);
    RecordWriter& r4(float v);
    RecordWriter& l4(bool v);                 // LOGICAL(4): 1 / 0
    RecordWriter& chars(std::string_view s, int width);  // CHARACTER(width), blank-padded
    RecordWriter& bytes(const void* p, std::size_t n);
    template <class T>
    RecordWriter& array(const T* p, std::size_t n) { return bytes(p, n * sizeof(T)); }
    // Writes the record (marker, payload, marker) and empties the payload for the next record.
    // Writing on a unit that is not open connects it to "fort.<unit>" (status Unknown).
    void write();
    const std::vector<unsigned char>& payload() const { return buf_; }

private:
    int unit_;
    std::vector<unsigned char> buf_;
};

// Reading: read() loads the next record; the typed getters take items from its start in order.
// A partial read (fewer items than the record holds) is allowed, as in Fortran; reading past
// the record's end is an error (returns false from ok()).
class RecordReader {
public:
    explicit RecordReader(int unit) : unit_(unit) {}
    // Returns 0 on success, kIostatEnd at end of file (or on a unit that is not open),
    // kIostatDamaged for a damaged record (the file position is then left before it).
    int read();
    int32_t i4();
    int16_t i2();
    int8_t i1();
    double r8();
    float r4();
    bool l4();
    std::string chars(int width);
    void bytes(void* p, std::size_t n);
    template <class T>
    void array(T* p, std::size_t n) { bytes(p, n * sizeof(T)); }
    std::size_t size() const { return buf_.size(); }
    std::size_t remaining() const { return buf_.size() - pos_; }
    bool ok() const { return ok_; }

private:
    int unit_;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};
// Skip one unformatted record without decoding it; returns 0, kIostatEnd or kIostatDamaged.
int skip_record(int unit);

// Confine file names to the working directory (absolute names and ".." refused with
// kIostatMismatch); used by the fuzzing harness.
void set_confined(bool on);

}  // namespace krv::fio
