#pragma once
// Fortran-style sequential files: a process-wide unit table with OPEN/CLOSE/REWIND/INQUIRE,
// formatted records (text lines) and unformatted sequential records framed by 4-byte
// little-endian length markers before and after each record, as gfortran writes them.
//
// Every subsystem opens, reads and writes files only through this layer.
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

// OPEN.  name is ignored for Scratch (a temporary file in $TMPDIR, or in the working directory
// when TMPDIR is not set, removed from the directory at once and gone when closed); an empty name
// for another status connects the unit to "fort.<unit>" as gfortran does; trailing blanks of a
// name are dropped.  The file is positioned at its start.  Returns the iostat: 0 on success, one
// of the codes above otherwise (kIostatMismatch also for a directory, a name refused by the
// confinement or a file that cannot be opened).  Reopening an open unit closes it first.
int open(int unit, std::string_view name, Status status, Form form = Form::Formatted);
// CLOSE (scratch files are always deleted).  Closing a unit that is not open does nothing.
void close(int unit, Disposition disp = Disposition::Keep);
void close_all();  // flush and close every unit (orderly stop)
void flush_all();
void rewind(int unit);
// BACKSPACE one record (formatted or unformatted); after an end of file it steps back over the
// end of file only, so that a following write appends.
void backspace(int unit);
// INQUIRE: whether the unit is open and the name of its file ("" when not open).
bool is_open(int unit);
std::string inquire_name(int unit);
bool file_exists(std::string_view name);
// Detach every unit from the table without removing any named file (used by the run reset and
// the test resets): pending output is flushed, the streams closed, scratch files vanish.
void reset_all();
// True when a write or flush on the unit failed (disk full, read-only file, ...).
bool write_failed(int unit);

// Standard output / standard error "units": unit 6 is a file like any other in this program;
// console lines go through these.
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
