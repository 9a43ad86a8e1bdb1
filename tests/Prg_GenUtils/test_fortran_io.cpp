// Sequential file layer: unit table, statuses, formatted and unformatted records.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "tests/support/deck_runner.h"

namespace fio = krv::fio;

namespace {

// Each test runs in a fresh temporary directory that becomes the working directory.
class FortranIo : public ::testing::Test {
protected:
    // The unit table and the confinement setting outlive a single test, so both are put back
    // before anything is opened. ASSERT stops the setup at the first failed step.
    void SetUp() override {
        fio::reset_all();
        fio::set_confined(false);
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        // Saved before the chdir below, because TearDown has to leave the temporary directory
        // before it can remove it.
        old_cwd_ = cwd;
        const char* base = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both lead to /tmp.
        std::string templ = std::string(base && *base ? base : "/tmp") + "/fio_test_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of
        // templ, and dir_ can take the name only afterwards.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        // Units are released first, while their relative names still belong to this directory.
        fio::reset_all();
        fio::set_confined(false);
        ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
        // The quotes keep a path with blanks in one piece for the shell.
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // Reads through a stream of its own, so it sees only what the unit has already passed to the
    // file; callers close or flush first. A missing file gives an empty vector, just as an empty
    // one does.
    static std::vector<unsigned char> file_bytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put_bytes(const std::string& name, const std::vector<unsigned char>& b) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static void put_text(const std::string& name, const std::string& text) {
        std::ofstream out(name, std::ios::binary);
        out << text;
    }
    static std::string file_text(const std::string& name) {
        auto b = file_bytes(name);
        return std::string(b.begin(), b.end());
    }
    // Counts hidden files too, leaving out just "." and "..". A directory that cannot be opened
    // counts as 0.
    static int entries(const std::string& dir) {
        int n = 0;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
            ::closedir(d);
        }
        return n;
    }
    // Turns two digits at a time into one byte, so "1a000000" becomes 1a 00 00 00, the
    // little-endian length 26. An odd last digit is dropped.
    static std::vector<unsigned char> from_hex(const std::string& hex) {
        std::vector<unsigned char> b;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            b.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return b;
    }

    std::string old_cwd_, dir_;
};

// Bytes written by gfortran for
//   integer(4) :: 7, -2; integer(2) :: -3; real(8) :: 1.5d0; real(4) :: -0.25
//   character(len=8) :: '  2p-'; logical(4) :: .true., .false.
//   write(10) i4a, r8, lt, lab, i2
//   write(10) i4b, r4, lf
//   write(10)
//   write(10) (dble(i)*0.5d0, i = 1, 3)
const char* const kGfortranMixed =
    "1a00000007000000000000000000f83f01000000202032702d202020fdff1a000000"
    "0c000000feffffff000080be000000000c000000"
    "0000000000000000"
    "18000000000000000000e03f000000000000f03f000000000000f83f18000000";

// Each record is its payload between two copies of a 4-byte length. The first payload is 4 + 8 + 4
// + 8 + 2 = 26 bytes, hence 1a at both ends; the second is 12 bytes (0c) and the fourth 24 (18).
TEST_F(FortranIo, UnformattedRecordsMatchGfortranBytes) {
    ASSERT_EQ(fio::open(10, "mixed.bin", fio::Status::Replace, fio::Form::Unformatted), 0);
    // The five characters of the label are padded with blanks to eight, and items follow one
    // another in the record without alignment gaps.
    fio::RecordWriter(10).i4(7).r8(1.5).l4(true).chars("  2p-", 8).i2(-3).write();
    fio::RecordWriter(10).i4(-2).r4(-0.25f).l4(false).write();
    // A record without items still writes both length markers, which makes eight zero bytes.
    fio::RecordWriter(10).write();
    const double half[3] = {0.5, 1.0, 1.5};
    fio::RecordWriter(10).array(half, 3).write();
    fio::close(10);
    EXPECT_EQ(file_bytes("mixed.bin"), from_hex(kGfortranMixed));

    // And the gfortran file reads back item by item.
    put_bytes("gf.bin", from_hex(kGfortranMixed));
    ASSERT_EQ(fio::open(11, "gf.bin", fio::Status::Old, fio::Form::Unformatted), 0);
    fio::RecordReader r(11);
    // Each read() moves the same reader on to the next record; the item calls then take values
    // from that record in the order they were written.
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.size(), 26u);
    EXPECT_EQ(r.i4(), 7);
    EXPECT_EQ(r.r8(), 1.5);
    EXPECT_TRUE(r.l4());
    EXPECT_EQ(r.chars(8), "  2p-   ");
    EXPECT_EQ(r.i2(), -3);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), -2);
    EXPECT_EQ(r.r4(), -0.25f);
    EXPECT_FALSE(r.l4());
    ASSERT_EQ(r.read(), 0);
    // The empty record is a successful read of size 0, distinct from the end of file.
    EXPECT_EQ(r.size(), 0u);
    ASSERT_EQ(r.read(), 0);
    double back[3] = {};
    r.array(back, 3);
    EXPECT_EQ(back[0], 0.5);
    EXPECT_EQ(back[2], 1.5);
    EXPECT_EQ(r.read(), fio::kIostatEnd);
    // The end is reported again on a repeated read, so a caller may test it more than once.
    EXPECT_EQ(r.read(), fio::kIostatEnd);
}

