/*
 * Runs a program, or a callable, in a temporary job directory and prepares its listing text for
 * comparison. JobDir creates the directory, exchanges files with it and removes it at the end. Its
 * run forks a child, which redirects its output to files, applies the requested restrictions and
 * execs the program, while the parent may send a signal, waits and collects the output. The two
 * privilege-dropping paths share one reserved child status, which each turns into its own "not
 * possible" result. The listing functions work on plain text and need no directory.
 */
#include "tests/support/deck_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace krv::test {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A variable that is set but empty counts as unset, so the program of the build tree is used.
std::string executable() {
    if (const char* e = std::getenv("KRVZOQ_EXE"); e != nullptr && *e != '\0')
        return e;
    return std::string(KRV_BINARY_DIR) + "/krvzoq";
}

constexpr uid_t kNobody = 65534;
constexpr int kCannotDrop = 125;  // child's status when the privileges could not be dropped

// In a child process: gives up root's privileges; false when that fails.
bool drop_privileges() {
    if (::geteuid() != 0)
        return true;
    // The order matters: groups and gid can be changed only while the process is still root, so
    // setuid comes last.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
           ::geteuid() == kNobody;
}

// Waits again when a signal interrupts waitpid. A child killed by signal 9 gives 128 + 9 = 137, as
// a shell reports it.
int wait_status(pid_t pid) {
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0) {
    }
    if (WIFEXITED(ws))
        return WEXITSTATUS(ws);
    if (WIFSIGNALED(ws))
        return 128 + WTERMSIG(ws);
    return -1;
}

// Replaces every number (digits with an optional sign, point and fraction) by "#".  A
// list-directed time that ends the line is printed in fixed or exponent form with its own blanks
// depending on its size, so it becomes " #" with its blanks.
std::string mask_numbers(const std::string& line) {
    static const std::regex number(R"([-+]?[0-9]*\.?[0-9]+)");
    static const std::regex last_item(R"( +[-+]?[0-9]*\.?[0-9]+([EeDd][-+]?[0-9]+)? *$)");
    // The end of the line goes first: "time:  1.50E-03" becomes "time: #". The number pattern
    // alone would leave "time:  #E#", which still shows the form and the width.
    return std::regex_replace(std::regex_replace(line, last_item, " #"), number, "#");
}

}  // namespace

JobDir::JobDir() {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = base / ("krvzoq_test_" + std::to_string(::getpid()) + "_" +
                             std::to_string(rd() % 1000000000u));
        std::error_code ec;
        // create_directory returns false without an error when the name already exists, so a
        // directory of another run is not adopted and a new random name is tried.
        if (fs::create_directory(p, ec)) {
            dir_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

JobDir::~JobDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void JobDir::write(const std::string& name, std::string_view text) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + (dir_ / name).string());
}

std::string JobDir::read(const std::string& name) const { return slurp(dir_ / name); }

bool JobDir::exists(const std::string& name) const { return fs::exists(dir_ / name); }

RunResult JobDir::run() const { return run(RunOptions{}); }

