#include "data/am_app.h"
#include "frame/io_serial.h"
#include "frame/msc1211.h"
#include "support/sandbox.h"
#include "support/scripted_boot_loader.h"
#include "support/scripted_line.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The whole unit application, paced as on the real line: about 100 s.
TEST(FullDownload, EveryRecordOfTheApplicationIsLoaded)
{
    CSandbox sandbox;
    CScriptedLine line;
    line.SetPacing(19200);
    CScriptedBootLoader loader;
    line.SetResponder(loader.Responder());
    CIOSerial port("/dev/ttyAM1");
    CMSC1211 msc(port, g_ab8537AMApp, cuiAMAppLength);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(msc.Program());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(loader.LoadComplete());
    EXPECT_EQ(loader.RecordsLoaded(), 2382);
    EXPECT_EQ(loader.PagesErased(), 248);
    const std::string sent = line.Received();
    ASSERT_GE(sent.size(), cuiAMAppLength);
    EXPECT_EQ(sent.substr(sent.size() - cuiAMAppLength), std::string(g_ab8537AMApp, cuiAMAppLength));
    // 97.2 s of pauses in the download and 2.7 s of page erases.
    EXPECT_GE(took, std::chrono::seconds(99));
    EXPECT_LT(took, std::chrono::seconds(130));
}

}  // namespace