TEST_F(FortranIo, PartialReadAndReadingPastTheRecord) {
    ASSERT_EQ(fio::open(20, "p.bin", fio::Status::New, fio::Form::Unformatted), 0);
    fio::RecordWriter(20).i4(1).i4(2).i4(3).write();
    // A text longer than the given length is cut, so "abcd" is stored and the record is 1 + 4 = 5
    // bytes long.
    fio::RecordWriter(20).i1(-5).chars("abcdefghij", 4).write();
    fio::rewind(20);
    fio::RecordReader r(20);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 1);  // the rest of the record is skipped by the next read
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i1(), -5);
    EXPECT_EQ(r.chars(4), "abcd");
    EXPECT_TRUE(r.ok());
    // All five bytes are used up by now. An item beyond them comes back as 0 and clears ok(), so a
    // caller has to check ok() to tell this from a stored zero.
    EXPECT_EQ(r.i4(), 0);  // beyond the record
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.read(), fio::kIostatEnd);
}

TEST_F(FortranIo, OpenStatuses) {
    put_text("there", "x\n");
    ASSERT_EQ(::mkdir("adir", 0755), 0);
    struct Case {
        const char* name;
        fio::Status status;
        int iostat;
    };
    const Case cases[] = {
        {"missing", fio::Status::Old, fio::kIostatMissing},
        {"there", fio::Status::Old, 0},
        {"there", fio::Status::New, fio::kIostatNewExists},
        {"fresh", fio::Status::New, 0},
        {"there", fio::Status::Unknown, 0},
        {"fresh2", fio::Status::Unknown, 0},
        {"adir", fio::Status::Old, fio::kIostatMismatch},
        {"adir", fio::Status::Unknown, fio::kIostatMismatch},
        {"nodir/f", fio::Status::New, fio::kIostatMissing},
        {"there   ", fio::Status::Old, 0},  // trailing blanks of a name are not part of it
    };
    // The cases share the directory and run in order, and a successful New or Unknown leaves its
    // file behind, which the checks after the loop rely on.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " status " + std::to_string(static_cast<int>(c.status)));
        EXPECT_EQ(fio::open(30, c.name, c.status), c.iostat);
        // A refused open must leave the unit unconnected. The close below then also runs on a unit
        // that is not open.
        EXPECT_EQ(fio::is_open(30), c.iostat == 0);
        fio::close(30);
    }
    EXPECT_EQ(file_text("there"), "x\n");  // Old and Unknown leave an existing file alone
    EXPECT_TRUE(fio::file_exists("fresh") && fio::file_exists("fresh2"));

    // Replace empties the file at the open itself; nothing is written before the close.
    ASSERT_EQ(fio::open(30, "there", fio::Status::Replace), 0);
    fio::close(30);
    EXPECT_EQ(file_text("there"), "");

    // An empty name connects fort.<unit>; INQUIRE reports the name.
    ASSERT_EQ(fio::open(31, "", fio::Status::Unknown), 0);
    EXPECT_EQ(fio::inquire_name(31), "fort.31");
    // Unit 32 was never opened, so it has no name to report.
    EXPECT_EQ(fio::inquire_name(32), "");
    fio::close(31, fio::Disposition::Delete);
    EXPECT_FALSE(fio::file_exists("fort.31"));

    // Writing on a unit nobody opened creates fort.<unit>, as gfortran does.
    fio::write_line(33, "implicit");
    fio::close(33);
    EXPECT_EQ(file_text("fort.33"), "implicit\n");
}

