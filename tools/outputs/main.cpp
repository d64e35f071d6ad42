// What a run of the instrument sent out, as its sandbox keeps it: the jobs the print and
// transmission queues took, the mails handed to the relay, and the HTML report files.
//   outputs ROOT        lists them, numbered
//   outputs ROOT N      writes output N as it was sent

#include "platform/host/sandbox.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct SOutput {
    std::string m_szKind;
    std::string m_szWhere;
    std::string m_szBytes;
};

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
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<SOutput> Outputs()
{
    std::vector<SOutput> outputs;
    for (auto const& job : NPlatform::Host::RecordedPrintJobs()) {
        outputs.push_back({job.m_szQueue == "Print" ? "print job" : "transmission", "queue " + job.m_szQueue,
                           job.m_szContent});
    }
    for (auto const& command : NPlatform::Host::RecordedCommands()) {
        if (command.m_aszArgv.empty() || command.m_aszArgv[0] != "/usr/sbin/sendmail") continue;
        std::string to;
        for (std::size_t i = 1; i < command.m_aszArgv.size(); ++i) to += " " + command.m_aszArgv[i];
        outputs.push_back({"mail", "to" + to, command.m_szInput});
    }
    std::string const www = NPlatform::Path("/var/www");
    for (std::string const& unit : Names(www, true)) {
        for (std::string const& file : Names(www + "/" + unit, false)) {
            std::ifstream in(www + "/" + unit + "/" + file, std::ios::binary);
            outputs.push_back({"HTML file", www + "/" + unit + "/" + file,
                               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        }
    }
    return outputs;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || argv[1][0] != '/') {
        std::cerr << "usage: outputs ROOT [N]   (ROOT an absolute path)\n";
        return 2;
    }
    NPlatform::Host::SetRoot(argv[1]);
    std::vector<SOutput> const outputs = Outputs();
    if (argc == 3) {
        char* end = nullptr;
        unsigned long const n = std::strtoul(argv[2], &end, 10);
        if (*end != '\0' || n < 1 || n > outputs.size()) {
            std::cerr << "outputs: no output " << argv[2] << " (there are " << outputs.size() << ")\n";
            return 1;
        }
        std::cout << outputs[n - 1].m_szBytes;
        return 0;
    }
    if (outputs.empty()) std::cout << "No outputs in " << argv[1] << "\n";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::cout << i + 1 << "  " << outputs[i].m_szKind << ", " << outputs[i].m_szWhere << ", "
                  << outputs[i].m_szBytes.size() << " bytes\n";
    }
    return 0;
}
