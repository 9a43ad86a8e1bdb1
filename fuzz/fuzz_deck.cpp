// libFuzzer target: the input bytes are the job's deck (the driver file is fixed).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    krv::fuzz::harness().run(krv::fuzz::Feed::Deck, data, size);
    return 0;
}
