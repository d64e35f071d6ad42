#include "remote/comdlink.h"

bool CCommDataLink::TimeExpired(unsigned long /*id*/)
{
    return false;
}
