// A unit's calibration file as the unit link reads it (CAMControl::ReadCalibrationFile): the
// input is the file. It is adopted, and sent in three messages, only when it holds all 92 bytes
// and a plausible record; otherwise nothing held changes and nothing is sent. An adopted file
// is written back byte for byte.
#include "frame/am_control.h"
#include "fuzz_files.h"
#include "support/sandbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "calibration_file: %s\n", what);
    std::abort();
}

// The last part of the path is the serial number handed to ReadCalibrationFile and expected back
// from GetSerialNumber.
const char* const cszFile = "/var/opt/lib/8537/calibration/FZ1";

// Asks the pipe how much it holds and reads exactly that. With nothing pending the read is
// skipped, since the write end stays open and a read would block for good.
std::string Drain(int fd)
{
    int pending = 0;
    ::ioctl(fd, FIONREAD, &pending);
    std::string bytes(static_cast<std::size_t>(pending), '\0');
    if (pending > 0 && ::read(fd, bytes.data(), bytes.size()) != pending) Fault("pipe read");
    return bytes;
}

// Builds the bytes expected on the pipe: the 4-byte code, then the payload as it lies in memory,
// with no length between them. A 4-byte volume therefore makes an 8-byte message.
template <class T>
std::string Message(std::int32_t code, const T& payload)
{
    std::string bytes(reinterpret_cast<const char*>(&code), 4);
    return bytes.append(reinterpret_cast<const char*>(&payload), sizeof payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSandbox sandbox;
    static CQuickStorage storage;
    static SAMStatus block;
    // The pipe is opened once and serves all inputs, so each run has to drain it or the next would
    // find old messages.
    static int pipeEnds[2] = {-1, -1};
    if (pipeEnds[0] < 0 && ::pipe(pipeEnds) != 0) Fault("no pipe");
    const std::string file(reinterpret_cast<const char*>(data), size);
    FuzzWriteFile(sandbox, cszFile, file);

    CAMControl unit(0, pipeEnds[1], block);
    const SCalibrationData before = unit.GetCalibrationData();
    const bool adopted = unit.ReadCalibrationFile("FZ1");
    const std::string sent = Drain(pipeEnds[0]);
    if (unit.GetSerialNumber(false) != "FZ1") Fault("serial not taken");

    SCalibrationData record{};
    if (size >= 92) std::memcpy(&record, data + 8, sizeof record);
    // The size is tested first, so the zeroed record of a short file is never judged.
    if (adopted != (size >= 92 && unit.IsCalibrationGood(record))) Fault("adopted a damaged file, or refused a good one");
    if (!adopted) {
        if (std::memcmp(&before, &unit.GetCalibrationData(), sizeof before) != 0 || unit.GetChamberVolume() != 10)
            Fault("a refused file changed what is held");
        if (!sent.empty()) Fault("a refused file was sent");
        return 0;
    }
    std::int32_t volume = 0;
    std::int32_t bits = 0;
    std::memcpy(&volume, data, 4);
    std::memcpy(&bits, data + 4, 4);
    if (sent != Message(Command::eSetChamberVolume, volume) + Message(Command::eSetSpecialOption, bits) +
                    Message(Command::eSetCalibrationData, record))
        Fault("not sent as read");
    // With the input's file gone, what is read back below can only come from WriteCalibrationFile.
    // Otherwise a write that did nothing would pass for a 92-byte input.
    FuzzRemoveFile(sandbox, cszFile);
    const bool written = unit.WriteCalibrationFile();
    // Bytes after the first 92 play no part: a 100-byte input must come back as its first 92
    // bytes.
    if (!written || sandbox.ReadFile(cszFile) != file.substr(0, 92)) Fault("not written back as read");
    return 0;
}
