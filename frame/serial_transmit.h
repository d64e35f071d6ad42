#pragma once
// Jobs for the external serial port (queue "Serial_Transmission") and whether a receiver is
// attached to it.

#include "frame/lpd.h"

class CSerialTransmit : public CLPD {
public:
    static constexpr const char* s_cszPortPath = "/dev/ttyAM0";

    CSerialTransmit() = default;
    ~CSerialTransmit() override = default;

    const char* GetQueueDirectory() const override { return "/var/spool/lpd/serial"; }
    const char* GetCommand() const override { return "/usr/bin/lpr -r -PSerial_Transmission "; }

    // A receiver is attached: the port's DSR line is asserted. False when the port cannot be
    // opened or its lines read.
    explicit operator bool() const;
};
