// The access codes file as it may be found: whatever it holds, a code is kept only as 1 to 20
// printable characters, or not at all.
#include "fuzz_files.h"
#include "fuzz_line.h"

#include "controller/access_codes.h"

namespace {

bool Fit(const std::string& code)
{
    if (code.size() > ciAccessCodeWidth) return false;
    for (char c : code) {
        const auto uc = static_cast<unsigned char>(c);
        if (uc < 32 || uc > 126) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox s_sandbox;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzWriteFile(s_sandbox, cszAccessCodesPath, text);
    SAccessCodes codes;
    codes.m_szService = "left over";
    const bool read = ReadAccessCodes(&codes);
    if (!read && (!codes.m_szService.empty() || !codes.m_szQualityTest.empty()))
        FuzzFault("codes from an unread file");
    if (!Fit(codes.m_szService) || !Fit(codes.m_szQualityTest)) FuzzFault("an unfit code kept");
    // Each kept code stands on a line of its own in the file.
    if (!codes.m_szService.empty() &&
        std::string(text).find("service=" + codes.m_szService) == std::string::npos)
        FuzzFault("a service code the file does not hold");
    return 0;
}
