/*
 * Reads two access codes from a small text file of key=value lines. ReadAccessCodes empties the
 * result, reads the file up to a size limit and passes the text to ParseAccessCodes, which looks
 * up each code separately, so a bad line costs only its own code. Success means the file was read;
 * a code can still be empty.
 */
#include "controller/access_codes.h"

#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The file holds two short lines; anything longer is not the file we provisioned.
constexpr std::size_t ciMaximumFileSize = 4096;

// Only printable ASCII passes, so a carriage return at a line's end makes the code unfit.
bool IsValidCode(const std::string& code)
{
    if (code.empty() || code.size() > ciAccessCodeWidth) return false;
    for (char c : code) {
        const auto uc = static_cast<unsigned char>(c);
        if (uc < 32 || uc > 126) return false;
    }
    return true;
}

// The value of the one line "key=value"; empty when the line is missing, appears twice or
// holds an unfit code.
std::string CodeOf(const std::string& text, const std::string& key)
{
    const std::string prefix = key + "=";
    std::string found;
    int lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size()) {
            found = text.substr(start + prefix.size(), end - start - prefix.size());
            ++lines;
        }
        start = end + 1;
    }
    // A repeated key gives no code, even if both lines agree.
    return lines == 1 && IsValidCode(found) ? found : std::string();
}

}  // namespace

void ParseAccessCodes(const std::string& text, SAccessCodes* codes)
{
    codes->m_szService = CodeOf(text, "service");
    codes->m_szQualityTest = CodeOf(text, "quality-test");
}

bool ReadAccessCodes(SAccessCodes* codes)
{
    *codes = SAccessCodes();
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
    const int fd = ::open(NPlatform::Path(cszAccessCodesPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string text;
    char buffer[512];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read; it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > ciMaximumFileSize) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) return false;
    ParseAccessCodes(text, codes);
    return true;
}