TEST_F(FortranIo, ConfinementRefusesEscapingNames) {
    fio::set_confined(true);
    // What counts is ".." as a whole part of the path: "a/../b" is refused although it stays
    // inside the directory, while "a..b" is an ordinary name. Absolute names are refused as well.
    const struct {
        const char* name;
        int iostat;
    } cases[] = {
        {"/tmp/abs", fio::kIostatMismatch}, {"../up", fio::kIostatMismatch},
        {"a/../b", fio::kIostatMismatch},   {"..", fio::kIostatMismatch},
        {"a..b", 0},                        {"ok.f06", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fio::open(40, c.name, fio::Status::Unknown), c.iostat);
        fio::close(40);
    }
    // A scratch file is given no name by the caller, so confinement does not refuse it.
    EXPECT_EQ(fio::open(40, "", fio::Status::Scratch), 0);
}

TEST_F(FortranIo, FormattedLinesCarriageReturnsAndWidth) {
    // One line with a carriage return, one plain, one empty and one without a final newline, read
    // below in that order.
    put_text("in.txt", "first\r\nsecond line\n\nlast-no-newline");
    ASSERT_EQ(fio::open(5, "in.txt", fio::Status::Old), 0);
    std::string line;
    ASSERT_TRUE(fio::read_line(5, line));
    EXPECT_EQ(line, "first");
    // read_record returns exactly the asked width. "second line" is cut to six characters, and the
    // unread rest does not spill into the next record.
    ASSERT_TRUE(fio::read_record(5, line, 6));
    EXPECT_EQ(line, "second");
    // The empty line is a record of its own and comes back as three blanks.
    ASSERT_TRUE(fio::read_record(5, line, 3));
    EXPECT_EQ(line, "   ");
    ASSERT_TRUE(fio::read_record(5, line, 20));
    EXPECT_EQ(line, "last-no-newline     ");
    EXPECT_FALSE(fio::read_line(5, line));
    // A failed read clears the string, so the previous line cannot be taken for new input.
    EXPECT_EQ(line, "");
    EXPECT_FALSE(fio::read_line(5, line));
    EXPECT_FALSE(fio::read_line(99, line));  // unit not open

    ASSERT_EQ(fio::open(6, "out.f06", fio::Status::Unknown), 0);
    fio::write_line(6, "1");
    fio::write_line(6, "");
    fio::write_line(6, " text ");
    // The unit stays open, so its buffer has to reach the file before file_text looks at it.
    fio::flush_all();
    EXPECT_EQ(file_text("out.f06"), "1\n\n text \n");
}

// Writing after a rewind or a read ends the file after the record written.
TEST_F(FortranIo, WritingTruncatesTheRestOfTheFile) {
    ASSERT_EQ(fio::open(7, "t.bin", fio::Status::Unknown, fio::Form::Unformatted), 0);
    for (int i = 1; i <= 4; ++i) fio::RecordWriter(7).i4(i).r8(i * 0.5).write();
    fio::rewind(7);
    fio::RecordReader r(7);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 1);
    // Written where record 2 stood, since one record has been read. Records 2 to 4 are lost, and
    // the reader is then at the end of the file.
    fio::RecordWriter(7).i4(99).write();
    EXPECT_EQ(r.read(), fio::kIostatEnd);
    fio::rewind(7);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 1);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 99);
    EXPECT_EQ(r.size(), 4u);
    EXPECT_EQ(r.read(), fio::kIostatEnd);
    fio::close(7);
    // Two records remain, each with 8 bytes of markers: 8 + 12 for the integer and the real, 8 + 4
    // for the integer alone, 32 bytes in total.
    EXPECT_EQ(file_bytes("t.bin").size(), (8u + 12u) + (8u + 4u));

    ASSERT_EQ(fio::open(8, "t.txt", fio::Status::Unknown), 0);
    fio::write_line(8, "a");
    fio::write_line(8, "b");
    fio::write_line(8, "c");
    fio::rewind(8);
    // The position is the start of the file, so this one line takes the place of all three.
    fio::write_line(8, "new");
    fio::close(8);
    EXPECT_EQ(file_text("t.txt"), "new\n");

    // Reopening an existing file and writing replaces its contents as well.
    ASSERT_EQ(fio::open(8, "t.txt", fio::Status::Old), 0);
    std::string line;
    // This read moves the position behind "new", so the next write adds a line instead of
    // replacing the first.
    ASSERT_TRUE(fio::read_line(8, line));
    fio::write_line(8, "second");
    fio::close(8);
    EXPECT_EQ(file_text("t.txt"), "new\nsecond\n");
}

