/*
 * Checks two-line display messages and the queues that hold them. Messages are built from literal
 * text or from ids looked up in the current language, which the fixture binds to a word of its
 * own; an error puts a category in front of its message and may carry a detail and a beep. A
 * CMessageQueue object holds three lists that are walked as one sequence with a single position.
 * GoToFirstMessage places that position before the first message, so GoToNextMessage must follow
 * before there is a current one, and the step after the last message is off the end.
 */
#include "foundation/message.h"
#include "foundation/message_queue.h"

#include <gtest/gtest.h>

#include <string>

using namespace NNamedValues;

namespace {

// Lookups with the current language read this word.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { BindCurrentLanguage(&m_eLanguage); }
    // The word lives in the fixture object, which is destroyed after each test, so the binding has
    // to go first or later lookups would read a dead address.
    void TearDown() override { BindCurrentLanguage(nullptr); }

    // Tests assign to this to switch language; the binding stays and the next lookup sees the new
    // value.
    EValue m_eLanguage = eLanguageEnglish;
};

CMessage Text(const std::string& line1)
{
    return CMessage(line1, "");
}

}  // namespace

TEST(Message, SplitKeepsTheFirstTwoLines)
{
    const struct {
        const char* szText;
        const char* szLine1;
        const char* szLine2;
    } cases[] = {
        {"", "", ""},
        {"one line", "one line", ""},
        {"first\nsecond", "first", "second"},
        {"first\n", "first", ""},
        {"\nsecond", "", "second"},
        {"first\nsecond\nthird", "first", "second"},
        {"first\nsecond\nthird\nfourth", "first", "second\nthird"},
        {"first\n\n", "first", ""},
    };
    for (const auto& c : cases) {
        CMessage message;
        message.SplitMessage(c.szText);
        EXPECT_EQ(c.szLine1, message.GetLine1()) << c.szText;
        EXPECT_EQ(c.szLine2, message.GetLine2()) << c.szText;
    }
    // A message built again from other text loses its old second line.
    CMessage message("a", "b");
    message.SplitMessage("c");
    EXPECT_EQ("", message.GetLine2());
}

TEST_F(MessageTest, NamedMessagesAreInTheCurrentLanguage)
{
    const CMessage english(eResetToFactoryDefaults);
    EXPECT_EQ("Reset to factory", english.GetLine1());
    EXPECT_EQ("defaults", english.GetLine2());
    EXPECT_FALSE(english.Beep());

    m_eLanguage = eLanguageFrench;
    const CMessage french(eResetToFactoryDefaults);
    EXPECT_EQ("Reset param\xE8" "tres", french.GetLine1());
    EXPECT_EQ("", french.GetLine2());

    m_eLanguage = eLanguageGerman;
    // With two ids each one fills a line of its own, and no splitting is needed.
    const CMessage pair(ePrinterPort, eNotResponding);
    EXPECT_EQ("Druckerport", pair.GetLine1());
    EXPECT_EQ("antwortet nicht", pair.GetLine2());
}

TEST_F(MessageTest, ErrorJoinsCategoryAndMessage)
{
    // Category and message are joined first and split afterwards: "TRN_ERR:" and "
    // Timeout,\nfailed to respond" give the two lines expected here.
    const CError timeout(eErrTransmit, eTimeoutFailedToRespond, "", true);
    EXPECT_EQ("TRN_ERR: Timeout,", timeout.GetLine1());
    EXPECT_EQ("failed to respond", timeout.GetLine2());
    EXPECT_TRUE(timeout.Beep());
    // Code that handles errors as plain messages must still get the beep.
    const CMessage& asMessage = timeout;
    EXPECT_TRUE(asMessage.Beep());

    const CError powerFail(eErrSystem, ePowerFail, "", false);
    EXPECT_EQ("SYS_ERR: Power Fail", powerFail.GetLine1());
    EXPECT_EQ("", powerFail.GetLine2());
    EXPECT_FALSE(powerFail.Beep());

    // A one-line message shows the detail on line 2; a two-line one pushes it off.
    const CError withDetail(eErrPrint, ePrinterPort, "lp0", false);
    // Joining adds no separator. The blank in "TRN_ERR: Timeout," belongs to the message text, and
    // the printer port text has none.
    EXPECT_EQ("PRT_ERR:Printer port", withDetail.GetLine1());
    EXPECT_EQ("lp0", withDetail.GetLine2());
    const CError hiddenDetail(eErrPrint, eQueueFullPrintCancelled, "lp0", false);
    EXPECT_EQ("PRT_ERR: Queue full", hiddenDetail.GetLine1());
    EXPECT_EQ("Print cancelled", hiddenDetail.GetLine2());

    m_eLanguage = eLanguageItalian;
    const CError italian(eErrSystem, eNoDataToCompute, "", false);
    EXPECT_EQ("ERR_EST:", italian.GetLine1());
    EXPECT_EQ("Niente da calcolare", italian.GetLine2());
}

