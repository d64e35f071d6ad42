#pragma once
// Writers of the processes' pipes put one whole command in one write: a pipe takes up to
// PIPE_BUF bytes all or nothing, so a full pipe whose write end is non-blocking drops a command
// whole and never leaves a part of one in the stream.

#include <cstddef>

// True when the command went into the pipe; false when it is longer than PIPE_BUF, the pipe is
// full (the command is dropped) or the write failed.
bool WritePipeCommand(int fd, const void* data, std::size_t length);
