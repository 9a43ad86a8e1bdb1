// Header and orbital part of the energy-expression file; the per-state file header record.
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"

#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/run_options.h"

namespace krv {

namespace {

// The first call of KEEPAM by the level loop links this file in, and with it the builder.
const bool kBuilderInstalled = (set_energy_expression_builder(&ENERAM_DET), true);

void write_header_and_orbitals() {
    const int unit = io_units.iba_fil;
    const int norb = Mod_deforbit.norb;
    const int nconf = Mod_ConfigParam.nconf;
    const Mod_CfgList_t& cl = Mod_CfgList;
    fio::rewind(unit);
    if (run_options.lunform) {
        fio::RecordWriter w(unit);
        w.i4(norb).i4(nconf).i4(run_options.nbreit).i4(level_state.jjtot).i4(level_state.mjjtot).write();
        for (int i = 1; i <= norb; ++i) {
            const jjqnum_rec& r = Mod_deforbit.jjqnum(i);
            w.i4(r.n).i4(r.l).i4(r.kappa).i4(r.jj2).i4(r.dif).i1(r.kind).i1(r.spin).i1(0).i1(0);
            w.chars(Mod_deforbit.laborb_jj(i), 8).write();
            for (int c = 1; c <= nconf; ++c) w.i2(cl.norcon(i, c));
            w.write();
        }
        return;
    }
    fio::write_line(unit, fmt::I(norb, 10) + fmt::I(nconf, 10) + fmt::I(run_options.nbreit, 10) +
                              fmt::I(level_state.jjtot, 10) + fmt::I(level_state.mjjtot, 10));
    for (int i = 1; i <= norb; ++i) {
        const jjqnum_rec& r = Mod_deforbit.jjqnum(i);
        fio::write_line(unit, fmt::I(r.n, 3) + fmt::I(r.l, 3) + fmt::I(r.kappa, 3) + fmt::I(r.jj2, 3) +
                                  fmt::I(r.dif, 3) + fmt::I(r.kind, 3) + fmt::I(r.spin, 3) +
                                  fmt::A(Mod_deforbit.laborb_jj(i), 8));
        std::string line;
        for (int c = 1; c <= nconf; ++c) {
            line += fmt::I(cl.norcon(i, c), 3);
            if (c % kOccPerLine == 0 || c == nconf) {
                fio::write_line(unit, line);
                line.clear();
            }
        }
        if (nconf <= 0) fio::write_line(unit, "");
    }
}

}  // namespace

void install_energy_expression_stage() { set_energy_expression_builder(&ENERAM_DET); }

void ENERAM_DET(int npart) {
    NameGuard guard("eneram_det");
    const IoUnits& u = io_units;
    fio::open(u.iscr_det, "", fio::Status::Scratch, fio::Form::Unformatted);
    for (int k = 2; k <= 4; ++k) fio::open(u.iscr0 + k, "", fio::Status::Scratch, fio::Form::Unformatted);
    fio::rewind(u.iscr_coul);
    fio::rewind(u.iscr_mag);
    fio::rewind(u.iscr_ret);
    listing(" Energy expression: angular coefficients not available yet, only the file header and orbitals are written");
    write_header_and_orbitals();
    fio::close(u.iscr_coul);
    fio::close(u.iscr_mag);
    fio::close(u.iscr_ret);
    fio::close(u.iscr_det);
    for (int k = 2; k <= 4; ++k) fio::close(u.iscr0 + k);
}

void KEEPAM(int iunit) {
    NameGuard guard("keepam");
    (void)kBuilderInstalled;
    fio::rewind(iunit);
    const Mod_ConfigParam_t& cp = Mod_ConfigParam;
    fio::RecordWriter(iunit).i4(Mod_deforbit.norb).i4(cp.nconf).i4(cp.ncfg_front).i4(cp.ncfg_types).write();
    listing(" Per-state file: orbitals, configurations and determinants not available yet, only the header record is written");
}

}  // namespace krv