TEST_F(MessageTest, QueuedErrorKeepsItsLinesButNotItsBeep)
{
    CMessageQueue queue;
    queue.AddMessage(CMessageQueue::eQueueOutputErrors,
                     CError(eErrTransmit, eTimeoutFailedToRespond, "", true));
    queue.GoToFirstMessage();
    // The first call leaves the position before the message, so this step is needed to stand on
    // it.
    queue.GoToNextMessage();
    const CMessage* pMessage = queue.GetCurrentMessage();
    ASSERT_NE(nullptr, pMessage);
    EXPECT_EQ("TRN_ERR: Timeout,", pMessage->GetLine1());
    EXPECT_EQ("failed to respond", pMessage->GetLine2());
    // The error was built with a beep, but the message held by the queue gives none. Code that
    // wants the sound has to ask the error itself.
    EXPECT_FALSE(pMessage->Beep());
}

TEST(MessageQueue, EmptyQueuesStayOffTheEnd)
{
    CMessageQueue queue;
    EXPECT_TRUE(queue.OffEnd());
    // With nothing to land on, stepping stays off the end, and clearing there does nothing.
    queue.GoToNextMessage();
    EXPECT_TRUE(queue.OffEnd());
    EXPECT_EQ(nullptr, queue.GetCurrentMessage());
    queue.ClearCurrentMessage();
    EXPECT_TRUE(queue.OffEnd());
}

TEST(MessageQueue, WalkRunsThroughTheQueuesInOrderAndStartsOver)
{
    // Messages are added out of queue order on purpose: the walk goes by queue, errors before
    // output errors before data, and by order of arrival within one queue.
    CMessageQueue queue;
    queue.AddMessage(CMessageQueue::eQueueData, Text("d1"));
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e1"));
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e2"));
    queue.AddMessage(CMessageQueue::eQueueData, Text("d2"));
    EXPECT_EQ(2, queue.GetMessageCount(CMessageQueue::eQueueErrors));
    EXPECT_EQ(0, queue.GetMessageCount(CMessageQueue::eQueueOutputErrors));
    EXPECT_EQ(2, queue.GetMessageCount(CMessageQueue::eQueueData));

    queue.GoToFirstMessage();
    std::string walk;
    // One round is four messages plus one step off the end, so ten steps make two full rounds.
    for (int i = 0; i < 10; ++i) {
        queue.GoToNextMessage();
        // GetCurrentMessage gives null off the end, so OffEnd is asked first.
        walk += queue.OffEnd() ? std::string("-") : queue.GetCurrentMessage()->GetLine1();
        walk += ' ';
    }
    EXPECT_EQ("e1 e2 d1 d2 - e1 e2 d1 d2 - ", walk);

    // One message in the middle queue: on it, off the end, on it again.
    CMessageQueue single;
    // The queues before and after this one are empty and must be passed over without a stop of
    // their own.
    single.AddMessage(CMessageQueue::eQueueOutputErrors, Text("o1"));
    single.GoToFirstMessage();
    single.GoToNextMessage();
    ASSERT_FALSE(single.OffEnd());
    EXPECT_EQ("o1", single.GetCurrentMessage()->GetLine1());
    single.GoToNextMessage();
    EXPECT_TRUE(single.OffEnd());
    single.GoToNextMessage();
    ASSERT_FALSE(single.OffEnd());
    EXPECT_EQ("o1", single.GetCurrentMessage()->GetLine1());
}

