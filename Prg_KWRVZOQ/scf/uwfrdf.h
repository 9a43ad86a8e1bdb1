#pragma once
// Requested radial output after a level's SCF.
namespace krv {

// Reads the level's radial-output requests (first: from the deck, copied to the level's
// SCF-input file; later passes: from that file) and produces them with the present orbitals:
// two-electron integrals, one-electron integrals, <r^k>, the radial functions, the total
// density (card images on the results file), orbital card images, the origin series, the
// direct potentials (results file), the nuclear and vacuum-polarisation potentials and the
// mean value of apar exp(-r/lambda)/r.  A mistyped request is reported and skipped; the error
// count the routine found on entry is what it leaves.
void UWFRDF(bool first);

}  // namespace krv
