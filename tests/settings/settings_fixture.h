#pragma once
// The settings of a test binary: bound once to a common record in a shared anonymous mapping
// (so that forked children share it, as the unit processes share the common block), reset to
// the defaults around each test, with the external port on a pseudo-terminal of the sandbox.

#include "foundation/message_queue.h"
#include "foundation/named_values.h"
#include "frame/common_settings.h"
#include "frame/io_serial.h"
#include "settings/setup_options.h"
#include "support/sandbox.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

// The record lives as long as the process; the mapping is left to the process's end.
inline SCommonSettings& BoundCommonSettings()
{
    static SCommonSettings* const s_pCommon = [] {
        void* const memory = ::mmap(nullptr, sizeof(SCommonSettings), PROT_READ | PROT_WRITE,
                                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) std::abort();
        SCommonSettings* const common = new (memory) SCommonSettings;
        common->SetDefaults();
        SSetupOptions::BindShared(nullptr, common);
        return common;
    }();
    return *s_pCommon;
}

class SettingsTest : public SandboxTest {
protected:
    // The external port's far end; the port itself is reopened on it.
    CScriptedLine m_line{"/dev/ttyAM0"};

    void SetUp() override
    {
        BoundCommonSettings();
        ASSERT_TRUE(CIOSerial::ReopenDevice(0));
        Settings().SetDefaults();
        CMessageQueue::Instance().Clear();
        g_fIsBrintok = false;
    }

    void TearDown() override
    {
        g_fIsBrintok = false;
        Settings().SetDefaults();
        SSetupOptions::SetPressureDependentTypes(false);
        CMessageQueue::Instance().Clear();
    }

    static SSetupOptions& Settings() { return SSetupOptions::Instance(); }
    static SCommonSettings& Common() { return BoundCommonSettings(); }

    static std::string UnitPath(const std::string& serial)
    {
        return "/var/opt/lib/8537/setup/" + serial;
    }
    static std::string CommonPath() { return UnitPath("common"); }

    // The port's settings as the far end's own descriptor sees them.
    termios PortAttributes() const
    {
        termios t{};
        const int fd = ::open(m_sandbox.Real("/dev/ttyAM0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            ::tcgetattr(fd, &t);
            ::close(fd);
        }
        return t;
    }
};
