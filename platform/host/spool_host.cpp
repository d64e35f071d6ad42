// The host build's stand-ins of the spooler and the network commands beyond recording their
// arguments, and the modem lines of the serial ports. What they keep lives in files under the
// sandbox root, so that forked processes see one another's jobs.
#include "platform/host/sandbox.h"
#include "platform/host/stand_ins.h"
#include "platform/platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlatform {
namespace {

// The root is asked for at each call, so after SetRoot the same name leads to a file in the new
// sandbox.
std::string ControlFile(const std::string& name)
{
    return Host::Root() + "/.platform/" + name;
}

// mkdir makes one level at a time, so the root comes first, then .platform, then the subdirectory.
// Results are ignored: a directory already there is the usual case, and a real failure shows when
// the caller opens its file.
void MakeControlDirectory(const std::string& sub)
{
    ::mkdir(Host::Root().c_str(), 0777);
    ::mkdir((Host::Root() + "/.platform").c_str(), 0777);
    if (!sub.empty()) ::mkdir(ControlFile(sub).c_str(), 0777);
}

// A regular file's bytes; false for anything else or a failed read.
bool ReadWholeFile(const std::string& path, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A directory also opens read-only, so the type is checked before any read; for anything but a
    // regular file the loop never runs.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string bytes;
    char buffer[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file and a success; a negative count other than EINTR drops what
        // was read so far.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The caller's string changes only on success. Observe counts on this: its content stays empty
    // when there is no interfaces file.
    if (ok) content = std::move(bytes);
    return ok;
}

// A record is its field count and each field as its length and bytes: any bytes fit.
void AppendRecord(const std::string& logName, const std::vector<std::string>& fields)
{
    // The fields "ifup", "1" and "ab" become "3:4:ifup1:12:ab": three fields, then lengths 4, 1
    // and 2, each before its bytes. A colon or newline inside a field needs no escape, as the
    // reader goes by length.
    std::string record = std::to_string(fields.size()) + ":";
    for (const std::string& f : fields) record += std::to_string(f.size()) + ":" + f;
    MakeControlDirectory("");
    int fd = ::open(ControlFile(logName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per record keeps the records of several processes apart.
    [[maybe_unused]] ssize_t w = ::write(fd, record.data(), record.size());
    ::close(fd);
}

// Reads the digits up to the next colon and leaves pos just after it, on the field's first byte or
// the next number. On false, pos and value are unchanged.
bool ReadNumber(const std::string& log, std::size_t& pos, std::size_t& value)
{
    const std::size_t colon = log.find(':', pos);
    if (colon == std::string::npos || colon == pos) return false;
    value = std::strtoul(log.substr(pos, colon - pos).c_str(), nullptr, 10);
    pos = colon + 1;
    return true;
}

// Undoes AppendRecord and gives the records in the order they were appended. A log that does not
// exist reads as no records, which is how the Clear functions can simply unlink it.
std::vector<std::vector<std::string>> ReadRecords(const std::string& logName)
{
    std::vector<std::vector<std::string>> records;
    std::string log;
    if (!ReadWholeFile(ControlFile(logName), log)) return records;
    std::size_t pos = 0, count = 0;
    while (pos < log.size() && ReadNumber(log, pos, count)) {
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t length = 0;
            // Once a length is missing or runs past the end, the start of the next record is
            // unknown. Reading stops there: the whole records before it are returned, the partial
            // one is dropped.
            if (!ReadNumber(log, pos, length) || pos + length > log.size()) return records;
            fields.push_back(log.substr(pos, length));
            pos += length;
        }
        records.push_back(std::move(fields));
    }
    return records;
}

// The resolved path becomes a single file name, so that no further directories are needed: /a/b
// turns into %a%b. SetModemLines and ReadModemLines must both come through here to meet at the
// same file.
std::string ModemLinesFile(const std::string& fixedPath)
{
    std::string name = Path(fixedPath);
    for (char& c : name) {
        if (c == '/') c = '%';
    }
    return ControlFile("modem/" + name);
}

// lpr [options] [file ...]: "-P queue" or "-Pqueue" names the queue; no file means standard
// input.
int AcceptPrintJobs(const std::vector<std::string>& argv, const std::string* input)
{
    std::string queue;
    std::vector<std::string> options;
    std::size_t i = 1;
    // Options end at the first argument that is empty or has no leading dash. For "lpr -P q1 -r
    // f.txt" the queue is q1, the options are -P, q1 and -r, and i stops at 4, the first file.
    for (; i < argv.size() && !argv[i].empty() && argv[i][0] == '-'; ++i) {
        options.push_back(argv[i]);
        // The separate form takes the next argument whatever it looks like. A -P that comes last
        // falls to the branch below and gives an empty queue.
        if (argv[i] == "-P" && i + 1 < argv.size()) {
            queue = argv[++i];
            options.push_back(queue);
        } else if (argv[i].compare(0, 2, "-P") == 0) {
            queue = argv[i].substr(2);
        }
    }
    bool remove = false;
    for (const std::string& o : options) remove = remove || o == "-r";
    if (i == argv.size()) {
        AppendRecord("print_jobs.log", {queue, "", input ? *input : std::string(), std::to_string(Host::StandIns::MadeNs())});
        return 0;
    }
    // Every file is read before any is kept, so a failing call keeps nothing.
    std::vector<std::string> contents;
    for (std::size_t f = i; f < argv.size(); ++f) {
        std::string content;
        if (!ReadWholeFile(argv[f], content)) return 1;
        contents.push_back(std::move(content));
    }
    for (std::size_t f = i; f < argv.size(); ++f) {
        // Queue, path, content and time have fixed places and the options follow, as many as there
        // are. RecordedPrintJobs reads them by position, so both must change together.
        std::vector<std::string> fields{queue, argv[f], contents[f - i], std::to_string(Host::StandIns::MadeNs())};
        fields.insert(fields.end(), options.begin(), options.end());
        AppendRecord("print_jobs.log", fields);
        // The file goes only after its bytes have been handed to the log.
        if (remove) ::unlink(argv[f].c_str());
    }
    return 0;
}

}  // namespace

namespace Host {
namespace StandIns {

void Observe(const std::string& name)
{
    if (name != "ifup" && name != "ifdown") return;
    std::string content;
    const bool present = ReadWholeFile(Path("/etc/network/interfaces"), content);
    // The flag tells a missing file from an empty one, as the content is empty in both cases.
    AppendRecord("interfaces.log", {name, present ? "1" : "0", content});
    // As on the board, a static eth0 comes up with the file's address; a DHCP one keeps what
    // is reported, and so does an output a test set.
    int status = 0;
    // Only whether a status is set counts here; its value is not used. An ifup with a forced
    // status is still recorded above, but leaves ifconfig's output as it was.
    if (name != "ifup" || !present || !OutputFollows("ifconfig") || ForcedStatus("ifup", &status)) return;
    const std::string report = StaticEth0Report(content);
    if (!report.empty()) SetFollowingOutput("ifconfig", report);
}

std::string IfconfigReport(const std::string& address, const std::string& mask)
{
    in_addr a{}, m{};
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1 || ::inet_pton(AF_INET, mask.c_str(), &m) != 1) return "";
    in_addr broadcast{};
    broadcast.s_addr = a.s_addr | ~m.s_addr;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &broadcast, text, sizeof text);
    return "eth0      Link encap:Ethernet  HWaddr 00:50:C2:53:85:37\n"
           "          inet addr:" + address + "  Bcast:" + text + "  Mask:" + mask + "\n"
           "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
}

// Reads word by word, so indentation and line breaks do not matter.
std::string StaticEth0Report(const std::string& interfaces)
{
    std::istringstream in(interfaces);
    std::string word, address, mask;
    bool eth0Static = false, inEth0 = false;
    while (in >> word) {
        if (word == "iface") {
            std::string name, family, method;
            in >> name >> family >> method;
            // Each iface word opens a new section, so the address and netmask of another interface
            // are passed over.
            inEth0 = name == "eth0";
            if (inEth0) eth0Static = family == "inet" && method == "static";
        } else if (inEth0 && word == "address") {
            in >> address;
        } else if (inEth0 && word == "netmask") {
            in >> mask;
        }
    }
    // A missing address or netmask is still an empty string here, which IfconfigReport refuses, so
    // the result is empty then too.
    return eth0Static ? IfconfigReport(address, mask) : "";
}

int Run(const std::string& name, const std::vector<std::string>& argv, const std::string* input)
{
    if (name == "lpr") return AcceptPrintJobs(argv, input);
    return 0;
}

long long MadeNs()
{
    // The clock file times are taken from: a file written after a record never looks older.
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace StandIns

std::vector<SPrintJob> RecordedPrintJobs()
{
    std::vector<SPrintJob> jobs;
    for (const auto& fields : ReadRecords("print_jobs.log")) {
        // The four fixed fields must be there before they are indexed; a record with exactly four
        // is a job without options.
        if (fields.size() < 4) continue;
        SPrintJob job;
        job.m_szQueue = fields[0];
        job.m_szPath = fields[1];
        job.m_szContent = fields[2];
        job.m_llMadeNs = std::atoll(fields[3].c_str());
        job.m_aszOptions.assign(fields.begin() + 4, fields.end());
        jobs.push_back(std::move(job));
    }
    return jobs;
}

void ClearRecordedPrintJobs()
{
    ::unlink(ControlFile("print_jobs.log").c_str());
}

std::vector<SInterfacesRecord> RecordedInterfacesFiles()
{
    std::vector<SInterfacesRecord> records;
    for (const auto& fields : ReadRecords("interfaces.log")) {
        if (fields.size() != 3) continue;
        records.push_back({fields[0], fields[1] == "1", fields[2]});
    }
    return records;
}

void ClearRecordedInterfacesFiles()
{
    ::unlink(ControlFile("interfaces.log").c_str());
}

void SetModemLines(const std::string& fixedPath, int bits)
{
    // With the file gone, ReadModemLines falls back to asking the port itself.
    if (bits < 0) {
        ::unlink(ModemLinesFile(fixedPath).c_str());
        return;
    }
    MakeControlDirectory("modem");
    // Opening truncates, so the last value set replaces the one before. The temporary stream
    // closes at the end of the statement, before the function returns.
    std::ofstream(ModemLinesFile(fixedPath)) << bits;
}

}  // namespace Host

bool ReadModemLines(const std::string& fixedPath, int& bits)
{
    // The port is opened even when its lines were set by a test, so a port that cannot be opened
    // fails either way. O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps
    // the port from becoming the controlling terminal.
    const int fd = ::open(Path(fixedPath).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string set;
    bool ok;
    if (ReadWholeFile(ModemLinesFile(fixedPath), set)) {
        bits = std::atoi(set.c_str());
        ok = true;
    } else {
        ok = ::ioctl(fd, TIOCMGET, &bits) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace NPlatform
