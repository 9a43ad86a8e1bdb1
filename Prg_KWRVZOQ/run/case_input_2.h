#pragma once
// The second input block of a case: particle numbers, configuration lists, total angular
// momenta and projections of the one or two states, the projection-operator answer and, for a
// hadron, its finite-size answer.  Read after the first block (options, operator, nucleus).
#include <cstdint>

#include "Prg_GenUtils/farray.h"

namespace krv {

// Operator indices (operator_sel.ivexpe) that this block tests.
constexpr int kOpEner = 0, kOpElec = 1, kOpMagn = 2, kOpHype = 3, kOpPnca = 4, kOpScal = 6,
              kOpGm2p = 7, kOp2pho = 8, kOpLand = 9, kOpPhot = 11, kOpAuge = 12, kOpShak = 14;

// Fills state_pair (particles, 2J, 2M, parities; nlev drops to 1 when the final state has no
// particle), operator_sel (phase3j, mulpo2), the input orbital table of Mod_CfgList,
// spl_options.iproj_op and exo_opts.lpart_size.  Returns early, with the error count set, when
// a configuration reader counted errors.
void IN2_KWRVZOQ(int& nconf_st1, int& nconf_st2, FArray<int16_t, 3>& norcfg_st);

}  // namespace krv