TEST_F(FortranIo, BackspaceOverRecordsAndEndOfFile) {
    ASSERT_EQ(fio::open(9, "b.bin", fio::Status::New, fio::Form::Unformatted), 0);
    // The payloads are 6, 8 and 10 bytes long, so stepping back cannot get by with one fixed
    // record length.
    for (int i = 1; i <= 3; ++i) fio::RecordWriter(9).i4(i).chars("xy", 2 * i).write();
    fio::backspace(9);  // right after writing: before the last record
    fio::RecordReader r(9);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 3);
    EXPECT_EQ(r.read(), fio::kIostatEnd);
    // The read that met the end counts as a step of its own. Three backspaces therefore undo the
    // end, record 3 and record 2, and the next read returns 2.
    fio::backspace(9);  // back over the end of file
    fio::backspace(9);  // and over record 3
    fio::backspace(9);  // and record 2
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 2);
    // Passes over record 3 without a reader; the second call finds the end.
    ASSERT_EQ(fio::skip_record(9), 0);
    EXPECT_EQ(fio::skip_record(9), fio::kIostatEnd);
    fio::rewind(9);
    fio::backspace(9);  // at the start: nothing to do
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 1);

    put_text("b.txt", "one\r\n\nthree\nfour");
    ASSERT_EQ(fio::open(12, "b.txt", fio::Status::Old), 0);
    std::string line;
    // The last call of the loop fails and leaves the unit past the end, so one backspace below
    // undoes that and the other steps over "four".
    while (fio::read_line(12, line)) {
    }
    fio::backspace(12);
    fio::backspace(12);
    ASSERT_TRUE(fio::read_line(12, line));
    EXPECT_EQ(line, "four");
    // From behind "four", three steps go back over "four", "three" and the empty line, so the
    // empty line is read next.
    fio::backspace(12);
    fio::backspace(12);
    fio::backspace(12);
    ASSERT_TRUE(fio::read_line(12, line));
    EXPECT_EQ(line, "");
    // Appending after reading to the end: read to end of file, step back over it, write.
    while (fio::read_line(12, line)) {
    }
    fio::backspace(12);
    // "four" had no newline in the file; one has to be added before the new record, or the two
    // would run together as "fourfive".
    fio::write_line(12, "five");
    fio::close(12);
    EXPECT_EQ(file_text("b.txt"), "one\r\n\nthree\nfour\nfive\n");
}

