#pragma once
// A print or transmission job: a temporary file, the stream that writes it, and its hand-over
// to the operating system's line-printer spooler (lpr). A job can be dropped before it is
// handed over. Each kind of job names its spooler queue.

#include <ostream>
#include <streambuf>
#include <string>

// Writes a stream straight into a file descriptor, byte for byte, and remembers any failure.
class CLPDFileBuffer : public std::streambuf {
public:
    CLPDFileBuffer();
    ~CLPDFileBuffer() override;
    CLPDFileBuffer(const CLPDFileBuffer&) = delete;
    CLPDFileBuffer& operator=(const CLPDFileBuffer&) = delete;

    // Takes the descriptor over; a negative one makes every write fail.
    void Attach(int fd);
    bool IsOpen() const { return m_iFD >= 0; }
    // Writes what is buffered and closes; false when a write or the close failed.
    bool Close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Flush();

    int m_iFD;
    bool m_fFailed;
    char m_acBuffer[4096];
};

class CLPD {
public:
    // The outcome of the last Spool().
    enum ESpoolResult {
        eSpoolDone,
        eSpoolQueueFull,
        eSpoolNoFile,         // the temporary file could not be made
        eSpoolWriteFailed,    // writing, flushing or closing it failed
        eSpoolCommandFailed,  // lpr did not run or did not succeed
    };

    // Shared by every process: the file names tell the processes apart.
    static constexpr const char* s_szTemporaryDirectory = "/tmp/lpd";
    // The number of the next temporary file, 0 to 99, per process.
    static int s_iFile;

    CLPD();
    virtual ~CLPD();
    CLPD(const CLPD&) = delete;
    CLPD& operator=(const CLPD&) = delete;

    // The spooler directory of the job's queue.
    virtual const char* GetQueueDirectory() const = 0;
    // The command, split at its blanks, before the temporary file's path.
    virtual const char* GetCommand() const = 0;

    // The caller writes the job's whole text into it.
    std::ostream& OutputStream() { return m_Stream; }
    // Hands the file to the spooler and starts the next one; false with its reason in
    // GetSpoolResult(), the closed file then kept until Cancel() or the destructor.
    bool Spool();
    ESpoolResult GetSpoolResult() const { return m_eSpoolResult; }
    // Drops what was written and starts an empty file.
    void Cancel();
    // More than 84 entries in the queue directory; one that cannot be read is not full.
    bool QueueFull() const;
    // Names, creates and opens the next temporary file; true when the stream is usable.
    bool open();
    void RemoveTemporaryFile();

private:
    CLPDFileBuffer m_Buffer;
    std::ostream m_Stream;
    std::string m_szFilePath;
    std::string m_szTemporaryDirectory;
    // Writes to the current file failed (or it was never made).
    bool m_fWriteFailed;
    ESpoolResult m_eSpoolResult;
};
