#pragma once
// The process's operator messages, kept in three queues that the operator browses from the idle
// screen.

#include "foundation/message.h"

#include <deque>

class CMessageQueue {
public:
    enum EQueue {
        eQueueErrors = 0,        // operations and the unit
        eQueueOutputErrors = 1,  // printing, transmission, e-mail
        eQueueData = 2,          // data warnings and the last results
    };
    static constexpr int ciQueueCount = 3;

    static CMessageQueue& Instance();

    CMessageQueue() = default;
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Before the first message of queue 0.
    void GoToFirstMessage();
    // On to the next message, through queues 0, 1 and 2 in order, then once off the end.
    void GoToNextMessage();
    // Also true when clearing a queue left the position outside it.
    bool OffEnd() const;
    // Null when off the end.
    const CMessage* GetCurrentMessage() const;
    // Removes the message at the position and lands on the one that followed it.
    void ClearCurrentMessage();

    // Empties one queue; the position stays where it was.
    void Clear(EQueue queue);
    // Empties every queue and goes back before the first message.
    void Clear();

    int GetMessageCount(EQueue queue) const;
    // Keeps the two lines only: a queued error no longer beeps.
    void AddMessage(EQueue queue, const CMessage& message);

private:
    bool IsOnMessage() const;
    std::deque<CMessage>& Queue(EQueue queue);
    const std::deque<CMessage>& Queue(EQueue queue) const;

    int m_iIndex = -1;
    EQueue m_eQueue = eQueueErrors;
    std::deque<CMessage> m_aQueues[ciQueueCount];
};

// The next queue; 2 wraps to 0.
CMessageQueue::EQueue& operator++(CMessageQueue::EQueue& queue);
