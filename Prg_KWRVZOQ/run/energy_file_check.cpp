// Read-back and header check of the energy-expression file of a level.
#include "Prg_KWRVZOQ/run/energy_file_check.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/run_options.h"

namespace krv {

namespace {

[[noreturn]] void read_failure() {
    WR_ERF(true, true, " Error when reading file iba_fil (record missing or damaged)", io_units.iba_fil);
    stop_run(kExitFatal);  // not reached: the fatal report ends the run
}

// Fortran Iw input of one field: blanks are ignored, an empty field is 0.
bool int_field(const std::string& line, std::size_t pos, std::size_t w, int& v) {
    // Blanks are dropped wherever they stand, so "1 2" in a field reads as 12. Columns past the
    // end of a short line add nothing, so a missing field becomes 0 instead of an error.
    std::string digits;
    for (std::size_t i = pos; i < pos + w && i < line.size(); ++i)
        if (line[i] != ' ') digits += line[i];
    if (digits.empty()) {
        v = 0;
        return true;
    }
    std::size_t used = 0;
    // stoi throws on text without a leading number and on a value too large for int; both become
    // false, which the caller turns into the fatal read report.
    try {
        v = std::stoi(digits, &used);
    } catch (...) {
        return false;
    }
    // stoi stops at the first character it cannot use: "1.5" gives used = 1 against a size of 3
    // and is refused.
    return used == digits.size();
}

// Reads n integers of width w, at most nper per record, with got counting across records. The do
// loop consumes one record even for n = 0.
bool read_ints(int unit, int w, int nper, int n, int* out) {
    int got = 0;
    do {
        std::string line;
        if (!fio::read_line(unit, line)) return false;
        for (int k = 0; k < nper && got < n; ++k, ++got)
            if (!int_field(line, static_cast<std::size_t>(k * w), static_cast<std::size_t>(w), out[got])) return false;
    } while (got < n);
    return true;
}

}  // namespace

// Header first, then one group per orbital: a label record followed by the occupation numbers of
// that orbital in every configuration. Records must be consumed in exactly this order, even when
// nothing is compared, because the next reader continues from the position left here.
EnergyFileHeader read_back_energy_file(bool lcompute, bool lunform) {
    // Part of the level loop of the main program: no routine name of its own on the stack.
    const int unit = io_units.iba_fil;
    fio::rewind(unit);
    EnergyFileHeader h;
    if (lunform) {
        fio::RecordReader rd(unit);
        // The size is tested before the typed reads: five 4-byte integers need at least 20 bytes.
        if (rd.read() != 0 || rd.size() < 5 * sizeof(int32_t)) read_failure();
        h.norbs = rd.i4();
        h.nconfs = rd.i4();
        h.nbreits = rd.i4();
        h.j = rd.i4();
        h.m = rd.i4();
    } else {
        int v[5] = {};
        // Five fields of width 10 fit in one record of up to six, so a single line is consumed.
        if (!read_ints(unit, 10, 6, 5, v)) read_failure();
        h = {v[0], v[1], v[2], v[3], v[4]};
    }

    // These tests precede the orbital loop because its comparisons index the level's tables with
    // the file's own norbs and nconfs.
    if (!lcompute) {
        if (h.norbs != Mod_deforbit.norb)
            WR_ERI(true, true, "norbs", h.norbs, " read from unit iba_fil, is lower than norb");
        if (h.nconfs != Mod_ConfigParam.nconf)
            WR_ERI(true, true, "nconfs", h.nconfs, " read from unit iba_fil, is larger than nconf");
        if (h.j != level_state.jjtot)
            WR_ERI2(true, true, "j", h.j, "jjtot", level_state.jjtot, " j read from unit iba_fil, is not = jjtot");
        if (h.m != level_state.mjjtot)
            WR_ERI2(true, true, "m", h.m, "mjjtot", level_state.mjjtot, " m read from unit iba_fil, is not = mjjtot");
    }

    FArray<int16_t, 2>& norcfr = Mod_CfgList.norcfr;
    // The module's table serves as working storage for this read and is freed before returning;
    // negative counts from the file are clamped to 0.
    allocate_checked(norcfr, "norcfr", h.norbs > 0 ? h.norbs : 0, h.nconfs > 0 ? h.nconfs : 0);
    for (int i = 1; i <= h.norbs; ++i) {
        std::string labw8;
        if (lunform) {
            fio::RecordReader rd(unit);
            if (rd.read() != 0 || rd.size() < sizeof(jjqnum_rec) + 8) read_failure();
            jjqnum_rec rec;
            // Read only to advance to the label behind it; the quantum numbers are not compared.
            rd.bytes(&rec, sizeof(rec));
            labw8 = rd.chars(8);
            if (rd.read() != 0 || rd.size() < static_cast<std::size_t>(h.nconfs) * sizeof(int16_t)) read_failure();
            for (int c = 1; c <= h.nconfs; ++c) norcfr(i, c) = rd.i2();
        } else {
            std::string line;
            if (!fio::read_line(unit, line)) read_failure();
            // The label occupies columns 22-29. Padding to 29 keeps substr in range and restores
            // trailing blanks, which count in the 8-character comparison below.
            line.resize(7 * 3 + 8, ' ');
            labw8 = line.substr(7 * 3, 8);
            std::string occ_line;
            // Without configurations one record is still consumed, and a negative count never
            // reaches the vector size.
            if (h.nconfs <= 0) {
                if (!fio::read_line(unit, occ_line)) read_failure();
            } else {
                std::vector<int> occ(static_cast<std::size_t>(h.nconfs));
                if (!read_ints(unit, 3, kOccPerLine, h.nconfs, occ.data())) read_failure();
                for (int c = 1; c <= h.nconfs; ++c) norcfr(i, c) = static_cast<int16_t>(occ[static_cast<std::size_t>(c - 1)]);
            }
        }
        if (!lcompute) {
            if (labw8 != Mod_deforbit.laborb_jj(i)) WR_ERM(true, true, " Error in orbitals when reading file iba_fil");
            for (int c = 1; c <= h.nconfs; ++c)
                if (norcfr(i, c) != Mod_CfgList.norcon(i, c))
                    WR_ERM(true, true, " Error in occupation numbers when reading file iba_fil");
        }
    }
    // A level of one particle in one orbital has no Breit term: its file says 0 whatever the
    // case's option.
    if (!lcompute && h.nbreits < run_options.nbreit) {
        // Needs norcfr, hence its place after the loop and before the release. The count tests
        // come first so that element (1,1) exists when read.
        const bool one_particle = h.norbs == 1 && h.nconfs >= 1 && norcfr(1, 1) == 1 && h.nbreits == 0;
        if (!one_particle)
            WR_ERI(true, true, "nbreits", h.nbreits, " read from unit iba_fil, is incompatible with actual nbreit");
    }
    free_checked(norcfr, "norcfr");
    return h;
}

}  // namespace krv
