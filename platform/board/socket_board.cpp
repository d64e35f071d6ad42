/*
 * Opens server sockets bound to all of the board's network interfaces.
 */
#include "platform/platform.h"
#include "platform/socket_common.h"

#include <netinet/in.h>

namespace NPlatform {

int OpenServerSocket(int type, int boardPort)
{
    return Detail::BindSocket(type, INADDR_ANY, boardPort);
}

}  // namespace NPlatform
