#pragma once
// The head of the instrument's own text files: a version line (a heading and a format version)
// and section lines that begin with '#'.

#include <istream>
#include <string>

// The heading, a blank, the version and a newline.
std::string MakeVersionString(const std::string& heading, int version);

// The version of a file whose first line begins with the heading; the stream is left just after
// the version. A file without the heading is a file of the oldest format: 0, with the stream
// back at its start. A heading without a version gives 0 and a failed stream.
int ReadVersion(std::istream& in, const std::string& heading);

// As above; readable is false when the stream could not be read or the version line is damaged
// (the heading without a version), so that the caller keeps the file instead of treating it as
// the oldest format and writing defaults over it.
int ReadVersion(std::istream& in, const std::string& heading, bool& readable);

// Steps over newlines and lines that begin with '#'; leaves the next other character unread.
void SkipSectionHeading(std::istream& in);
