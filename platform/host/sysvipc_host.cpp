// The System V objects as /proc/sysvipc shows them, for the launcher and tests.

#include "platform/host/sandbox.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <sys/sem.h>
#include <sys/shm.h>

namespace NPlatform::Host {

namespace {

// A decimal field whole, within [minimum, maximum].
bool ParseField(const std::string& field, long long minimum, long long maximum, long long& value)
{
    // strtoll on an empty text gives 0 and stops at its start, which is also its end, so the check
    // below would let it pass.
    if (field.empty()) return false;
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would be taken for one of its own.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(field.c_str(), &end, 10);
    if (errno != 0 || end != field.c_str() + field.size() || parsed < minimum || parsed > maximum)
        return false;
    // Written only on success; a refused field leaves the caller's value as it was.
    value = parsed;
    return true;
}

// Splits at runs of white space, so the padding that aligns the columns gives no empty words.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Every column of the tables is a decimal number.
bool IsNumber(const std::string& field)
{
    // One leading minus sign is allowed, but a sign alone is no number.
    const std::size_t first = !field.empty() && field[0] == '-' ? 1 : 0;
    if (field.size() == first) return false;
    for (std::size_t i = first; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
    }
    return true;
}

// Columns are found by their heading, so the parser depends neither on their order nor on how many
// there are; -1 when the name is missing.
int ColumnOf(const std::vector<std::string>& heading, const char* name)
{
    for (std::size_t i = 0; i < heading.size(); ++i) {
        if (heading[i] == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Works on the text alone and asks the system nothing. Lines that do not fit are skipped one by
// one, while an unusable heading gives an empty list.
std::vector<SSysVObject> ParseSysVTable(const std::string& text, ESysVTable table)
{
    std::vector<SSysVObject> objects;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return objects;
    const std::vector<std::string> heading = Words(line);
    const bool shared = table == ESysVTable::eSharedMemory;
    const int key = ColumnOf(heading, "key");
    const int id = ColumnOf(heading, shared ? "shmid" : "semid");
    const int created = ColumnOf(heading, "ctime");
    // Only the shared-memory table is searched for process ids; for semaphores m_iCreator keeps
    // its default and SysVObjects fills in m_iLastOperation.
    const int creator = shared ? ColumnOf(heading, "cpid") : -1;
    const int last = shared ? ColumnOf(heading, "lpid") : -1;
    if (key < 0 || id < 0 || created < 0 || (shared && (creator < 0 || last < 0))) return objects;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Words(line);
        // Values are picked by position, so a line with a column too few or too many could give a
        // neighbour's value.
        if (fields.size() != heading.size()) continue;
        bool numbers = true;
        for (const std::string& field : fields) numbers = numbers && IsNumber(field);
        if (!numbers) continue;
        SSysVObject object;
        long long value = 0;
        // Keys print as signed or unsigned 32-bit numbers, depending on the kernel.
        if (!ParseField(fields[static_cast<std::size_t>(key)], INT_MIN, UINT_MAX, value)) continue;
        // Both printed forms of a key end as the same number: 4294967295 and -1 become the
        // unsigned 4294967295, then the int -1. The range check above admits just these two forms.
        object.m_lKey = static_cast<long>(static_cast<int>(static_cast<unsigned>(value)));
        if (!ParseField(fields[static_cast<std::size_t>(id)], 0, INT_MAX, value)) continue;
        object.m_iId = static_cast<int>(value);
        if (!ParseField(fields[static_cast<std::size_t>(created)], 0, LLONG_MAX, value)) continue;
        object.m_llCreatedS = value;
        if (shared) {
            if (!ParseField(fields[static_cast<std::size_t>(creator)], 0, INT_MAX, value)) continue;
            object.m_iCreator = static_cast<int>(value);
            if (!ParseField(fields[static_cast<std::size_t>(last)], 0, INT_MAX, value)) continue;
            object.m_iLastOperation = static_cast<int>(value);
        }
        // Reached only when every needed field was valid, so no half-filled object gets into the
        // list.
        objects.push_back(object);
    }
    return objects;
}

// Reads the kernel's table and completes it for semaphores, whose last process id comes from a
// system call for each set.
std::vector<SSysVObject> SysVObjects(ESysVTable table)
{
    const bool shared = table == ESysVTable::eSharedMemory;
    std::vector<SSysVObject> objects =
        ParseSysVTable(ReadProcFile(shared ? "/proc/sysvipc/shm" : "/proc/sysvipc/sem"), table);
    if (!shared) {
        for (SSysVObject& object : objects) {
            // GETPID names the process that last operated on semaphore 0 of the set. It gives 0
            // when there was none and -1 on failure, for instance when the set was removed after
            // the table was read; both are stored as 0.
            const int pid = ::semctl(object.m_iId, 0, GETPID);
            object.m_iLastOperation = pid > 0 ? pid : 0;
        }
    }
    return objects;
}

// A shared segment lives on until its last process detaches; a semaphore set goes at once, and
// processes waiting on it wake with an error. False when the system refused.
bool RemoveSysVObject(ESysVTable table, int id)
{
    return table == ESysVTable::eSharedMemory ? ::shmctl(id, IPC_RMID, nullptr) == 0
                                              : ::semctl(id, 0, IPC_RMID) == 0;
}

}  // namespace NPlatform::Host
