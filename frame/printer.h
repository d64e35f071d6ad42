#pragma once
// Jobs for the USB printer (queue "Print"), the printer's presence, and the choice of printer
// driver: the link /var/opt/lib/print_filter names one file of /var/opt/lib/print_filters/,
// and the queue prints through whatever it names. The driver files are named after the
// drivers with each '/' replaced by '\'.

#include "frame/lpd.h"

#include <list>
#include <string>

class CPrinter : public CLPD {
public:
    static const std::string s_cszPrinterDevicePath;
    static constexpr const char* s_cszSymlink = "/var/opt/lib/print_filter";
    static constexpr const char* s_cszFilterDirectory = "/var/opt/lib/print_filters/";

    CPrinter() = default;
    ~CPrinter() override = default;

    const char* GetQueueDirectory() const override { return "/var/spool/lpd/lp"; }
    const char* GetCommand() const override { return "/usr/bin/lpr -r -PPrint "; }

    static void SlashesBackward(char& c);
    static void SlashesForward(char& c);

    // The printer is connected: its device is there. Nothing is created to ask.
    explicit operator bool() const;

    // The driver names, in the directory's order.
    std::list<std::string> GetDrivers() const;
    // The driver the link points at; empty when there is none.
    std::string GetCurrentDriver() const;
    // Points the link at a listed driver, replacing the old link in one step; false, the link
    // as it was, when the name is not listed or the link could not be made.
    bool SetDriver(std::string name);

    // Writes the text straight to the printer device, bypassing the spooler; false when the
    // printer is absent or the write failed.
    bool RawPrint(const char* text);
};
