/*
 * Runs one select over the descriptors of a link and lets the link handle the ready ones; a
 * time-out or an error gives false.
 */
#include "support/link_pass.h"

#include "remote/comphys.h"

#include <sys/select.h>

bool PassLink(CCommPhysicalTCP& link, int waitMs)
{
    fd_set read, write, except;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&except);
    link.InitFDSet(&read, &write, &except);
    // For example, 1500 ms becomes 1 s and 500000 microseconds.
    timeval timeout{waitMs / 1000, static_cast<suseconds_t>(waitMs % 1000) * 1000};
    const int n = ::select(link.MaxFD(-1) + 1, &read, &write, &except, &timeout);
    if (n > 0) link.CheckFDActivity(&read, &write, &except);
    return n > 0;
}
