/*
 * Collects recorded print and transmission jobs, sendmail calls and the files one level below
 * /var/www into one list ordered by time, then gives each entry a lasting number.
 * NumberedRunOutputs chains the two steps: Outputs builds and sorts the records, and Numbered
 * looks up their keys in a number file that is read and extended under a lock. The remaining
 * functions keep no state: they pick the latest entry, word an entry for display, or convert text
 * for the terminal.
 */
#include "sim/run_outputs.h"

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lists either the subdirectories or the other entries of a directory; one that cannot be opened
// gives an empty list. Because stat follows symbolic links, a link to a directory counts as a
// directory and a dangling link is left out.
std::vector<std::string> Names(std::string const& path, bool directories)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent const* e = ::readdir(dir)) {
            std::string const name = e->d_name;
            struct stat st{};
            if (name == "." || name == ".." || ::stat((path + "/" + name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode) == directories) names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order. Sorting gives files with equal times a fixed order, and so fixed
    // numbers when they are first seen together.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<SRunOutput> Outputs()
{
    std::vector<SRunOutput> outputs;
    std::size_t jobs = 0;
    // One counter runs over both queues, so a print job followed by a transmission get the keys
    // "job 1" and "job 2". The key is the position in the recorded list, so numbers stay with
    // their jobs only while that list keeps its order and grows at its end.
    for (auto const& job : NPlatform::Host::RecordedPrintJobs()) {
        outputs.push_back({job.m_szQueue == "Print" ? "print job" : "transmission", "queue " + job.m_szQueue,
                           job.m_szContent, job.m_llMadeNs, "job " + std::to_string(++jobs)});
    }
    std::size_t mails = 0;
    for (auto const& command : NPlatform::Host::RecordedCommands()) {
        // Other commands are passed over before the counter moves, so they do not shift the mail
        // keys.
        if (command.m_aszArgv.empty() || command.m_aszArgv[0] != "/usr/sbin/sendmail") continue;
        std::string to;
        for (std::size_t i = 1; i < command.m_aszArgv.size(); ++i) to += " " + command.m_aszArgv[i];
        outputs.push_back({"mail", "to" + to, command.m_szInput, command.m_llMadeNs, "mail " + std::to_string(++mails)});
    }
    std::string const www = NPlatform::Path("/var/www");
    for (std::string const& unit : Names(www, true)) {
        for (std::string const& file : Names(www + "/" + unit, false)) {
            std::string const path = www + "/" + unit + "/" + file;
            struct stat st{};
            ::stat(path.c_str(), &st);
            std::ifstream in(path, std::ios::binary);
            // The time joins seconds and nanoseconds: 2 s and 5 ns become 2000000005. The key is
            // the path alone, so rewriting a file changes its time but not its number.
            outputs.push_back({"HTML file", path,
                               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                               static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                               "file " + path});
        }
    }
    // Equal times keep the kinds' order above.
    std::stable_sort(outputs.begin(), outputs.end(),
                     [](SRunOutput const& a, SRunOutput const& b) { return a.m_llMadeNs < b.m_llMadeNs; });
    return outputs;
}

// Numbers every output: those seen before keep theirs, new ones get the next, in the order
// made. The list of numbers given grows under a lock, as several listings may run at once.
// Returns the outputs in the order of their numbers.
std::vector<SRunOutput> Numbered(std::vector<SRunOutput> outputs)
{
    std::string const path = NPlatform::Host::Root() + "/.platform/outputs.numbers";
    NPlatform::MakeParentDirectories(path);
    int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Held from before the keys are read until the descriptor is closed, so that two listings do
    // not give one number to different outputs. The lock belongs to this descriptor; closing the
    // stream that reads the same file does not release it.
    if (fd >= 0) ::flock(fd, LOCK_EX);
    std::vector<std::string> keys;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) keys.push_back(line);
    }
    std::string added;
    for (SRunOutput& output : outputs) {
        // A key's line in the file is its number. With three keys on file, the output matching the
        // second gets 2, and the first unknown output gets 4. Unknown keys are numbered as they
        // come, which is why the outputs must arrive sorted by time.
        auto const at = std::find(keys.begin(), keys.end(), output.m_szKey);
        if (at != keys.end()) {
            output.m_uiNumber = static_cast<std::size_t>(at - keys.begin()) + 1;
            continue;
        }
        keys.push_back(output.m_szKey);
        output.m_uiNumber = keys.size();
        added += output.m_szKey + "\n";
    }
    if (fd >= 0) {
        // Without the file the numbers hold for this listing only.
        if (!added.empty()) (void)!::write(fd, added.data(), added.size());
        ::close(fd);
    }
    std::sort(outputs.begin(), outputs.end(),
              [](SRunOutput const& a, SRunOutput const& b) { return a.m_uiNumber < b.m_uiNumber; });
    return outputs;
}

}  // namespace

std::vector<SRunOutput> NumberedRunOutputs()
{
    return Numbered(Outputs());
}

std::string InTerminalEncoding(std::string const& bytes)
{
    char const* codeset = ::nl_langinfo(CODESET);
    if (!codeset || !*codeset) return bytes;
    std::string const to = std::string(codeset) + "//TRANSLIT";
    iconv_t const cd = ::iconv_open(to.c_str(), "ISO-8859-1");
    if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
    std::string out;
    // iconv wants a pointer to writable input, hence the copy.
    std::vector<char> in(bytes.begin(), bytes.end());
    char* from = in.data();
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* at = buffer;
        std::size_t room = sizeof buffer;
        // Each round converts what fits the buffer and moves from and left on. 5000 ASCII
        // characters going to UTF-8 take two rounds, 4096 bytes and then 904, the first ending in
        // E2BIG. The output is appended before the result is looked at, because a failing call may
        // already have converted the bytes ahead of the bad one.
        std::size_t const result = ::iconv(cd, &from, &left, &at, &room);
        out.append(buffer, static_cast<std::size_t>(at - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Not to be shown in this encoding: one byte given up.
        out += '?';
        ++from;
        --left;
    }
    ::iconv_close(cd);
    return out;
}

std::string RunOutputListLine(SRunOutput const& output)
{
    return std::to_string(output.m_uiNumber) + "  " + output.m_szKind + ", " + output.m_szWhere + ", " +
           std::to_string(output.m_szBytes.size()) + " bytes";
}

SRunOutput const* NewestRunOutput(std::vector<SRunOutput> const& outputs)
{
    SRunOutput const* newest = nullptr;
    // Equal times go to the higher number. The pointer returned points into the caller's vector
    // and holds only while that vector lives unchanged.
    for (SRunOutput const& output : outputs) {
        if (!newest || output.m_llMadeNs > newest->m_llMadeNs ||
            (output.m_llMadeNs == newest->m_llMadeNs && output.m_uiNumber > newest->m_uiNumber))
            newest = &output;
    }
    return newest;
}

std::string RunOutputStatus(SRunOutput const& output)
{
    std::string const what = output.m_szKind + " " + std::to_string(output.m_uiNumber);
    if (output.m_szKind == "print job") return what + " queued";
    if (output.m_szKind == "transmission") return what + ": " + std::to_string(output.m_szBytes.size()) + " bytes";
    if (output.m_szKind == "mail") return what + " handed to the relay";
    return what + " written";
}
