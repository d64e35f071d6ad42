#pragma once
// Writers of the processes' pipes put one whole command in one write: a pipe takes up to
// PIPE_BUF bytes all or nothing, so a full pipe whose write end is non-blocking drops a command
// whole and never leaves a part of one in the stream.
//
// A writer that sends something longer (a script) in pieces reserves the pipe for that time:
// every other command for it is then dropped whole, as on a full pipe, so that none lands
// inside the long one. Reservations belong to the process that made them.

#include <cstddef>

// True when the command went into the pipe; false when it is longer than PIPE_BUF, the pipe is
// full or reserved (the command is dropped) or the write failed.
bool WritePipeCommand(int fd, const void* data, std::size_t length);

// Reserves the pipe for one writer; false when it is already reserved or no room is left to
// note it.
bool ReservePipe(int fd);
void ReleasePipe(int fd);
bool IsPipeReserved(int fd);

// Writes what the pipe takes now, reserved or not: the bytes taken (0 on a full non-blocking
// pipe), or -1 when the write failed. A piece of up to PIPE_BUF bytes is taken whole or not at
// all.
long WritePipeSome(int fd, const void* data, std::size_t length);