RunResult JobDir::run(const RunOptions& options) const {
    std::string exe = executable();
    const fs::path out_file = dir_ / ".stdout";
    const fs::path err_file = dir_ / ".stderr";
    if (options.unprivileged) {
        ::chmod(dir_.c_str(), 0777);
        // The unprivileged user may not reach the build folder (a clone in a private folder):
        // it runs a copy of the program kept in the job's own folder.
        const fs::path copy = dir_ / ".krvzoq";
        std::error_code ec;
        // When the copy fails, exe keeps naming the original program.
        fs::copy_file(exe, copy, fs::copy_options::overwrite_existing, ec);
        if (!ec) {
            ::chmod(copy.c_str(), 0755);
            exe = copy.string();
        }
    }
    RunResult r;
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Both files are opened before the directory becomes read-only and before privileges are
        // dropped, since creating them could fail afterwards. The open descriptors stay writable.
        const int fo = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fe = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fo < 0 || fe < 0 || ::chdir(dir_.c_str()) != 0)
            ::_exit(126);
        // This precedes the privilege drop because only the owner of the directory or root may
        // change its mode.
        if (options.read_only_dir && ::chmod(dir_.c_str(), 0555) != 0)
            ::_exit(126);
        if (options.unprivileged && !drop_privileges())
            ::_exit(kCannotDrop);
        // The limit also covers the redirected standard output and error, which are regular files.
        if (options.file_size_limit > 0) {
            const rlimit lim{static_cast<rlim_t>(options.file_size_limit),
                             static_cast<rlim_t>(options.file_size_limit)};
            ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(126);
        }
        ::dup2(fo, STDOUT_FILENO);
        ::dup2(fe, STDERR_FILENO);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (options.signal != 0) {
        const long ms = options.signal_after_ms;
        // 1500 ms gives 1 s and 500000000 ns. An interrupted nanosleep stores the remaining time
        // in ts, so the loop sleeps only the rest. The child is not yet waited for, so its pid
        // cannot have been reused when the signal is sent.
        timespec ts{ms / 1000, (ms % 1000) * 1000000L};
        while (::nanosleep(&ts, &ts) != 0) {
        }
        ::kill(pid, options.signal);
    }
    r.status = wait_status(pid);
    // Write permission must return before the removals below and in the destructor.
    if (options.read_only_dir)
        ::chmod(dir_.c_str(), options.unprivileged ? 0777 : 0755);
    // Without the unprivileged option a status of 125 is the program's own and passes through.
    if (options.unprivileged && r.status == kCannotDrop)
        r.status = kSkipped;
    r.out = slurp(out_file);
    r.err = slurp(err_file);
    std::error_code ec;
    fs::remove(out_file, ec);
    fs::remove(err_file, ec);
    if (options.unprivileged)
        fs::remove(dir_ / ".krvzoq", ec);
    return r;
}

int JobDir::run_here(const std::function<int()>& fn) const {
    const fs::path previous = fs::current_path();
    // Restores on every exit path, exceptions included. It refers to previous, which is declared
    // earlier and therefore outlives it. The working directory belongs to the whole process, so
    // other threads see the change too.
    struct Restore {
        const fs::path& p;
        ~Restore() {
            std::error_code ec;
            fs::current_path(p, ec);
        }
    } restore{previous};
    fs::current_path(dir_);
    return fn();
}

// The result travels as an exit status, so only its low 8 bits arrive, and 125 is reserved for a
// failed drop. Changes fn makes to variables stay in the child.
int run_unprivileged(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!drop_privileges())
            ::_exit(kCannotDrop);
        ::_exit(fn());
    }
    const int status = wait_status(pid);
    return status == kCannotDrop ? -1 : status;
}

void write_job(const JobDir& job, std::string_view driver, const std::string& base,
               std::string_view deck) {
    job.write("krvzoq.dat", driver);
    job.write(base + ".f05", deck);
}

// "a\n\nb\n" gives "a", "" and "b"; empty text gives no lines. A carriage return stays in its
// line.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> v;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            v.emplace_back(text.substr(start));
            break;
        }
        v.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

std::string mask_listing(std::string_view listing) {
    static const std::regex date_line(
        R"(^( *)[ 0-9][0-9]-[A-Z][a-z][a-z]-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}( +Page.*)$)");
    std::string out;
    for (const std::string& line : lines(listing)) {
        std::smatch m;
        if (std::regex_match(line, m, date_line))
            out += m[1].str() + "##-###-#### ##:##:##" + m[2].str();
        else if (line.find("CPU Time") != std::string::npos ||
                 line.find("CPU time") != std::string::npos ||
                 line.find("cpu time") != std::string::npos)
            out += mask_numbers(line);
        else
            out += line;
        // Each line gets a newline, also a last one that had none in the input.
        out += '\n';
    }
    return out;
}

}  // namespace krv::test
