#pragma once
// A fresh sandbox root for one test: every fixed path of the system resolves under it, and it is
// removed afterwards.

#include <gtest/gtest.h>

#include <string>

class CSandbox {
public:
    CSandbox();
    ~CSandbox();
    CSandbox(const CSandbox&) = delete;
    CSandbox& operator=(const CSandbox&) = delete;

    const std::string& Root() const { return m_szRoot; }
    // The real path of a fixed path of the system.
    std::string Real(const std::string& fixedPath) const;
    // Writes a file at a fixed path, creating its directories.
    void WriteFile(const std::string& fixedPath, const std::string& content) const;
    std::string ReadFile(const std::string& fixedPath) const;

private:
    std::string m_szRoot;
    std::string m_szPreviousRoot;
};

class SandboxTest : public ::testing::Test {
protected:
    CSandbox m_sandbox;
};

// Removes a directory tree (no links followed).
void RemoveTree(const std::string& path);
// The content of the file at a real path (as the system's directory objects hand them out).
std::string ReadRealFile(const std::string& path);
