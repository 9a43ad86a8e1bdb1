// Fortran-style sequential files on top of stdio streams.
//
// Every unit keeps its own byte position and an access mode (idle, reading, writing).  The first
// write after a positioning operation or a read truncates the file at the current position, so
// the record written becomes the last one, as on a Fortran sequential file.  Unformatted records
// are framed by 4-byte little-endian length markers before and after the payload.
#include "Prg_GenUtils/fortran_io.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"

namespace krv::fio {

static_assert(std::endian::native == std::endian::little,
              "record markers and payloads are written in the host byte order");

namespace {

constexpr std::size_t kStreamBuffer = 1 << 16;    // stdio buffer per unit
constexpr std::size_t kBackspaceChunk = 4096;     // backward scan step for formatted records
constexpr std::size_t kMarkerBytes = 4;

enum class Mode { Idle, Reading, Writing };

struct Unit {
    std::FILE* fp = nullptr;
    std::string name;
    int number = 0;
    Form form = Form::Formatted;
    bool scratch = false;
    bool regular = true;       // a regular file: truncation and positioning apply
    bool preconnected = false; // standard input, output or error: never closed here
    bool read_only = false;    // an input file opened for reading only
    bool written = false;      // something was written since the open
    Mode mode = Mode::Idle;
    long long pos = 0;      // byte offset of the next record
    long long size = 0;     // file size, valid while reading
    bool at_end = false;    // an end of file has been read
    bool failed = false;    // a write or flush failed
    int err = 0;            // errno of the failure
    int nread = 0;          // formatted records read before the position (line number)
    std::string last_read;  // the last formatted record read
    std::vector<char> buffer;
};

// The write-failure hook: the countdown-th record on unit fails with err.
struct FailHook {
    int unit = -1;
    int countdown = 0;
    int err = 0;
};
FailHook g_fail_hook;
bool g_stopping = false;  // write_failure_stop is closing the units
OpenFailure g_open_failure;

// Interruption state shared with the signal handlers: only sig_atomic_t objects and constant
// texts are touched there.
volatile std::sig_atomic_t g_signal = 0;       // signal received and not yet acted on
volatile std::sig_atomic_t g_fd_listing = -1;  // descriptors of the listing and results file
volatile std::sig_atomic_t g_fd_results = -1;
constexpr unsigned kGraceSeconds = 2;           // the alarm after the first signal
constexpr char kLineSigint[] = " Run interrupted by signal SIGINT (2): the output ends here\n";
constexpr char kLineSigterm[] = " Run interrupted by signal SIGTERM (15): the output ends here\n";

const char* interrupt_line(int sig) { return sig == SIGINT ? kLineSigint : kLineSigterm; }

std::map<int, Unit>& units() {
    static std::map<int, Unit> table;
    return table;
}

bool g_confined = false;

Unit* find(int unit) {
    auto it = units().find(unit);
    return it == units().end() ? nullptr : &it->second;
}

// Records a failure of the unit and ends the run (once; while the run is being ended the
// failure is only recorded, and reported by the closing loop).
void fail(Unit& u, int err) {
    if (u.failed) return;
    u.failed = true;
    u.err = err != 0 ? err : EIO;
    if (!g_stopping) write_failure_stop(u.number, u.err);
}

// fflush with the failure path.
void flush_checked(Unit& u) {
    if (!u.fp) return;
    errno = 0;
    // A failure met by a flush elsewhere (fflush(NULL)) leaves only the stream's error flag.
    if (std::fflush(u.fp) != 0 || (u.written && std::ferror(u.fp))) fail(u, errno);
}

// Standard streams of the units that are connected without an OPEN.
std::FILE* preconnected_stream(int unit, bool for_write) {
    if (for_write) {
        if (unit == 6) return stdout;
        if (unit == 0) return stderr;
        return nullptr;
    }
    return unit == 5 ? stdin : nullptr;
}

Unit* preconnect(int unit, Form form, bool for_write) {
    std::FILE* fp = preconnected_stream(unit, for_write);
    if (!fp) return nullptr;
    Unit u;
    u.fp = fp;
    u.number = unit;
    u.form = form;
    u.regular = false;
    u.preconnected = true;
    u.name = unit == 5 ? "standard input" : unit == 6 ? "standard output" : "standard error";
    return &units().insert_or_assign(unit, std::move(u)).first->second;
}

std::string trim_name(std::string_view name) {
    std::size_t n = name.size();
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
    return std::string(name.substr(0, n));
}

bool refused_by_confinement(const std::string& path) {
    if (!g_confined) return false;
    if (path.empty() || path[0] == '/') return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) return true;
        start = slash + 1;
    }
    return false;
}

