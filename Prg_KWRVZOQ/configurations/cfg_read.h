#pragma once
// Readers of the configuration lists of a case: the given form (every configuration spelt out)
// and the built form (a reference plus its single and double excitations).
//
// The tables are the case's input orbital table (labels laborb_inp, LS records lsqnur, norb
// orbitals, the core ones first), the occupation table norcfg_st(orbital, configuration, state)
// and the per-state configuration counts.  Particle numbers come from state_pair (nbeli for
// state 1, nbelf for state 2); the core count is Mod_ConfigParam.ncore and the Brillouin flag
// of each state Mod_CfgList.keep_single_st.
#include <cstdint>
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"

namespace krv {

constexpr int kBuildFromBounds = 2;  // "build": first orbital to excite from, last to excite into
constexpr int kBuildFromLists = 3;   // "lists": both orbital sets as label lists

// Reads the given lists of nlev states.
void CFGREAD_GIV(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                 FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& nconf_st1,
                 int& nconf_st2, int nlev);

// Reads one configuration of state istate and appends it as configuration nconf + 1 (closed by
// ":" or by the end record).  lend: the state's list ended; ierr: the field parser's code.
// nb_count is the particle number each configuration must hold.
void CFGREAD_ONE(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                 FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& ncore,
                 int nb_count, int& nconf, int istate, int& ierr, bool& lend);

// Builds the lists of nlev states from a reference configuration each (iopt_build
// kBuildFromBounds or kBuildFromLists).
void CFGREAD_BLD(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                 FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& nconf_st1,
                 int& nconf_st2, int nlev, int iopt_build);

// The two orbital sets of a built list: iorb_or (orbitals to excite from) and iorb_go
// (correlation orbitals), as indices into the orbital table; new empty orbitals are appended.
void CFGREAD_LSTBLD(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                    FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int istate,
                    int ncore, FArray<int, 1>& iorb_or, int& nborb_or, FArray<int, 1>& iorb_go,
                    int& nborb_go);
void CFGREAD_LSTLST(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
                    FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int istate,
                    int ncore, FArray<int, 1>& iorb_or, int& nborb_or, FArray<int, 1>& iorb_go,
                    int& nborb_go);

// Older reader of given lists (an alternative entry; the case input uses CFGREAD_GIV): the
// same field syntax and tables, but the LS records get n, l and dif only (no particle kind and
// spin), a repeated orbital of one configuration replaces the earlier occupation, and the
// particle counts are only compared between the configurations of one state.
void GET_2S(FArray<std::string, 1>& laborb_inp, FArray<lsqn_rec, 1>& lsqnur,
            FArray<int16_t, 3>& norcfg_st, int maxorb, int maxncf, int& norb, int& nconf_st1,
            int& nconf_st2, int nlev);

}  // namespace krv
