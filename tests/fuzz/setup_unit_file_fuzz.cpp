// A unit's setup file of any version as the settings load it.
#include "setup_file_fixture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSetupFileFuzz fuzz;
    fuzz.Run(std::string_view(reinterpret_cast<const char*>(data), size), false);
    return 0;
}
