#pragma once
// A slot's screen pipe as the start-up process makes it: the write end non-blocking, so that a
// slot whose process never reads cannot stop its writers (a command for a full pipe is dropped
// whole, see foundation/pipe_write.h); the read end blocking.

// fds[0] the read end, fds[1] the write end. False with errno set, nothing left open.
bool MakeScreenPipe(int fds[2]);
