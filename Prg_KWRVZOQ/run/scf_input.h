#pragma once
// Input of a level's SCF stage: which eigenstate the level follows (IN3_KWRVZOQ, with the pass
// table of eigenstate looping) and the SCF input proper (IN4_KWRVZOQ: steps, convergence
// parameters, per-orbital options, off-diagonal multiplier codes, reduced masses), kept in the
// level's SCF-input scratch file (unit iscr0 + 8 + level) for the later eigenstate passes.
//
// The SCF stage calls SCF_STAGE_INPUT(ilev) first: on the level's first pass it reads the deck
// (IN3 then IN4), on later passes it reads the four records of the SCF-input file back; either
// way it then opens the wavefunction files.  SCF_STAGE_RELEASE() frees what the input allocated
// for the stage.
#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr int kScfInputUnitOffset = 8;  // SCF-input file of level l: unit iscr0 + 8 + l

// Reads the eigenstate selection of level ilev (first pass only): neigv, or a label with its
// running number, or "all" for eigenstate looping; builds neigv_ar when the case loops.
void IN3_KWRVZOQ(int ilev);

// Reads the SCF input of level ilev (first pass only), sets the defaults and the masses, fills
// ido and zhyd (norb entries each) and writes the SCF-input file.  Returns with its name
// "in4_kwrvzoq" still on the routine-name stack; the caller pops it.
void IN4_KWRVZOQ(FArray<int, 1>& ido, FArray<double, 1>& zhyd, int& ido_def, int ilev);

// The SCF-input file of the current level (unit io_units.iscr_scfin): the four records as IN4
// writes them (the fourth: nspl_scf, iasolv, and the B-spline CI basis ns, nsk, niorb_ci), and their read-back (the file is rewound first).  A record that cannot be read
// back whole is a fatal report.
void WRITE_SCF_INPUT(const FArray<int, 1>& ido, const FArray<double, 1>& zhyd);
void READ_SCF_INPUT(FArray<int, 1>& ido, FArray<double, 1>& zhyd);

// The input prologue of the SCF stage of level ilev: sets iscr_scfin, allocates the stage's
// per-orbital arrays (Mod_ScfState, with ido and zhyd), reads the input (deck on the first
// pass, SCF-input file and neigv_ar on later passes), restores the level's own label selection
// and opens the wavefunction files.
void SCF_STAGE_INPUT(int ilev);

// Frees the per-orbital arrays of the stage and the current label selection neigvsel_ind.
void SCF_STAGE_RELEASE();

}  // namespace krv
