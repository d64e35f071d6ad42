// SplitMessage: the two display lines of a message text that may come from a file or the PC.
#include "fuzz_line.h"

#include "foundation/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMessage message;
    message.SplitMessage(text);
    const std::string& line1 = message.GetLine1();
    const std::string& line2 = message.GetLine2();
    if (line1.find('\n') != std::string::npos) FuzzFault("line 1 holds a newline");
    if (line1.size() + line2.size() > text.size()) FuzzFault("lines longer than the text");
    if (text.compare(0, line1.size(), line1) != 0) FuzzFault("line 1 is not the text's start");
    return 0;
}
