// A ping's output as it may come: the loss read from it is -1 or a number of at most three
// digits, and reading never leaves the text.
#include "fuzz_line.h"

#include "controller/qt_cpu_test.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string output(reinterpret_cast<const char*>(data), size);
    const int loss = PingLoss(output);
    if (loss < -1 || loss > 999) FuzzFault("a loss no three characters hold");
    if (loss >= 0 && output.find(" packet loss") == std::string::npos) FuzzFault("a loss without its line");
    return 0;
}
