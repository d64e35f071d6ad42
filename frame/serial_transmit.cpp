/*
 * Looks for a receiver by testing DSR in the port's modem lines.
 */
#include "frame/serial_transmit.h"

#include "platform/platform.h"

#include <sys/ioctl.h>

CSerialTransmit::operator bool() const
{
    int bits = 0;
    return NPlatform::ReadModemLines(s_cszPortPath, bits) && (bits & TIOCM_DSR) != 0;
}