int iostat_from_errno(int err) {
    if (err == ENOENT || err == ENOTDIR) return kIostatMissing;
    if (err == EEXIST) return kIostatNewExists;
    if (err == EACCES || err == EPERM || err == EROFS) return kIostatDenied;
    return kIostatMismatch;
}

void check_form(const Unit& u, Form form, int unit) {
    if (u.form != form)
        throw std::logic_error("unit " + std::to_string(unit) +
                               (form == Form::Formatted ? ": formatted access to an unformatted file"
                                                        : ": unformatted access to a formatted file"));
}

// Connects the unit for a write when it is not open yet (gfortran's implicit "fort.<unit>").
Unit* unit_for_write(int unit, Form form) {
    Unit* u = find(unit);
    if (!u) u = preconnect(unit, form, true);
    if (!u) {
        if (open(unit, "", Status::Unknown, form) != 0) return nullptr;
        u = find(unit);
    }
    check_form(*u, form, unit);
    return u;
}

Unit* unit_for_read(int unit, Form form) {
    Unit* u = find(unit);
    if (!u) u = preconnect(unit, form, false);
    if (u) check_form(*u, form, unit);
    return u;
}

// The hook's countdown: true when this record is the one that fails.
bool hooked_failure(const Unit& u) {
    if (g_fail_hook.unit != u.number || g_fail_hook.countdown <= 0) return false;
    if (--g_fail_hook.countdown > 0) return false;
    g_fail_hook.unit = -1;
    return true;
}

void begin_write(Unit& u) {
    if (u.mode == Mode::Writing) return;
    if (u.read_only) fail(u, EACCES);
    u.mode = Mode::Writing;
    u.at_end = false;
    u.written = true;
    if (!u.regular) return;  // a device or a pipe: written where it stands
    flush_checked(u);
    errno = 0;
    if (::ftruncate(::fileno(u.fp), static_cast<off_t>(u.pos)) != 0) fail(u, errno);
    errno = 0;
    if (::fseeko(u.fp, static_cast<off_t>(u.pos), SEEK_SET) != 0) fail(u, errno);
    // A last formatted record read without its newline is still a whole record: end it before
    // the next one is written.
    if (u.form == Form::Formatted && u.pos > 0) {
        char last = '\n';
        if (::pread(::fileno(u.fp), &last, 1, static_cast<off_t>(u.pos - 1)) == 1 && last != '\n') {
            errno = 0;
            if (std::fputc('\n', u.fp) == EOF) fail(u, errno);
            ++u.pos;
        }
    }
}

void begin_read(Unit& u) {
    if (u.mode == Mode::Reading) return;
    if (u.mode == Mode::Writing) flush_checked(u);
    if (!u.regular) {
        u.mode = Mode::Reading;
        u.size = std::numeric_limits<long long>::max();
        return;
    }
    ::fseeko(u.fp, static_cast<off_t>(u.pos), SEEK_SET);
    struct stat st {};
    u.size = ::fstat(::fileno(u.fp), &st) == 0 ? static_cast<long long>(st.st_size) : u.pos;
    u.mode = Mode::Reading;
}

// Moves the stream to an absolute offset; the next access decides the mode again.
void reposition(Unit& u, long long pos) {
    if (u.mode == Mode::Writing) flush_checked(u);
    ::fseeko(u.fp, static_cast<off_t>(pos), SEEK_SET);
    u.pos = pos;
    u.mode = Mode::Idle;
    u.at_end = false;
}

