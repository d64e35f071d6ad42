#pragma once
// The two access codes of the restricted modes. They live in a root-only file of the board,
// provisioned at the factory; the program holds none of its own and never writes, shows or
// logs them.

#include <string>

// Where the codes live: lines "service=<code>" and "quality-test=<code>".
inline constexpr const char* cszAccessCodesPath = "/var/opt/lib/zdx_access_codes";
// A code is compared as this many characters, padded with blanks.
inline constexpr std::size_t ciAccessCodeWidth = 20;

struct SAccessCodes {
    // Empty: the mode is not offered.
    std::string m_szService;
    std::string m_szQualityTest;
};

// Reads the file anew. A code is kept only when its line appears once and holds 1 to 20
// printable characters; any other code stays empty. False when the file cannot be read (both
// codes then empty).
bool ReadAccessCodes(SAccessCodes* codes);

// The codes from a file's text, as ReadAccessCodes takes them.
void ParseAccessCodes(const std::string& text, SAccessCodes* codes);
