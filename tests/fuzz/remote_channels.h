#pragma once
// A message channel for the remote link's fuzz targets: buffers of exactly the announced size
// on the heap, handed back and freed as a service would, and a count of what came.
#include "remote/comtrns.h"

#include <cstdlib>

class CFuzzChannel : public CCommTransport {
public:
    using CCommTransport::CCommTransport;
    ~CFuzzChannel() override { std::free(m_pBuffer); }

    char* GetMemory(unsigned char, unsigned long size) override
    {
        // A buffer still held would be a leak of the layer below.
        if (m_pBuffer) std::abort();
        // Large announced sizes would only slow the run; a service may refuse them.
        if (size > 65536) return nullptr;
        m_pBuffer = static_cast<char*>(std::malloc(size));
        return m_pBuffer;
    }
    void MessageRecieved(unsigned char id, char* body, unsigned long size) override
    {
        if (body != m_pBuffer) std::abort();
        std::free(m_pBuffer);
        m_pBuffer = nullptr;
        ++m_ulMessages;
        // Answers some, as the services do, so that sending runs too.
        if (id % 3 == 0 && size < 4096) SendMessage(id, m_acReply, sizeof m_acReply);
    }
    void DiscardMemory(unsigned char, char* body, unsigned long) override
    {
        if (body != m_pBuffer) std::abort();
        std::free(m_pBuffer);
        m_pBuffer = nullptr;
    }

    unsigned long m_ulMessages = 0;

private:
    char* m_pBuffer = nullptr;
    char m_acReply[1500] = {};
};
