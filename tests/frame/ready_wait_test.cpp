#include "frame/ready_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

class CPipe {
public:
    CPipe() { EXPECT_EQ(::pipe2(m_aiFD, O_CLOEXEC | O_NONBLOCK), 0); }
    ~CPipe()
    {
        for (int fd : m_aiFD) {
            if (fd >= 0) ::close(fd);
        }
    }
    int Read() const { return m_aiFD[0]; }
    int Write() const { return m_aiFD[1]; }
    void Put() const { EXPECT_EQ(::write(m_aiFD[1], "x", 1), 1); }
    void Take() const
    {
        char c;
        EXPECT_EQ(::read(m_aiFD[0], &c, 1), 1);
    }
    // Its read end moved to the number fd.
    void MoveReadTo(int fd)
    {
        if (m_aiFD[0] == fd) return;
        ASSERT_EQ(::dup2(m_aiFD[0], fd), fd);
        ::close(m_aiFD[0]);
        m_aiFD[0] = fd;
    }
    void CloseRead()
    {
        ::close(m_aiFD[0]);
        m_aiFD[0] = -1;
    }

private:
    int m_aiFD[2];
};

// What one wait without waiting reports for the read set {fds}: the count and the ready ones.
struct SReport {
    int m_iCount;
    bool m_afReady[2];
};

SReport WaitRead(CReadyWait& wait, std::initializer_list<int> fds)
{
    fd_set read;
    FD_ZERO(&read);
    int max = -1;
    for (int fd : fds) {
        FD_SET(fd, &read);
        max = std::max(max, fd);
    }
    SReport report{wait.Wait(max, &read, nullptr, nullptr, 0), {}};
    int i = 0;
    for (int fd : fds) report.m_afReady[i++] = FD_ISSET(fd, &read);
    return report;
}

TEST(ReadyWait, ReportsWhatSelectReportsAsLongAsItLasts)
{
    CReadyWait wait;
    CPipe a, b;
    EXPECT_EQ(WaitRead(wait, {a.Read()}).m_iCount, 0);
    a.Put();
    // Reported until read, and only the ready one.
    for (int pass = 0; pass < 2; ++pass) {
        const SReport report = WaitRead(wait, {a.Read(), b.Read()});
        EXPECT_EQ(report.m_iCount, 1);
        EXPECT_TRUE(report.m_afReady[0]);
        EXPECT_FALSE(report.m_afReady[1]);
    }
    a.Take();
    b.Put();
    const SReport report = WaitRead(wait, {a.Read(), b.Read()});
    EXPECT_EQ(report.m_iCount, 1);
    EXPECT_TRUE(report.m_afReady[1]);
    // A descriptor left out of the sets is not reported.
    EXPECT_EQ(WaitRead(wait, {a.Read()}).m_iCount, 0);

    // Write and read sets of the same pipe: one count per set.
    fd_set read, write;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_SET(b.Read(), &read);
    FD_SET(b.Write(), &write);
    EXPECT_EQ(wait.Wait(std::max(b.Read(), b.Write()), &read, &write, nullptr, 0), 2);
    EXPECT_TRUE(FD_ISSET(b.Read(), &read));
    EXPECT_TRUE(FD_ISSET(b.Write(), &write));
}

// A handler of a ready descriptor closes it, and another descriptor gets its number: the next
// wait watches the new one.
TEST(ReadyWait, ADescriptorReplacedUnderItsNumberIsWatched)
{
    CReadyWait wait;
    CPipe first;
    first.Put();
    const int number = first.Read();
    EXPECT_EQ(WaitRead(wait, {number}).m_iCount, 1);
    first.CloseRead();
    CPipe second;
    second.MoveReadTo(number);
    EXPECT_EQ(WaitRead(wait, {number}).m_iCount, 0);
    second.Put();
    EXPECT_TRUE(WaitRead(wait, {number}).m_afReady[0]);
}

// A regular file, which select always finds ready, beside a pipe.
TEST(ReadyWait, ARegularFileIsAlwaysReady)
{
    CReadyWait wait;
    CPipe pipe;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    for (int pass = 0; pass < 2; ++pass) {
        const SReport report = WaitRead(wait, {fd, pipe.Read()});
        EXPECT_EQ(report.m_iCount, 1);
        EXPECT_TRUE(report.m_afReady[0]);
        EXPECT_FALSE(report.m_afReady[1]);
    }
    std::fclose(file);
}

}  // namespace
