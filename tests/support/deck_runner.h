#pragma once
// Whole-program test helpers: a temporary working directory with a driver file and a deck, a run
// of the krvzoq executable (or of an in-process callable) in it, and listing comparison with the
// CPU-time figures and the page date lines masked.
//
//   krv::test::JobDir job;                       // fresh directory, removed afterwards
//   job.write("krvzoq.dat", "    : ne :\n");          // no units, base ne, no CPU limit
//   job.write("ne.f05", "**\n");
//   krv::test::RunResult r = job.run();          // runs $KRVZOQ_EXE there
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(krv::test::mask_listing(job.read("ne.f06")), expected);
//
//   int status = job.run_here([] { return krv::KRVZOQ(); });   // same, inside the test process
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace krv::test {

// How JobDir::run starts the program.
struct RunOptions {
    bool unprivileged = false;  // as root: run as nobody (the directory is opened to everyone)
    bool read_only_dir = false; // the directory is made read-only for the run (use with
                                // unprivileged: root writes anyway)
    long file_size_limit = 0;   // > 0: RLIMIT_FSIZE in bytes, SIGXFSZ ignored (writes fail)
    int signal = 0;             // send this signal to the program ...
    int signal_after_ms = 0;    // ... this many milliseconds after its start
};

struct RunResult {
    int status = -1;  // exit status of the program (128 + signal when it was killed)
    std::string out;  // what it wrote on standard output
    std::string err;  // what it wrote on standard error
};

class JobDir {
  public:
    JobDir();   // creates a fresh directory under the system's temporary directory
    ~JobDir();  // removes it with everything in it
    JobDir(const JobDir&) = delete;
    JobDir& operator=(const JobDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    void write(const std::string& name, std::string_view text) const;  // text as given
    std::string read(const std::string& name) const;                   // "" when missing
    bool exists(const std::string& name) const;

    // Runs the executable named by the environment variable KRVZOQ_EXE (default: the krvzoq of
    // the build tree) with this directory as working directory.
    RunResult run() const;
    // The same with options; the status is kSkipped when privileges could not be dropped.
    RunResult run(const RunOptions& options) const;
    static constexpr int kSkipped = -2;
    // Calls fn with this directory as working directory and returns its result; the previous
    // working directory is restored afterwards (also when fn throws).
    int run_here(const std::function<int()>& fn) const;

  private:
    std::filesystem::path dir_;
};

// Runs fn in a child process without root's privileges (as nobody, uid and gid 65534, when the
// tests run as root) and returns fn's result, or -1 when the privileges cannot be dropped.  Root
// ignores file modes: checks of read-only files and directories run through this.
int run_unprivileged(const std::function<int()>& fn);

// A driver file and a deck in one go: writes krvzoq.dat and <base>.f05.
void write_job(const JobDir& job, std::string_view driver, const std::string& base,
               std::string_view deck);

// The text split into lines (a final newline does not start an empty line).
std::vector<std::string> lines(std::string_view text);

// The listing with the varying parts masked: in every line that reports a CPU time (it holds
// "CPU Time", "CPU time" or "cpu time") each number becomes "#" (a number that ends the line, a
// list-directed time, becomes " #" with its blanks and exponent); a page date line ("dd-Mon-yyyy hh:mm:ss
// ... Page n") keeps its position and page number, the date and time become "#".
std::string mask_listing(std::string_view listing);

}  // namespace krv::test
