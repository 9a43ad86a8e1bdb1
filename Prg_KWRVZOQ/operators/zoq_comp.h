#pragma once
// The matrix-element phase of an eigenstate pass: evaluates the case's operator between the
// states kept in the per-state files (units iscr0, iscr0 + 1) and their orbitals.  Called by
// the level loop after the levels of a pass when the operator is not "ener".
namespace krv {

void ZOQ_COMP();

}  // namespace krv
