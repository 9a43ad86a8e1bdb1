// libFuzzer target: the input bytes are the job's deck (the driver file is fixed), read on through
// the first case's level loop (configuration list, determinants, J^2 eigenstates, energy-file
// read-back) up to the end of the first level's SCF input.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    krv::fuzz::harness().run(krv::fuzz::Feed::ScfDeck, data, size);
    return 0;
}
