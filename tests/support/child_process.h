#pragma once
// Runs a piece of a test in a forked child, for what must not reach the test process itself
// (a file-size limit, a second spooling process).

#include <functional>

// The child's exit status (the body's result, 0 to 255), or -1 when it did not end normally.
int RunInChild(const std::function<int()>& body);

// The same with writes limited to that many bytes per file: a write beyond fails with EFBIG
// (SIGXFSZ is ignored). Permission bits cannot make a write fail when the tests run as root.
int RunWithFileSizeLimit(long bytes, const std::function<int()>& body);
