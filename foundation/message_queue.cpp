/*
 * Keeps messages in one deque per queue and walks them with a single shared position, made of a
 * queue and an index within it. Browsing starts with GoToFirstMessage, which stands before the
 * first message, so GoToNextMessage has to follow before GetCurrentMessage can return anything;
 * the round is over when OffEnd turns true. Index -1 means before the first message of the queue.
 * Adding messages and clearing one queue leave the position alone, so IsOnMessage checks it
 * against the present queue size each time it is needed.
 */
#include "foundation/message_queue.h"

#include "foundation/debug.h"

// The queue is built at the first call, so code that runs during static construction can already
// add messages. Callers share the one position as well as the messages: two users browsing this
// instance would move each other along.
CMessageQueue& CMessageQueue::Instance()
{
    static CMessageQueue s_cQueue;
    return s_cQueue;
}

// This is the same state that GoToNextMessage leaves after the last message, so OffEnd is true
// right after this call as well. A loop must step once before it tests for the end.
void CMessageQueue::GoToFirstMessage()
{
    m_iIndex = -1;
    m_eQueue = eQueueErrors;
}

// Moves within the queue while it has a further message, then tries the following queues from
// their start. With 1, 0 and 2 messages the positions as queue and index are 0/0, 2/0, 2/1, and
// then off the end at queue 0 with index -1. One more call begins a new round at 0/0. With all
// queues empty it passes each of them once and returns off the end.
void CMessageQueue::GoToNextMessage()
{
    for (;;) {
        // Index -1 makes this 0 < count, which is how the first message of a queue is reached. An
        // index left behind by clearing fails the test, for instance 5 + 1 < 0, and the walk goes
        // on to the next queue.
        if (m_iIndex + 1 < GetMessageCount(m_eQueue)) {
            ++m_iIndex;
            return;
        }
        // The index has to be reset before the queue changes, or the search in the next queue
        // would start in its middle and skip its first messages.
        m_iIndex = -1;
        // The increment changes the member in place and wraps from the last queue to eQueueErrors,
        // so arriving there means that the round is complete. Returning here keeps the loop from
        // running forever when there are no messages, and gives the browser its one stop off the
        // end between rounds.
        if (++m_eQueue == eQueueErrors)
            return;
    }
}

bool CMessageQueue::OffEnd() const
{
    return !IsOnMessage();
}

// The pointer refers to the element inside the deque, and the queue keeps ownership. Adding
// messages at the back leaves it valid, but removing a message from that queue or clearing it does
// not, so callers should fetch it again after such a call.
const CMessage* CMessageQueue::GetCurrentMessage() const
{
    return IsOnMessage() ? &Queue(m_eQueue)[m_iIndex] : nullptr;
}

// Removes one message and reuses GoToNextMessage to find its successor, so the change to a later
// queue and the stop off the end follow the same rules as browsing.
void CMessageQueue::ClearCurrentMessage()
{
    // A position that clearing its queue left behind holds nothing to remove.
    if (!IsOnMessage())
        return;
    std::deque<CMessage>& queue = Queue(m_eQueue);
    queue.erase(queue.begin() + m_iIndex);
    // After the erase the follower already sits at the old index, so stepping forward from there
    // would skip it. With A, B, C and index 1, erasing B puts C at 1; the index goes back to 0 and
    // GoToNextMessage returns it to 1, on C. Removing index 0 gives -1, the usual state before a
    // first message, and removing the last message of a queue moves on to the next queue.
    --m_iIndex;
    GoToNextMessage();
}

// If the position was in this queue it now points outside it, and GetCurrentMessage returns null.
// It comes back to life when enough messages are added: with index 0 left behind, the next message
// added to this queue becomes the current one.
void CMessageQueue::Clear(EQueue queue)
{
    Queue(queue).clear();
}

void CMessageQueue::Clear()
{
    for (auto& queue : m_aQueues)
        queue.clear();
    // The position is reset together with the contents, so no old index is left that could match a
    // message added later.
    GoToFirstMessage();
}

// The size is returned as a signed int because it is compared with an index that can be -1.
// Against an unsigned size, -1 would be converted to a huge number.
int CMessageQueue::GetMessageCount(EQueue queue) const
{
    return static_cast<int>(Queue(queue).size());
}

// Appends without moving the position, so within a queue the oldest message comes first. A message
// added to a queue that the browser has already passed shows up in the next round.
void CMessageQueue::AddMessage(EQueue queue, const CMessage& message)
{
    // The deque holds CMessage objects by value, so the copy takes the base part of a CError and
    // leaves its flag and its override of Beep behind. Code that wants the beep has to ask the
    // original object.
    Queue(queue).push_back(CMessage(message));
}

// The lower bound excludes the places before the first message and off the end, both with index
// -1. The upper bound excludes an index left behind when its queue was cleared. Code that indexes
// a queue with the position must pass this test first.
bool CMessageQueue::IsOnMessage() const
{
    return m_iIndex >= 0 && m_iIndex < GetMessageCount(m_eQueue);
}

std::deque<CMessage>& CMessageQueue::Queue(EQueue queue)
{
    // An enum variable can hold a number that none of its names stands for, for example after a
    // cast from an integer, so the value is checked against 0 to 2 before it is used as an array
    // index.
    if (queue < 0 || queue >= ciQueueCount)
        ZdxAssertFailed(10, __FILE__, __LINE__);
    return m_aQueues[queue];
}

// Shares the range check with the other overload. Casting the const away is allowed because that
// overload changes nothing itself, and the reference goes out as const again. A write added to the
// other overload would break this.
const std::deque<CMessage>& CMessageQueue::Queue(EQueue queue) const
{
    return const_cast<CMessageQueue*>(this)->Queue(queue);
}

// C++ has no built-in increment for enums, so this supplies one that stays within the three
// queues: 0 to 1, 1 to 2, 2 to 0. It changes its argument and returns it by reference, which lets
// GoToNextMessage step and test for the wrap in one expression.
CMessageQueue::EQueue& operator++(CMessageQueue::EQueue& queue)
{
    queue = queue + 1 < CMessageQueue::ciQueueCount ? static_cast<CMessageQueue::EQueue>(queue + 1)
                                                    : CMessageQueue::eQueueErrors;
    return queue;
}
