#pragma once
// The names in a directory of the sandbox, "." and ".." left out; empty when it is missing.

#include <set>
#include <string>

std::set<std::string> DirectoryEntries(const std::string& fixedPath);
