#pragma once
// Runs the program on one input held in memory, the way the fuzz targets, the replay test and the
// input benchmark need it: the bytes become the deck (with a fixed driver file) or the driver
// file (with a fixed deck), in a working directory of their own; the run goes through the real
// start-up path (KRVZOQ) and ends right after the first case's second input block, or for the
// SCF feed right after the first level's SCF input.
//
// Per input: the working directory is emptied, the two files are written, the run state is
// reset (KRVZOQ's first step), the file layer is confined to the working directory, scratch
// files go there too (TMPDIR), and the directory is emptied again afterwards.  The fatal-stop
// exception is caught; anything else (a logic error, a bounds failure, a sanitizer report) is
// left to end the process, so that the fuzzer reports it.
//
// The working directory is made under $KRV_FUZZ_TMP, else $TMPDIR, else /tmp, and removed when
// the process ends normally.
//
// The page stamps and the CPU clock are fixed during an input (a stopped manual clock, one date),
// so that an input takes the same path whenever it runs.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"

namespace krv::fuzz {

// What the input bytes stand for: the deck read up to the end of the first case's second input
// block, the driver file, or the deck read on through the first case's level loop up to the end
// of the first level's SCF input.
enum class Feed { Deck, Driver, ScfDeck };

// The fixed driver file of deck inputs and the fixed deck of driver-file inputs (the first case
// of the example job); driver inputs that keep the base name "ne" reach it.
inline constexpr std::string_view kFixedDriver = "    : ne 3600\n";
inline constexpr std::string_view kFixedBase = "ne";
inline constexpr std::string_view kFixedDeck =
    "*ne1 Ne I  1s2 2s2 2p6  ground state\n"
    "    :\n    n\n    10\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n"
    "    n\n    n\n    n\n    10\n    given\n    1s(2) 2s(2) 2p(6) :\nend\n    0 :\n    n\n"
    "**\n";

// The date of every page stamp written during an input.
inline DateTime fixed_date() { return DateTime{2005, 3, 19, 12, 0, 0}; }

class Harness {
public:
    Harness() {
        namespace fs = std::filesystem;
        origin_ = fs::current_path();
        std::string base = "/tmp";
        for (const char* var : {"KRV_FUZZ_TMP", "TMPDIR"})
            if (const char* v = std::getenv(var); v != nullptr && *v != '\0') {
                base = v;
                break;
            }
        std::string templ = base + "/krvfuzz_XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr)
            throw std::runtime_error("cannot create a working directory under " + base);
        work_ = fs::path(buf.data());
    }
    ~Harness() {
        std::error_code ec;
        std::filesystem::current_path(origin_, ec);
        std::filesystem::remove_all(work_, ec);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    const std::filesystem::path& work_dir() const { return work_; }

    // Runs one input; returns the run's exit status.
    int run(Feed feed, const std::uint8_t* data, std::size_t size) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        clear();
        if (feed != Feed::Driver) {
            write("krvzoq.dat", kFixedDriver);
            write(std::string(kFixedBase) + ".f05", bytes);
        } else {
            write("krvzoq.dat", bytes);
            write(std::string(kFixedBase) + ".f05", kFixedDeck);
        }

        const char* tmp = std::getenv("TMPDIR");
        const std::string saved_tmp = tmp != nullptr ? tmp : "";
        const bool had_tmp = tmp != nullptr;
        ::setenv("TMPDIR", work_.c_str(), 1);
        std::filesystem::current_path(work_);
        run_hooks.stop_after_case_input = feed != Feed::ScfDeck;
        run_hooks.stop_after_scf_input = feed == Feed::ScfDeck;
        run_hooks.internal_errors_escape = true;
        fio::set_confined(true);
        set_date_time_source(&fixed_date);
        use_manual_cpu_clock();

        // KRVZOQ starts with reset_run_state(): every input starts from the start-up state.
        int status = kExitFatal;
        try {
            status = KRVZOQ();
        } catch (const RunStop& stop) {
            status = stop.status;
        }

        fio::reset_all();
        fio::set_confined(false);
        set_date_time_source(nullptr);
        set_cpu_clock(nullptr);
        run_hooks = {};
        std::filesystem::current_path(origin_);
        if (had_tmp)
            ::setenv("TMPDIR", saved_tmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        listing_ = slurp_listing();
        clear();
        return status;
    }
    // The listing the last input left (ne.f06, or atoer.out when the job's listing was never
    // opened), read before the directory was emptied.
    const std::string& last_listing() const { return listing_; }

private:
    std::string slurp_listing() const {
        for (const char* name : {"ne.f06", "atoer.out"}) {
            std::ifstream in(work_ / name, std::ios::binary);
            if (!in)
                continue;
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!text.empty())
                return text;
        }
        return {};
    }
    void clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(work_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    void write(const std::string& name, std::string_view text) const {
        std::ofstream out(work_ / name, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out)
            throw std::runtime_error("cannot write " + (work_ / name).string());
    }

    std::filesystem::path origin_;
    std::filesystem::path work_;
    std::string listing_;
};

// The harness of the process (made on first use).
inline Harness& harness() {
    static Harness h;
    return h;
}

}  // namespace krv::fuzz
