#pragma once
// The bound potential of the final state for the continuum orbitals of a photoionisation or
// Auger case: called by the level loop after the SCF stage of level 2, while the level's
// orbital store is still allocated.
namespace krv {

void FREE_PODBOUND();

}  // namespace krv