void write_bytes(Unit& u, const void* p, std::size_t n) {
    if (n == 0) return;
    errno = 0;
    if (std::fwrite(p, 1, n, u.fp) != n) fail(u, errno);
    u.pos += static_cast<long long>(n);
}

void put_marker(unsigned char* m, uint32_t v) {
    m[0] = static_cast<unsigned char>(v & 0xffu);
    m[1] = static_cast<unsigned char>((v >> 8) & 0xffu);
    m[2] = static_cast<unsigned char>((v >> 16) & 0xffu);
    m[3] = static_cast<unsigned char>((v >> 24) & 0xffu);
}

int32_t get_marker(const unsigned char* m) {
    const uint32_t v = static_cast<uint32_t>(m[0]) | (static_cast<uint32_t>(m[1]) << 8) |
                       (static_cast<uint32_t>(m[2]) << 16) | (static_cast<uint32_t>(m[3]) << 24);
    return static_cast<int32_t>(v);
}

// Reads the frame of the next unformatted record.  With out == nullptr the payload is skipped.
// A damaged frame leaves the unit positioned before the record.
int next_record(Unit& u, std::vector<unsigned char>* out) {
    begin_read(u);
    if (u.at_end) return kIostatEnd;
    const long long start = u.pos;
    const long long rest = u.size - start;
    if (rest <= 0) {
        u.at_end = true;
        return kIostatEnd;
    }
    auto damaged = [&]() {
        reposition(u, start);
        return kIostatDamaged;
    };
    if (rest < static_cast<long long>(2 * kMarkerBytes)) return damaged();
    unsigned char m[kMarkerBytes];
    if (std::fread(m, 1, kMarkerBytes, u.fp) != kMarkerBytes) return damaged();
    const int32_t len = get_marker(m);
    // The length must fit in what the file still holds; this also rejects negative
    // (continued-subrecord) markers, which this program never writes.
    if (len < 0 || static_cast<long long>(len) > rest - static_cast<long long>(2 * kMarkerBytes))
        return damaged();
    if (out) {
        out->resize(static_cast<std::size_t>(len));
        if (len > 0 && std::fread(out->data(), 1, static_cast<std::size_t>(len), u.fp) !=
                           static_cast<std::size_t>(len)) {
            out->clear();
            return damaged();
        }
    } else if (len > 0 && ::fseeko(u.fp, static_cast<off_t>(len), SEEK_CUR) != 0) {
        return damaged();
    }
    if (std::fread(m, 1, kMarkerBytes, u.fp) != kMarkerBytes || get_marker(m) != len) {
        if (out) out->clear();
        return damaged();
    }
    u.pos = start + len + static_cast<long long>(2 * kMarkerBytes);
    return 0;
}

// Start of the formatted record that ends just before pos.
long long previous_line_start(int fd, long long pos) {
    char chunk[kBackspaceChunk];
    long long end = pos;  // scan bytes [0, end)
    bool skip_newline = true;
    while (end > 0) {
        const long long from = end > static_cast<long long>(kBackspaceChunk)
                                   ? end - static_cast<long long>(kBackspaceChunk)
                                   : 0;
        const auto n = static_cast<std::size_t>(end - from);
        if (::pread(fd, chunk, n, static_cast<off_t>(from)) != static_cast<ssize_t>(n)) return 0;
        for (std::size_t i = n; i-- > 0;) {
            if (chunk[i] != '\n') {
                skip_newline = false;
                continue;
            }
            if (skip_newline) {  // the newline that ends the record itself
                skip_newline = false;
                continue;
            }
            return from + static_cast<long long>(i) + 1;
        }
        end = from;
    }
    return 0;
}