TEST_F(FortranIo, DamagedRecordMarkersAreReported) {
    // Lengths are little-endian: ffffff7f is 2147483647 with 8 bytes behind it, and f0ffffff is
    // -16. In the fourth case the header says 4 and the trailer 5. The last two stop after 2 of
    // the 4 marker bytes.
    const struct {
        const char* what;
        const char* hex;
    } cases[] = {
        {"length beyond the file", "ffffff7f0102030405060708"},
        {"length 2 GiB minus one with no payload", "ffffff7f"},
        {"negative length", "f0ffffff00000000f0ffffff"},
        {"trailer differs", "040000000100000005000000"},
        {"cut header", "0400"},
        {"cut trailer", "04000000010000000400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_bytes("d.bin", from_hex(c.hex));
        ASSERT_EQ(fio::open(13, "d.bin", fio::Status::Old, fio::Form::Unformatted), 0);
        fio::RecordReader r(13);
        EXPECT_EQ(r.read(), fio::kIostatDamaged);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.size(), 0u);
        // Damage is not turned into an end of file: a further call on the same unit reports it
        // again.
        EXPECT_EQ(fio::skip_record(13), fio::kIostatDamaged);
        fio::close(13);
    }
    // A huge length marker must be refused before any buffer is sized from it: read it in a
    // child whose address space leaves no room for a 2 GiB buffer.
    put_bytes("d.bin", from_hex("f0ffff7f0102030405060708"));
    // The memory limit set below must not reach the test process itself, hence the child. Its
    // marker f0ffff7f announces 2147483632 bytes where 8 follow.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // The first number in statm is the current size of the process in pages. The limit is that
        // size plus 256 MiB, far less than the announced record.
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
        const rlimit lim{room, room};
        ::setrlimit(RLIMIT_AS, &lim);
        // The child reports through its exit code: 0 for a damaged record, 1 for another status, 2
        // for an exception such as a failed allocation, and 3 if the open was refused.
        int code = 3;
        try {
            if (fio::open(13, "d.bin", fio::Status::Old, fio::Form::Unformatted) == 0)
                code = fio::RecordReader(13).read() == fio::kIostatDamaged ? 0 : 1;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    // The exit code has a meaning only if the child ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);

    // A good record before a damaged one still reads.
    put_bytes("d.bin", from_hex("0400000007000000040000002000"));
    ASSERT_EQ(fio::open(13, "d.bin", fio::Status::Old, fio::Form::Unformatted), 0);
    fio::RecordReader r(13);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 7);
    // After the record holding 7, just two bytes of the next header are left, which is damage and
    // not the end of the file.
    EXPECT_EQ(r.read(), fio::kIostatDamaged);
}

TEST_F(FortranIo, ScratchFilesLeaveNothingBehind) {
    const std::string tmp = dir_ + "/tmpdir";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    const char* old_tmp = std::getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer hold the old value once setenv has run.
    const std::string saved = old_tmp ? old_tmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const int ios = fio::open(14, "ignored", fio::Status::Scratch, fio::Form::Unformatted);
    // Put back before the assertion, since a failed ASSERT leaves the test at once and would keep
    // the changed variable.
    if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    ASSERT_EQ(ios, 0);
    // rfind with position 0 is a prefix test: the scratch file must lie inside the directory named
    // by TMPDIR.
    EXPECT_EQ(fio::inquire_name(14).rfind(tmp + "/", 0), 0u);
    EXPECT_FALSE(fio::file_exists("ignored"));
    fio::RecordWriter(14).i4(42).write();
    fio::rewind(14);
    fio::RecordReader r(14);
    ASSERT_EQ(r.read(), 0);
    EXPECT_EQ(r.i4(), 42);
    fio::close(14);
    EXPECT_EQ(entries(tmp), 0);

    ::unsetenv("TMPDIR");
    ASSERT_EQ(fio::open(15, "", fio::Status::Scratch), 0);
    if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1);
    fio::write_line(15, "scratch line");
    fio::rewind(15);
    std::string line;
    ASSERT_TRUE(fio::read_line(15, line));
    EXPECT_EQ(line, "scratch line");
    fio::close_all();
    // Shows that neither the ignored name nor a fort.15 was created in the working directory.
    EXPECT_EQ(entries("."), 1);  // only tmpdir
}

TEST_F(FortranIo, CloseAllFlushesAndReopeningReplacesTheUnit) {
    ASSERT_EQ(fio::open(6, "a.f06", fio::Status::Unknown), 0);
    fio::write_line(6, "listing");
    ASSERT_EQ(fio::open(6, "b.f06", fio::Status::Unknown), 0);  // closes a.f06 first
    fio::write_line(6, "other");
    // Nothing flushed or closed a.f06 explicitly, so its line can have reached the file only
    // through the second open of unit 6.
    EXPECT_EQ(file_text("a.f06"), "listing\n");
    EXPECT_EQ(fio::inquire_name(6), "b.f06");
    EXPECT_FALSE(fio::write_failed(6));
    EXPECT_NO_THROW(fio::close_all());  // nothing failed: the orderly stop does not end the run
    EXPECT_FALSE(fio::is_open(6));
    EXPECT_EQ(file_text("b.f06"), "other\n");
}