TEST(MessageQueue, ClearingTheCurrentMessageLandsOnTheOneAfter)
{
    CMessageQueue queue;
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e1"));
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e2"));
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e3"));
    queue.AddMessage(CMessageQueue::eQueueOutputErrors, Text("o1"));
    queue.GoToFirstMessage();
    queue.GoToNextMessage();
    queue.GoToNextMessage();  // e2
    // Removing e2 moves e3 into its place, so the position already stands on the next message. A
    // loop that clears messages must not step as well, or it would skip one.
    queue.ClearCurrentMessage();
    ASSERT_FALSE(queue.OffEnd());
    EXPECT_EQ("e3", queue.GetCurrentMessage()->GetLine1());
    queue.ClearCurrentMessage();  // the last of queue 0 moves on to queue 1
    ASSERT_FALSE(queue.OffEnd());
    EXPECT_EQ("o1", queue.GetCurrentMessage()->GetLine1());
    queue.ClearCurrentMessage();  // nothing follows
    EXPECT_TRUE(queue.OffEnd());
    // e1 lies before the place where clearing began and is left alone.
    EXPECT_EQ(1, queue.GetMessageCount(CMessageQueue::eQueueErrors));
    EXPECT_EQ(0, queue.GetMessageCount(CMessageQueue::eQueueOutputErrors));
    // From off the end the walk starts over at the first message still queued.
    queue.GoToNextMessage();
    EXPECT_EQ("e1", queue.GetCurrentMessage()->GetLine1());
}

TEST(MessageQueue, PositionLeftOutsideAClearedQueueIsOffTheEnd)
{
    CMessageQueue queue;
    queue.AddMessage(CMessageQueue::eQueueData, Text("d1"));
    queue.AddMessage(CMessageQueue::eQueueData, Text("d2"));
    queue.AddMessage(CMessageQueue::eQueueData, Text("d3"));
    queue.GoToFirstMessage();
    for (int i = 0; i < 3; ++i)
        queue.GoToNextMessage();  // on d3
    ASSERT_EQ("d3", queue.GetCurrentMessage()->GetLine1());

    // Clearing a single queue leaves the position where it was, on the third place of the data
    // queue. With n1 added that queue has one message, so the position has to be checked against
    // the current size before it is used.
    queue.Clear(CMessageQueue::eQueueData);
    queue.AddMessage(CMessageQueue::eQueueData, Text("n1"));
    EXPECT_TRUE(queue.OffEnd());
    EXPECT_EQ(nullptr, queue.GetCurrentMessage());
    queue.ClearCurrentMessage();  // must not erase past the end of the shorter queue
    EXPECT_EQ(1, queue.GetMessageCount(CMessageQueue::eQueueData));

    // The walk goes on from there and finds the new message again.
    queue.GoToNextMessage();
    // The first step goes off the end, and the second starts over and reaches n1.
    queue.GoToNextMessage();
    ASSERT_FALSE(queue.OffEnd());
    EXPECT_EQ("n1", queue.GetCurrentMessage()->GetLine1());
}

TEST(MessageQueue, ClearAllEmptiesEveryQueueAndRewinds)
{
    CMessageQueue queue;
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e1"));
    queue.AddMessage(CMessageQueue::eQueueOutputErrors, Text("o1"));
    queue.GoToFirstMessage();
    queue.GoToNextMessage();
    queue.GoToNextMessage();
    // Without an argument the position is rewound along with the queues. That is why one step
    // reaches e2 below, with no GoToFirstMessage in between.
    queue.Clear();
    EXPECT_TRUE(queue.OffEnd());
    for (int q = 0; q < CMessageQueue::ciQueueCount; ++q)
        EXPECT_EQ(0, queue.GetMessageCount(static_cast<CMessageQueue::EQueue>(q)));
    queue.AddMessage(CMessageQueue::eQueueErrors, Text("e2"));
    queue.GoToNextMessage();
    EXPECT_EQ("e2", queue.GetCurrentMessage()->GetLine1());
}

TEST(MessageQueue, QueueIndexWraps)
{
    // Incrementing past the last queue returns to the first, so the index stays valid for queue
    // calls.
    CMessageQueue::EQueue queue = CMessageQueue::eQueueData;
    EXPECT_EQ(CMessageQueue::eQueueErrors, ++queue);
    EXPECT_EQ(CMessageQueue::eQueueOutputErrors, ++queue);
    EXPECT_EQ(CMessageQueue::eQueueData, ++queue);
    // Every call gives the same shared object. The tests above use local queues, so their messages
    // do not end up in it.
    EXPECT_EQ(&CMessageQueue::Instance(), &CMessageQueue::Instance());
}