int open_stream(Unit& u, const std::string& path, Status status) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        g_open_failure.err = EISDIR;
        return kIostatMismatch;
    }
    const char* mode = nullptr;
    switch (status) {
    case Status::Old:
        if (!exists) {
            g_open_failure.err = ENOENT;
            return kIostatMissing;
        }
        mode = "r+b";
        break;
    case Status::New:
        if (exists) {
            g_open_failure.err = EEXIST;
            return kIostatNewExists;
        }
        mode = "w+bx";
        break;
    case Status::Unknown:
        mode = exists ? "r+b" : "w+b";
        break;
    case Status::Replace:
        mode = "w+b";
        break;
    case Status::Scratch:
        return kIostatMismatch;  // handled by the caller
    }
    errno = 0;
    u.fp = std::fopen(path.c_str(), mode);
    // A read-only file serves a unit that is only read (STATUS=OLD: the deck, an input file); a
    // unit that is opened to be written must be able to write, or a stale file would pass for a
    // new one.
    if (!u.fp && exists && (errno == EACCES || errno == EPERM || errno == EROFS) &&
        status == Status::Old) {
        u.fp = std::fopen(path.c_str(), "rb");
        u.read_only = u.fp != nullptr;
    }
    if (!u.fp) {
        g_open_failure.err = errno;
        return iostat_from_errno(errno);
    }
    struct stat fst {};
    u.regular = ::fstat(::fileno(u.fp), &fst) == 0 && S_ISREG(fst.st_mode);
    return 0;
}

int open_scratch(Unit& u, int unit) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = (tmp && *tmp) ? std::string(tmp) : std::string(".");
    path += "/krvscr" + std::to_string(unit) + "_XXXXXX";
    std::vector<char> templ(path.begin(), path.end());
    templ.push_back('\0');
    const int fd = ::mkstemp(templ.data());
    g_open_failure.name = templ.data();
    if (fd < 0) {
        g_open_failure.err = errno;
        return iostat_from_errno(errno);
    }
    u.fp = ::fdopen(fd, "w+b");
    if (!u.fp) {
        ::close(fd);
        ::unlink(templ.data());
        return kIostatMismatch;
    }
    // Removed at once: the file lives as long as the stream and never outlives the run.
    ::unlink(templ.data());
    u.name = templ.data();
    u.scratch = true;
    return 0;
}

// Flushes and closes the stream; a failure of either ends the run (after the stream is gone, so
// the closing loop of the fatal path does not meet it again).
void close_unit(Unit& u, bool remove) {
    if (u.fp) {
        std::FILE* fp = u.fp;
        u.fp = nullptr;
        errno = 0;
        int err = 0;
        if (std::fflush(fp) != 0 || (u.written && std::ferror(fp))) err = errno != 0 ? errno : EIO;
        if (u.preconnected) {
            if (err != 0) fail(u, err);
            return;
        }
        errno = 0;
        if (std::fclose(fp) != 0 && err == 0) err = errno;
        if (remove && !u.scratch) ::unlink(u.name.c_str());
        if (err != 0) fail(u, err);
        return;
    }
    if (remove && !u.scratch) ::unlink(u.name.c_str());
}

// Closes every stream without a report (the run reset).
void close_quietly(Unit& u) {
    if (!u.fp) return;
    std::fflush(u.fp);
    if (!u.preconnected) std::fclose(u.fp);
    u.fp = nullptr;
}

// The descriptors the emergency end writes on, after every open and close.
void refresh_signal_fds() {
    auto fd_of = [](int unit) -> int {
        const Unit* u = find(unit);
        return u && u->fp && !u->preconnected && !u->read_only ? ::fileno(u->fp) : -1;
    };
    g_fd_listing = fd_of(io_units.iout);
    g_fd_results = io_units.isum != io_units.iout ? fd_of(io_units.isum) : -1;
}

// Async-signal-safe: the interruption line after the flushed part of a file (on a line of its
// own), then the end of the process.
void emergency_line(int fd, const char* text, std::size_t n) {
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        char last = '\n';
        if (at > 0 && ::pread(fd, &last, 1, at - 1) == 1 && last != '\n')
            (void)!::write(fd, "\n", 1);
    }
    (void)!::write(fd, text, n);
}

