/*
 * Checks the reading of the System V shared memory and semaphore tables in two ways. Stored
 * tables, whole and damaged, go through ParseSysVTable and are compared object by object with
 * expected values. The live test makes a real segment and semaphore set, finds both through
 * SysVObjects and removes them with RemoveSysVObject. Such objects outlive their process, so the
 * removal at the end is needed as well as tested.
 */
#include "platform/host/sandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using NPlatform::Host::ESysVTable;
using NPlatform::Host::ParseSysVTable;
using NPlatform::Host::SSysVObject;

// A corpus file of the table's fuzz target: its first byte names the table.
std::string CorpusTable(const char* name)
{
    // A file that cannot be opened leaves the text empty, and substr(1) on it throws
    // std::out_of_range, so a missing file fails the test. A file of one byte gives an empty
    // table.
    std::ifstream in(std::string(QUORVEL_TEST_SOURCE_DIR) + "/fuzz/corpus/sysvipc_table/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str().substr(1);
}

struct SExpected {
    // Held as a signed number: the 32 bits of 4294967295 are -1 here.
    long m_lKey;
    int m_iId;
    int m_iCreator;
    int m_iLastOperation;
    long long m_llCreatedS;
};

void ExpectObjects(const std::vector<SSysVObject>& objects, const std::vector<SExpected>& expected)
{
    // Leaves this function alone when the counts differ, which keeps the loop within both vectors;
    // the caller goes on with its next table.
    ASSERT_EQ(objects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i].m_lKey, expected[i].m_lKey);
        EXPECT_EQ(objects[i].m_iId, expected[i].m_iId);
        EXPECT_EQ(objects[i].m_iCreator, expected[i].m_iCreator);
        EXPECT_EQ(objects[i].m_iLastOperation, expected[i].m_iLastOperation);
        EXPECT_EQ(objects[i].m_llCreatedS, expected[i].m_llCreatedS);
    }
}

// Tables as this machine prints them, and damaged ones: a damaged line is left out, the
// others are read.
TEST(SysVTable, ReadsWholeLinesByTheirHeading)
{
    const struct {
        const char* m_szFile;
        ESysVTable m_eTable;
        std::vector<SExpected> m_aExpected;
    } cases[] = {
        {"sem_two_sets", ESysVTable::eSemaphores,
         {{929790235, 0, 0, 0, 1798130212}, {2098051752, 1, 0, 0, 1798130212}}},
        {"shm_two_segments", ESysVTable::eSharedMemory,
         {{-968047779, 0, 15539, 0, 1798130212}, {1234021439, 1, 15540, 0, 1798130212}}},
        {"sem_empty", ESysVTable::eSemaphores, {}},
        {"sem_nothing", ESysVTable::eSemaphores, {}},
        {"sem_cut_short", ESysVTable::eSemaphores, {{929790235, 0, 0, 0, 1798130212}}},
        {"sem_field_not_a_number", ESysVTable::eSemaphores, {{2098051752, 1, 0, 0, 1798130212}}},
        {"sem_time_out_of_range", ESysVTable::eSemaphores, {{929790235, 0, 0, 0, 1798130212}}},
        {"shm_extra_field", ESysVTable::eSharedMemory, {{1234021439, 1, 15540, 0, 1798130212}}},
        {"shm_no_heading", ESysVTable::eSharedMemory, {}},
        // An unsigned key is the same 32 bits; a negative id is no id.
        {"shm_key_unsigned_id_negative", ESysVTable::eSharedMemory, {{-1, 0, 15539, 0, 1798130212}}},
        {"shm_columns_reordered", ESysVTable::eSharedMemory, {{12, 5, 7, 8, 100}}},
        // The other table's heading: its id column is missing.
        {"shm_two_segments", ESysVTable::eSemaphores, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_szFile);
        const std::string text = CorpusTable(test.m_szFile);
        ASSERT_FALSE(test.m_aExpected.size() > 0 && text.empty());
        ExpectObjects(ParseSysVTable(text, test.m_eTable), test.m_aExpected);
    }
}

// The live tables: a segment names its creator, a semaphore set the process of its last
// operation, as the kernel knows them.
TEST(SysVTable, LiveObjectsWithTheirProcesses)
{
    const int segment = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(segment, 0);
    const int semaphore = ::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    ASSERT_GE(semaphore, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Adding 1 does not block, and it makes the child the last process to operate on the set.
        sembuf up{0, 1, 0};
        ::_exit(::semop(semaphore, &up, 1) == 0 ? 0 : 1);
    }
    // Starting from -1, the status passes the check below only if waitpid stored an exit with code
    // 0. Waiting also makes sure that the semaphore operation is done before the table is read.
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_EQ(status, 0);
    // The table may list other processes' objects too, so the match is by id. When nothing
    // matches, a default object comes back, with the id -1 that the last check of the test relies
    // on.
    const auto find = [](ESysVTable table, int id) {
        for (const SSysVObject& object : NPlatform::Host::SysVObjects(table)) {
            if (object.m_iId == id) return object;
        }
        return SSysVObject{};
    };
    const SSysVObject shared = find(ESysVTable::eSharedMemory, segment);
    EXPECT_EQ(shared.m_iId, segment);
    EXPECT_EQ(shared.m_iCreator, ::getpid());
    EXPECT_GT(shared.m_llCreatedS, 0);
    const SSysVObject set = find(ESysVTable::eSemaphores, semaphore);
    EXPECT_EQ(set.m_iId, semaphore);
    EXPECT_EQ(set.m_iLastOperation, child);
    EXPECT_TRUE(NPlatform::Host::RemoveSysVObject(ESysVTable::eSharedMemory, segment));
    EXPECT_TRUE(NPlatform::Host::RemoveSysVObject(ESysVTable::eSemaphores, semaphore));
    // The set is already gone, so a second removal reports false.
    EXPECT_FALSE(NPlatform::Host::RemoveSysVObject(ESysVTable::eSemaphores, semaphore));
    EXPECT_EQ(find(ESysVTable::eSemaphores, semaphore).m_iId, -1);
}

}  // namespace
