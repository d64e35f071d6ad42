// Creation of processes, pipes and segments on the board.

#include "platform/creation_direct.h"
#include "platform/platform.h"

#include <unistd.h>

namespace NPlatform {

int Fork() { return ::fork(); }

bool MakePipe(int fds[2]) { return ::pipe(fds) == 0; }

int CreateSharedSegment(std::size_t size) { return NDirect::CreateSharedSegment(size); }

void* AttachSharedSegment(int id) { return NDirect::AttachSharedSegment(id); }

}  // namespace NPlatform