void emergency_end(int) {
    const int sig = g_signal != 0 ? static_cast<int>(g_signal) : SIGTERM;
    const char* text = interrupt_line(sig);
    const std::size_t n = std::strlen(text);  // strlen is async-signal-safe
    emergency_line(g_fd_listing, text, n);
    emergency_line(g_fd_results, text, n);
    ::_exit(interrupt_status(sig));
}

void on_interrupt(int sig) {
    if (g_signal != 0) emergency_end(sig);  // a second signal: end now
    g_signal = sig;
    ::alarm(kGraceSeconds);
}

std::string failure_line(const std::string& name, int unit, int err) {
    return " Error when writing file " + name + " (unit " + std::to_string(unit) +
           "): " + std::strerror(err != 0 ? err : EIO);
}

void to_stderr(const std::string& line) {
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

// Closes what can be closed while the run is being ended (g_stopping); a further failure is
// reported on standard error.
void close_everything() {
    for (auto& [n, v] : units()) {
        const bool before = v.failed;
        close_unit(v, false);
        if (v.failed && !before) to_stderr(failure_line(v.name, n, v.err));
    }
    units().clear();
    refresh_signal_fds();
    std::fflush(stdout);
}

}  // namespace

[[noreturn]] void write_failure_stop(int unit, int err) {
    g_stopping = true;
    constexpr const char* kEnd = " FATAL ERROR JOB ENDED: the output of this run is incomplete";
    Unit* u = find(unit);
    const std::string name = u ? u->name : "fort." + std::to_string(unit);
    if (u) {
        u->failed = true;
        u->err = err != 0 ? err : EIO;
    }
    const std::string line = failure_line(name, unit, err);
    to_stderr(line);
    to_stderr(kEnd);
    // The listing says it too, when it is another unit that still works.
    if (Unit* l = find(io_units.iout); l && l != u && l->fp && !l->failed && !l->preconnected) {
        begin_write(*l);
        for (const std::string& text : {std::string(), line, std::string(kEnd)}) {
            write_bytes(*l, text.data(), text.size());
            write_bytes(*l, "\n", 1);
        }
    }
    close_everything();
    std::fflush(stderr);
    g_stopping = false;
    throw RunStop{kExitFatal};
}

void fail_nth_write(int unit, int n, int err) {
    g_fail_hook = n > 0 ? FailHook{unit, n, err} : FailHook{};
}

const OpenFailure& last_open_failure() { return g_open_failure; }

int open(int unit, std::string_view name, Status status, Form form) {
    close(unit);
    g_open_failure = {};
    Unit u;
    u.form = form;
    u.number = unit;
    int ios = 0;
    if (status == Status::Scratch) {
        ios = open_scratch(u, unit);
    } else {
        std::string path = trim_name(name);
        if (path.empty()) path = "fort." + std::to_string(unit);
        g_open_failure.name = path;
        if (refused_by_confinement(path)) return kIostatMismatch;
        u.name = path;
        ios = open_stream(u, path, status);
    }
    if (ios != 0) return ios;
    g_open_failure = {};
    u.buffer.resize(kStreamBuffer);
    std::setvbuf(u.fp, u.buffer.data(), _IOFBF, u.buffer.size());
    // Moving the vector keeps its storage, so the stream buffer stays valid in the table.
    units().insert_or_assign(unit, std::move(u));
    refresh_signal_fds();
    return 0;
}

void catch_interrupts() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    struct sigaction al {};
    al.sa_handler = emergency_end;
    sigemptyset(&al.sa_mask);
    ::sigaction(SIGALRM, &al, nullptr);
}

