#pragma once
// energy_table: the 27 labelled total-energy contributions of a level (hartree).
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

// Labels of the rows, 12 characters each.
inline constexpr const char* energy_labels[n_energy_rows + 1] = {
    "",             "E(Coulomb)__", "E(Magnetic)_", "E(Retardat.)", "E(Ret._>w2)_", "E(S.E.&F.N.)",
    "E(Welt._Scr)", "E(Vac._P_11)", "E(VP_muon11)", "E(El.Den.VP)", "E(Vac._P_13)", "E(Vac._P_21)",
    "E(SE_SE.2nd)", "E(SE_VP.2nd)", "E(S_VP_E.2d)", "E(g-2p_bar_)", "E(Recoil_1)_", "E(Recoil_2)_",
    "E(Rel.Rec.)_", "E(Part._siz)", "Etot_(Welt.)", "E(Scr._<r>)_", "E(Scr._Rho)_", "E(S.E._F.N.)",
    "Etot (<r>)__", "Etot_(Rho)__", "E(ScRealQED)", "Etot_(R.QED)"};

struct energy_table_t {
    FArray<double, 1> value = FArray<double, 1>(n_energy_rows);  // value(1..27), hartree
};
inline energy_table_t energy_table;

}  // namespace krv
