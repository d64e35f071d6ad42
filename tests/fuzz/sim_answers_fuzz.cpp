// The simulated units' answers file as the run's launcher reads it: any bytes give whole
// answers only, each with a verdict, none reaching past the bytes' lines.
#include "fuzz_line.h"
#include "sim/simulator.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    for (char c : bytes) lines += c == '\n';
    const std::vector<SSimAnswer> answers = ParseSimAnswers(bytes);
    if (answers.size() > lines) FuzzFault("more answers than lines");
    for (const SSimAnswer& answer : answers) {
        if (answer.m_szLine.find_first_of("\t\n") != std::string::npos) FuzzFault("a field across a tab");
        if (answer.m_szMessage.find('\n') != std::string::npos) FuzzFault("an answer across lines");
    }
    return 0;
}