void check_interrupt() {
    const int sig = static_cast<int>(g_signal);
    if (sig == 0 || g_stopping) return;
    g_stopping = true;  // a write failure while ending is only reported
    const char* text = interrupt_line(sig);
    const std::string line(text, std::strlen(text) - 1);
    for (int unit : {io_units.iout, io_units.isum}) {
        Unit* u = find(unit);
        if (!u || !u->fp || u->read_only || u->form != Form::Formatted) continue;
        begin_write(*u);
        write_bytes(*u, line.data(), line.size());
        write_bytes(*u, "\n", 1);
        if (io_units.isum == io_units.iout) break;
    }
    close_everything();
    ::alarm(0);
    g_signal = 0;
    g_stopping = false;
    throw RunStop{interrupt_status(sig)};
}

void close(int unit, Disposition disp) {
    auto it = units().find(unit);
    if (it == units().end()) return;
    close_unit(it->second, disp == Disposition::Delete);
    units().erase(it);
    refresh_signal_fds();
}

void close_all() {
    // Flushed first, the listing last, so that a failure of another unit still reaches it.
    for (auto& [n, u] : units())
        if (n != io_units.iout) flush_checked(u);
    if (Unit* l = find(io_units.iout)) flush_checked(*l);
    for (auto& [n, u] : units()) close_unit(u, false);
    units().clear();
    refresh_signal_fds();
    std::fflush(stdout);
}

void flush_all() {
    if (g_signal != 0) check_interrupt();
    for (auto& [n, u] : units()) flush_checked(u);
    std::fflush(stdout);
}

void flush(int unit) {
    if (g_signal != 0) check_interrupt();
    if (Unit* u = find(unit)) flush_checked(*u);
}

void reset_all() {
    for (auto& [n, u] : units()) close_quietly(u);
    units().clear();
    refresh_signal_fds();
    std::fflush(stdout);
    g_fail_hook = {};
    g_stopping = false;
    g_open_failure = {};
}

bool write_failed(int unit) {
    const Unit* u = find(unit);
    return u && u->failed;
}

void rewind(int unit) {
    if (Unit* u = find(unit)) {
        reposition(*u, 0);
        u->nread = 0;
        u->last_read.clear();
    }
}

int record_number(int unit) {
    const Unit* u = find(unit);
    return u ? u->nread : 0;
}

std::string last_record(int unit) {
    const Unit* u = find(unit);
    return u ? u->last_read : std::string();
}

void backspace(int unit) {
    Unit* u = find(unit);
    if (!u) return;
    if (u->at_end) {  // back over the end of file only
        u->at_end = false;
        return;
    }
    if (u->mode == Mode::Writing) flush_checked(*u);
    if (u->pos == 0 || !u->regular) return;
    const int fd = ::fileno(u->fp);
    long long start = 0;
    if (u->form == Form::Unformatted) {
        unsigned char m[kMarkerBytes];
        if (u->pos < static_cast<long long>(2 * kMarkerBytes) ||
            ::pread(fd, m, kMarkerBytes, static_cast<off_t>(u->pos - 4)) != 4)
            return;
        const int32_t len = get_marker(m);
        start = u->pos - len - static_cast<long long>(2 * kMarkerBytes);
        if (len < 0 || start < 0) return;  // damaged marker: stay where we are
    } else {
        start = previous_line_start(fd, u->pos);
        if (u->nread > 0) --u->nread;
    }
    reposition(*u, start);
}

bool is_open(int unit) { return find(unit) != nullptr; }

std::string inquire_name(int unit) {
    const Unit* u = find(unit);
    return u ? u->name : std::string();
}

bool file_exists(std::string_view name) {
    struct stat st {};
    return ::stat(trim_name(name).c_str(), &st) == 0;
}

void set_confined(bool on) { g_confined = on; }

