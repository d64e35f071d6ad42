#pragma once
// What a run of the instrument sent out, as its sandbox keeps it: the jobs the print and
// transmission queues took, the mails handed to the relay, and the HTML report files. Each is
// numbered when first seen, in the order made (oldest first), and keeps its number while the
// run goes on (the numbers are kept in <root>/.platform/outputs.numbers): a report file
// rewritten stays at its number; one removed leaves its number unused. Host only: read by
// tools/outputs and by the run's launcher.

#include <cstddef>
#include <string>
#include <vector>

struct SRunOutput {
    std::string m_szKind;   // "print job", "transmission", "mail" or "HTML file"
    std::string m_szWhere;  // its queue, its addressees or its file
    std::string m_szBytes;
    long long m_llMadeNs = 0;
    std::string m_szKey;  // what it is, whatever its number: its record, or its file's path
    std::size_t m_uiNumber = 0;
};

// The outputs in the sandbox of the platform's root, in the order of their numbers.
std::vector<SRunOutput> NumberedRunOutputs();
// The one made last (a report file rewritten counts from its rewriting); null for none.
const SRunOutput* NewestRunOutput(const std::vector<SRunOutput>& outputs);
// Its line of the list: number, kind, where, size.
std::string RunOutputListLine(const SRunOutput& output);
// What it was, in a few words: "print job 3 queued", "transmission 4: 24 bytes", "mail 2
// handed to the relay", "HTML file 5 written".
std::string RunOutputStatus(const SRunOutput& output);
// ISO-8859-1 bytes in the encoding of the locale's character set; a character that encoding
// cannot show becomes '?'. Without a converter the bytes stay as they are.
std::string InTerminalEncoding(const std::string& bytes);
