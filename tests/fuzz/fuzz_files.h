#pragma once
// Files that a fuzz target rewrites for every input. A file cut and rewritten in place, or
// renamed over, has the machine's file system allocate, free and discard its blocks each time,
// which costs milliseconds; a file made anew once its old one is gone stays in memory.

#include "support/sandbox.h"

#include <string>
#include <string_view>

// Writes the file at the fixed path anew, making its directories when they are missing.
void FuzzWriteFile(const CSandbox& sandbox, const std::string& fixedPath, std::string_view content);
// Removes the file, so that the code's next replacement of it renames onto a free name.
void FuzzRemoveFile(const CSandbox& sandbox, const std::string& fixedPath);

// For its lifetime, syncs to storage succeed at once.
class CQuickStorage {
public:
    CQuickStorage();
    ~CQuickStorage();
    CQuickStorage(const CQuickStorage&) = delete;
    CQuickStorage& operator=(const CQuickStorage&) = delete;
};
