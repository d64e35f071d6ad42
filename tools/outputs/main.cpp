// What a run of the instrument sent out (sim/run_outputs.h), listed or shown one at a time.
//   outputs ROOT            lists them, numbered in the order made (a number stays while the run goes on)
//   outputs ROOT N          writes output N in the terminal's encoding (the reports are ISO-8859-1)
//   outputs ROOT N --raw    writes output N's bytes as they were sent
//   outputs ROOT --count    the number of outputs there
//   outputs ROOT --last     the list's line of the one made last, or nothing

#include "platform/host/sandbox.h"
#include "sim/run_outputs.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: outputs ROOT [N [--raw] | --count | --last]   (ROOT an absolute path)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    if (argc < 2 || argc > 4 || argv[1][0] != '/') return Usage();
    std::vector<std::string> const args(argv + 2, argv + argc);
    NPlatform::Host::SetRoot(argv[1]);
    std::vector<SRunOutput> const outputs = NumberedRunOutputs();
    if (args.size() == 1 && args[0] == "--count") {
        std::cout << outputs.size() << "\n";
        return 0;
    }
    if (args.size() == 1 && args[0] == "--last") {
        if (SRunOutput const* newest = NewestRunOutput(outputs)) std::cout << RunOutputListLine(*newest) << "\n";
        return 0;
    }
    if (!args.empty()) {
        bool const raw = args.size() == 2 && args[1] == "--raw";
        if (args.size() == 2 && !raw) return Usage();
        char* end = nullptr;
        unsigned long const n = std::strtoul(args[0].c_str(), &end, 10);
        auto const output = std::find_if(outputs.begin(), outputs.end(),
                                         [&](SRunOutput const& o) { return o.m_uiNumber == n; });
        if (args[0].empty() || *end != '\0' || output == outputs.end()) {
            std::cerr << "outputs: no output " << args[0] << " (there are " << outputs.size() << ")\n";
            return 1;
        }
        std::string const& bytes = output->m_szBytes;
        std::cout << (raw ? bytes : InTerminalEncoding(bytes));
        return 0;
    }
    if (outputs.empty()) std::cout << "No outputs in " << argv[1] << "\n";
    for (SRunOutput const& output : outputs) std::cout << RunOutputListLine(output) << "\n";
    return 0;
}