void write_console(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// ---- formatted records ----

void write_line(int unit, std::string_view line) {
    if (g_signal != 0) check_interrupt();
    Unit* u = unit_for_write(unit, Form::Formatted);
    if (!u) return;
    if (hooked_failure(*u)) fail(*u, g_fail_hook.err);
    begin_write(*u);
    write_bytes(*u, line.data(), line.size());
    write_bytes(*u, "\n", 1);
}

bool read_line(int unit, std::string& line) {
    line.clear();
    Unit* u = unit_for_read(unit, Form::Formatted);
    if (!u) return false;
    begin_read(*u);
    if (u->at_end) return false;
    std::FILE* fp = u->fp;
    bool any = false;
    int c;
    while ((c = getc_unlocked(fp)) != EOF) {
        any = true;
        ++u->pos;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) {
        u->at_end = true;
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++u->nread;
    u->last_read = line;
    return true;
}

bool read_record(int unit, std::string& line, int width) {
    const bool got = read_line(unit, line);
    if (got) line.resize(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    return got;
}

// ---- unformatted records ----

namespace {
template <class T>
void append(std::vector<unsigned char>& buf, T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    buf.insert(buf.end(), b, b + sizeof(T));
}
}  // namespace

RecordWriter& RecordWriter::i4(int32_t v) { append(buf_, v); return *this; }
RecordWriter& RecordWriter::i2(int16_t v) { append(buf_, v); return *this; }
RecordWriter& RecordWriter::i1(int8_t v) { append(buf_, v); return *this; }
RecordWriter& RecordWriter::r8(double v) { append(buf_, v); return *this; }
RecordWriter& RecordWriter::r4(float v) { append(buf_, v); return *this; }
RecordWriter& RecordWriter::l4(bool v) { append(buf_, static_cast<int32_t>(v ? 1 : 0)); return *this; }

RecordWriter& RecordWriter::chars(std::string_view s, int width) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t n = s.size() < w ? s.size() : w;
    buf_.insert(buf_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    buf_.insert(buf_.end(), w - n, static_cast<unsigned char>(' '));
    return *this;
}

RecordWriter& RecordWriter::bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    buf_.insert(buf_.end(), b, b + n);
    return *this;
}

void RecordWriter::write() {
    if (buf_.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 8)
        throw std::length_error("unformatted record longer than 2 GiB");
    if (g_signal != 0) check_interrupt();
    Unit* u = unit_for_write(unit_, Form::Unformatted);
    if (u) {
        if (hooked_failure(*u)) fail(*u, g_fail_hook.err);
        begin_write(*u);
        unsigned char m[kMarkerBytes];
        put_marker(m, static_cast<uint32_t>(buf_.size()));
        write_bytes(*u, m, kMarkerBytes);
        write_bytes(*u, buf_.data(), buf_.size());
        write_bytes(*u, m, kMarkerBytes);
    }
    buf_.clear();
}

int RecordReader::read() {
    buf_.clear();
    pos_ = 0;
    ok_ = true;
    Unit* u = unit_for_read(unit_, Form::Unformatted);
    const int ios = u ? next_record(*u, &buf_) : kIostatEnd;
    if (ios != 0) {
        buf_.clear();
        ok_ = false;
    }
    return ios;
}

void RecordReader::bytes(void* p, std::size_t n) {
    if (!ok_ || n > buf_.size() - pos_) {
        ok_ = false;
        if (n > 0) std::memset(p, 0, n);
        return;
    }
    if (n > 0) std::memcpy(p, buf_.data() + pos_, n);
    pos_ += n;
}

namespace {
template <class T>
T take(RecordReader& r) {
    T v{};
    r.bytes(&v, sizeof(T));
    return v;
}
}  // namespace

int32_t RecordReader::i4() { return take<int32_t>(*this); }
int16_t RecordReader::i2() { return take<int16_t>(*this); }
int8_t RecordReader::i1() { return take<int8_t>(*this); }
double RecordReader::r8() { return take<double>(*this); }
float RecordReader::r4() { return take<float>(*this); }
bool RecordReader::l4() { return take<int32_t>(*this) != 0; }

std::string RecordReader::chars(int width) {
    std::string s(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
    bytes(s.data(), s.size());
    if (!ok_) std::fill(s.begin(), s.end(), ' ');
    return s;
}

int skip_record(int unit) {
    Unit* u = unit_for_read(unit, Form::Unformatted);
    return u ? next_record(*u, nullptr) : kIostatEnd;
}

}  // namespace krv::fio
