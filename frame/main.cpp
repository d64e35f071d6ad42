// The program: the start-up process of the instrument.

#include "frame/startup.h"

int main()
{
    return RunStartup(SProcessBodies{TaskUI, TaskChain, TaskControl});
}