// Runs fn, which must end the run through a failed write; returns what went to standard error.
std::string failure_report(const std::function<void()>& fn) {
    ::testing::internal::CaptureStderr();
    // Stays -1 when fn returns normally, so the check below also catches a run that did not end.
    int status = -1;
    try {
        fn();
    } catch (const krv::RunStop& stop) {
        status = stop.status;
    }
    // Taken after the try block so that the capture ends whether or not the run stopped.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, krv::kExitFatal) << "the run did not end through the write failure";
    return err;
}

TEST_F(FortranIo, AFailedWriteEndsTheRunNamingTheFile) {
    krv::io_units = {};  // the listing is unit 6
    // Covers the listing itself, a second formatted file, an unformatted one and a scratch file,
    // because the report differs when the listing is the unit that fails.
    struct Case {
        const char* what;
        int unit;
        fio::Form form;
        bool scratch;
    };
    const Case cases[] = {
        {"listing", 6, fio::Form::Formatted, false},
        {"results file", 7, fio::Form::Formatted, false},
        {"kept unformatted file", 8, fio::Form::Unformatted, false},
        {"scratch file", 12, fio::Form::Unformatted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(fio::open(6, "job.f06", fio::Status::Replace), 0);
        const std::string name = c.unit == 6 ? "job.f06" : "file" + std::to_string(c.unit);
        if (c.unit != 6) {
            const int ios = c.scratch ? fio::open(c.unit, "", fio::Status::Scratch, c.form)
                                      : fio::open(c.unit, name, fio::Status::Replace, c.form);
            ASSERT_EQ(ios, 0);
        }
        // Asked for now because the failure closes the unit, and the name of a scratch file is
        // known only from this call.
        const std::string shown = fio::inquire_name(c.unit);
        fio::write_line(6, "first listing line");
        // Counting starts here, so the listing line written just before does not count, even when
        // unit 6 is the one that fails.
        fio::fail_nth_write(c.unit, 2);
        auto record = [&] {
            if (c.form == fio::Form::Formatted)
                fio::write_line(c.unit, "a record");
            else
                fio::RecordWriter(c.unit).i4(1).write();
        };
        record();  // the first record after the hook passes
        // The same call as before, now the second write, has to end the run.
        const std::string err = failure_report(record);
        EXPECT_NE(err.find(" Error when writing file " + shown + " (unit " +
                           std::to_string(c.unit) + "): No space left on device"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("FATAL ERROR JOB ENDED"), std::string::npos);
        // Every unit is closed; the listing keeps what was written and, when another unit
        // failed, says so itself.
        EXPECT_FALSE(fio::is_open(6));
        EXPECT_FALSE(fio::is_open(c.unit));
        const std::string listing = file_text("job.f06");
        EXPECT_EQ(listing.rfind("first listing line\n", 0), 0u);
        // The listing can carry the message only if it still accepts output, so it is expected for
        // units 7, 8 and 12 but not for unit 6.
        EXPECT_EQ(listing.find("Error when writing") != std::string::npos, c.unit != 6);
        fio::reset_all();
    }
}

TEST_F(FortranIo, FullDeviceFailsAtTheFlushAndAtTheOrderlyStop) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // The link gives the full device a plain job name, which is also the name the message has to
    // show.
    ASSERT_EQ(::symlink("/dev/full", "job.f07"), 0);
    ASSERT_EQ(fio::open(7, "job.f07", fio::Status::Unknown), 0);
    std::string err = failure_report([] {
        fio::write_line(7, "title");  // sits in the buffer
        fio::flush(7);
    });
    EXPECT_NE(err.find(" Error when writing file job.f07 (unit 7): No space left on device"),
              std::string::npos)
        << err;
    // A small file fails only when it is closed by the orderly stop.
    ASSERT_EQ(fio::open(7, "job.f07", fio::Status::Unknown), 0);
    // The first failure has ended that connection, so the file was opened again. This time no
    // flush is asked for, and the error must come out of close_all.
    err = failure_report([] {
        fio::write_line(7, "title");
        fio::close_all();
    });
    EXPECT_NE(err.find("job.f07 (unit 7)"), std::string::npos) << err;
}

// The handler only notes the signal; the next record ends the run in order.
TEST_F(FortranIo, ASignalEndsTheRunAtTheNextRecord) {
    krv::io_units = {};
    ASSERT_EQ(fio::open(6, "job.f06", fio::Status::Replace), 0);
    ASSERT_EQ(fio::open(7, "job.f07", fio::Status::Replace), 0);
    ASSERT_EQ(fio::open(12, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
    fio::write_line(6, "listing line");
    fio::write_line(7, "title record");
    fio::catch_interrupts();
    // raise returns after the handler has run, so the signal is already noted when the next record
    // is written.
    ASSERT_EQ(::raise(SIGTERM), 0);
    int status = -1;
    try {
        // Goes to the scratch unit, not the listing, to show that the check is not tied to one
        // unit.
        fio::RecordWriter(12).i4(1).write();  // any unit's record
    } catch (const krv::RunStop& stop) {
        status = stop.status;
    }
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGALRM, SIG_DFL);
    // 143 is 128 + 15, the usual exit status of a process ended by SIGTERM. The default handlers
    // are back in place by now, so later tests are not affected.
    EXPECT_EQ(status, 143);
    EXPECT_FALSE(fio::is_open(6) || fio::is_open(7) || fio::is_open(12));
    const std::string last = " Run interrupted by signal SIGTERM (15): the output ends here\n";
    EXPECT_EQ(file_text("job.f06"), "listing line\n" + last);
    // Both formatted files get the closing line after their own text, so a cut result can be told
    // from a complete one.
    EXPECT_EQ(file_text("job.f07"), "title record\n" + last);
}

TEST_F(FortranIo, AFileToBeWrittenMustBeWritable) {
    // Root writes read-only files: the checks run unprivileged, in a directory open to all.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const int result = krv::test::run_unprivileged([] {
        // Each failed check sets its own bit, so one returned number names them all: 5, for
        // example, means a wrong open status (1) and a changed file (4). The values 100 and 101
        // are returned when the preparation itself fails.
        int bad = 0;
        put_text("old.f06", "previous run\n");
        if (::chmod("old.f06", 0444) != 0) return 100;
        // A unit that will be written may not fall back to reading a stale file.
        for (fio::Status st : {fio::Status::Unknown, fio::Status::Replace}) {
            if (fio::open(6, "old.f06", st) != fio::kIostatDenied) bad |= 1;
            if (fio::last_open_failure().name != "old.f06" ||
                fio::last_open_failure().err != EACCES)
                bad |= 2;
        }
        // A refused Replace must not have emptied the file first.
        if (file_text("old.f06") != "previous run\n") bad |= 4;
        // Read-only input is read; writing on it ends the run.
        if (fio::open(5, "old.f06", fio::Status::Old) != 0) bad |= 8;
        std::string line;
        if (!fio::read_line(5, line) || line != "previous run") bad |= 16;
        // Back at the start, where a write that went through would overwrite the old text.
        fio::rewind(5);
        try {
            fio::write_line(5, "over");
            bad |= 32;
        } catch (const krv::RunStop& stop) {
            if (stop.status != krv::kExitFatal) bad |= 32;
        }
        // A read-only directory refuses a new file with the system's reason.
        if (::mkdir("ro", 0555) != 0) return 101;
        // Here the file does not exist yet; it is the directory that forbids creating it, and the
        // status is the same as for a read-only file.
        if (fio::open(7, "ro/job.f07", fio::Status::Unknown) != fio::kIostatDenied) bad |= 64;
        return bad;
    });
    if (result < 0) GTEST_SKIP() << "running as root and unable to drop privileges";
    EXPECT_EQ(result, 0) << "failed checks (bit mask)";
    // Checked once more after the attempted write through unit 5.
    EXPECT_EQ(file_text("old.f06"), "previous run\n");
}

TEST_F(FortranIo, AccessOfTheWrongFormIsRefused) {
    ASSERT_EQ(fio::open(16, "f.txt", fio::Status::Unknown), 0);
    // Using a unit in the wrong form is an error in the calling code, so it raises logic_error and
    // not the RunStop of a failed write. Unit 16 is formatted because the open names no form.
    EXPECT_THROW(fio::RecordWriter(16).i4(1).write(), std::logic_error);
    ASSERT_EQ(fio::open(17, "u.bin", fio::Status::Unknown, fio::Form::Unformatted), 0);
    EXPECT_THROW(fio::write_line(17, "x"), std::logic_error);
}

}  // namespace
