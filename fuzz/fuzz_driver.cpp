// libFuzzer target: the input bytes are the driver file krvzoq.dat (the deck "ne.f05" is fixed).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    krv::fuzz::harness().run(krv::fuzz::Feed::Driver, data, size);
    return 0;
}
