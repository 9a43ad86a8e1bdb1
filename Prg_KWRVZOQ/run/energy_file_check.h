#pragma once
// Read-back of a level's energy-expression file (unit io_units.iba_fil): the header and the
// orbital part are read and, when the file was not computed in this run (lcompute false),
// checked against the level's orbitals, CSF list, Breit option, 2J and 2M.  Every mismatch is a
// fatal report; the file is left positioned after the orbital part, where the SCF stage's
// reader continues.
namespace krv {

struct EnergyFileHeader {
    int norbs = 0, nconfs = 0, nbreits = 0, j = 0, m = 0;
};

// lunform: the file is unformatted.  Returns the header read.
EnergyFileHeader read_back_energy_file(bool lcompute, bool lunform);

}  // namespace krv
