/*
 * Stores recorded points in fixed-size blocks inside memory handed to it, with each table using
 * its own run of blocks as a ring. After Start the tables are counted out and set up with their
 * signals, then points go in through GetNextPoint and StoreNextPoint, which together form one hold
 * of the lock. A full block is marked complete, and the next point opens the following one,
 * reusing the oldest when the ring is full. Readers ask for the range of block numbers and copy
 * blocks out under the same lock.
 */
#include "remote/scrdata.h"

#include <algorithm>
#include <cstring>
#include <new>

CScrRecBlock::CScrRecBlock() : m_pData(new char[cusBlockSize]()), m_fOwns(true), m_usRoom(cusBlockSize)
{
}

CScrRecBlock::CScrRecBlock(char* data, bool owns)
{
    SetData(data, owns);
}

CScrRecBlock::~CScrRecBlock()
{
    if (m_fOwns) delete[] m_pData;
}

void CScrRecBlock::SetData(char* data, bool owns)
{
    // A new view has no data and owns nothing, so the constructor can come here too. Setting the
    // same buffer again must not free it.
    if (m_fOwns && m_pData != data) delete[] m_pData;
    m_pData = data;
    m_fOwns = owns && data;
    m_usRoom = data ? cusBlockSize : 0;
}

SScrRecBlockHead CScrRecBlock::Head() const
{
    SScrRecBlockHead head{};
    if (m_pData) std::memcpy(&head, m_pData, sizeof head);
    return head;
}

void CScrRecBlock::SetHead(const SScrRecBlockHead& head)
{
    if (m_pData) std::memcpy(m_pData, &head, sizeof head);
}

unsigned short CScrRecBlock::GetMaxPoints() const
{
    if (!m_pData || m_usRoom < cusHeadSize) return 0;
    // A point is a time word and one 4-byte value per signal. With 252 signals that is 1012 bytes,
    // so (1024 - 12) / 1012 gives exactly 1 point.
    const unsigned width = (Head().m_usSignals + 1u) * 4u;
    return static_cast<unsigned short>((m_usRoom - cusHeadSize) / width);
}

char* CScrRecBlock::GetPoint(unsigned short i) const
{
    if (!m_pData) return nullptr;
    // The index is not checked against GetMaxPoints. With 2 signals point 5 starts at 12 + 5 x 12
    // = 72; point 0 starts at 12 whatever the signal count.
    return m_pData + cusHeadSize + static_cast<std::size_t>(i) * (Head().m_usSignals + 1u) * 4u;
}

void CScrRecBlock::SetNumPoints(unsigned short n)
{
    if (!m_pData) return;
    SScrRecBlockHead head = Head();
    head.m_usPoints = n;
    // The maximum comes from the signal count already in the block, so the head must be written
    // first. With 2 signals the 84th point completes the block.
    if (n >= GetMaxPoints()) head.m_usComplete = 1;
    SetHead(head);
}

void CScrRecBlock::SetComplete()
{
    if (!m_pData) return;
    SScrRecBlockHead head = Head();
    head.m_usComplete = 1;
    SetHead(head);
}

bool CScrRecBlock::WriteHead(unsigned short block, unsigned short table, unsigned short signals)
{
    if (!m_pData) return false;
    SScrRecBlockHead head{};
    head.m_usTable = table;
    head.m_usSignals = signals;
    head.m_usBlock = block;
    SetHead(head);
    return true;
}

void CScrRecBlock::SetData(unsigned short block, unsigned short table, unsigned short signals)
{
    if (!m_pData) SetData(new char[cusBlockSize](), true);
    WriteHead(block, table, signals);
}

unsigned short CScrRecBlock::CopyBlock(char** out) const
{
    *out = nullptr;
    if (!m_pData) return 0;
    const SScrRecBlockHead head = Head();
    // Cut to the room, so that counts too large in the head cannot make the copy read past the
    // block. 2 signals and 10 points give 12 + 10 x 12 = 132 bytes.
    const unsigned short size = std::min(CalcSize(head.m_usSignals, head.m_usPoints), m_usRoom);
    *out = new char[size];
    std::memcpy(*out, m_pData, size);
    return size;
}

CScrRecBlockSet::CScrRecBlockSet(unsigned short n, CSemaphore& lock, char* memory)
    : m_pViews(reinterpret_cast<CScrRecBlock*>(memory)), m_fOwnsViews(false), m_usBlocks(n), m_pLock(&lock)
{
    char* blocks = memory + (n + 1u) * sizeof(CScrRecBlock);
    for (unsigned i = 0; i <= n; ++i)
        new (m_pViews + i) CScrRecBlock(blocks + static_cast<std::size_t>(i) * CScrRecBlock::cusBlockSize, false);
    // Every block starts with an empty head, so that a block never written copies as one.
    for (unsigned i = 0; i <= n; ++i) m_pViews[i].WriteHead(0, 0, 0);
    m_cRecordingTimer.Reset();
    // The table count starts at 0xFFFF, so this call is not taken for an equal count and does fill
    // in the table entries.
    Reset();
}

CScrRecBlockSet::~CScrRecBlockSet()
{
    for (unsigned i = 0; i <= m_usBlocks; ++i) m_pViews[i].~CScrRecBlock();
}

void CScrRecBlockSet::SetNumTables(unsigned short k)
{
    k = std::min(k, cusMaxTables);
    if (k == m_usTables) return;
    m_pLock->Obtain();
    // 100 blocks over 3 tables give 33 each and leave block 99 without a table. More tables than
    // blocks give 0, and then every table points at the spare.
    const unsigned short per = k == 0 ? 0 : static_cast<unsigned short>(m_usBlocks / k);
    for (unsigned t = 0; t < cusMaxTables; ++t) {
        STable& entry = m_asTables[t];
        NScrShared::Store(entry.m_usOldest, std::uint16_t{0});
        NScrShared::Store(entry.m_usNewest, std::uint16_t{0});
        entry.m_usSignals = 0;
        if (t < k && per != 0) {
            entry.m_usBlocks = per;
            entry.m_pFirst = m_pViews + t * per;
        } else {
            entry.m_usBlocks = 0;
            entry.m_pFirst = GetSpare();
        }
    }
    NScrShared::Store(m_usTables, k);
    SetChanged();
    m_pLock->Release();
}

void CScrRecBlockSet::Start()
{
    SetNumTables(0);
    m_pLock->Obtain();
    m_cRecordingTimer.Reset();
    m_fRecording = true;
    m_pLock->Release();
}

void CScrRecBlockSet::Done()
{
    m_pLock->Obtain();
    m_fRecording = false;
    for (unsigned t = 0; t < m_usTables; ++t) {
        const STable& entry = m_asTables[t];
        // A table not set up still has the previous layout's head there.
        if (entry.m_usBlocks != 0 && entry.m_usSignals != 0) Newest(entry)->SetComplete();
    }
    SetChanged();
    m_pLock->Release();
}

void CScrRecBlockSet::SetupTable(unsigned short table, unsigned short signals)
{
    // One point must fit in a block, or the block would never fill.
    if (signals > CScrRecBlock::cusMaxSignals) return;
    m_pLock->Obtain();
    if (table < m_usTables && m_asTables[table].m_usBlocks != 0) {
        STable& entry = m_asTables[table];
        // A table not set up carries the head of an earlier layout: it is not in use.
        const bool inUse = entry.m_usSignals != 0 &&
                           (entry.m_usNewest != 0 || entry.m_pFirst->Head().m_usPoints != 0);
        if (!inUse && entry.m_pFirst->WriteHead(0, table, signals)) {
            entry.m_usSignals = signals;
            SetChanged();
        }
    }
    m_pLock->Release();
}

CScrRecBlock* CScrRecBlockSet::Newest(const STable& entry) const
{
    return entry.m_pFirst + entry.m_usNewest % entry.m_usBlocks;
}

bool CScrRecBlockSet::Takes(unsigned short table) const
{
    if (!m_fRecording || table >= m_usTables) return false;
    const STable& entry = m_asTables[table];
    return entry.m_usBlocks != 0 && entry.m_usSignals != 0 && Newest(entry)->Data() != nullptr;
}

// Every path returns with the lock held, even the one to the spare, so each call must be followed
// by StoreNextPoint with the same table.
char* CScrRecBlockSet::GetNextPoint(unsigned short table, unsigned short* slots)
{
    m_pLock->Obtain();
    if (slots) *slots = 0;
    m_fPointInTable = Takes(table);
    if (!m_fPointInTable) return GetSpare()->GetPoint(0);
    STable& entry = m_asTables[table];
    CScrRecBlock* newest = Newest(entry);
    // A full block stays the newest until another point is asked for; only then is the next one
    // opened.
    if (newest->Head().m_usComplete != 0) {
        const std::uint16_t next = static_cast<std::uint16_t>(entry.m_usNewest + 1);
        newest = entry.m_pFirst + next % entry.m_usBlocks;
        newest->WriteHead(next, table, entry.m_usSignals);
        // With 33 blocks, opening number 33 reuses slot 0, so block 0 is gone and the oldest
        // number moves from 0 to 1.
        if (static_cast<std::uint16_t>(next - entry.m_usOldest) >= entry.m_usBlocks)
            NScrShared::Store(entry.m_usOldest, static_cast<std::uint16_t>(entry.m_usOldest + 1));
        NScrShared::Store(entry.m_usNewest, next);
        SetChanged();
    }
    if (slots) *slots = entry.m_usSignals;
    return newest->GetPoint(newest->Head().m_usPoints);
}

void CScrRecBlockSet::StoreNextPoint(unsigned short table)
{
    if (m_fPointInTable && Takes(table)) {
        CScrRecBlock* newest = Newest(m_asTables[table]);
        const unsigned short points = newest->Head().m_usPoints;
        const std::uint32_t time = m_cRecordingTimer.Elapsed();
        std::memcpy(newest->GetPoint(points), &time, sizeof time);
        newest->SetNumPoints(static_cast<unsigned short>(points + 1));
        SetChanged();
    }
    m_fPointInTable = false;
    m_pLock->Release();
}

unsigned short CScrRecBlockSet::AddPoint(unsigned short table, const float* values, unsigned short count)
{
    unsigned short slots = 0;
    char* point = GetNextPoint(table, &slots);
    // For a refused table slots is 0, so no values go into the spare block. Null values write
    // nothing, but the point is still stored with its time.
    const unsigned short written = values ? std::min(count, slots) : 0;
    if (written != 0) std::memcpy(point + 4, values, written * sizeof(float));
    StoreNextPoint(table);
    return written;
}

unsigned short CScrRecBlockSet::GetMinBlockNum(unsigned short table) const
{
    return table < GetNumTables() ? NScrShared::Load(m_asTables[table].m_usOldest) : 0;
}

unsigned short CScrRecBlockSet::GetMaxBlockNum(unsigned short table) const
{
    return table < GetNumTables() ? NScrShared::Load(m_asTables[table].m_usNewest) : 0;
}

unsigned short CScrRecBlockSet::GetSignals(unsigned short table) const
{
    return table < GetNumTables() ? m_asTables[table].m_usSignals : 0;
}

unsigned short CScrRecBlockSet::GetNumPoints(unsigned short table) const
{
    if (table >= GetNumTables()) return 0;
    const STable& entry = m_asTables[table];
    // Both checks are needed: 0 blocks would divide by zero in Newest, and without signals the
    // head may be left from an earlier layout.
    if (entry.m_usBlocks == 0 || entry.m_usSignals == 0) return 0;
    return Newest(entry)->Head().m_usPoints;
}

CScrRecBlock* CScrRecBlockSet::GetBlock(unsigned short table, unsigned short block) const
{
    if (table >= m_usTables || m_asTables[table].m_usBlocks == 0) return GetSpare();
    const STable& entry = m_asTables[table];
    // The number is not checked against the oldest and newest. With 33 blocks, asking for 0 once
    // 33 is written gives block 33; the number in the head tells which one it is.
    return entry.m_pFirst + block % entry.m_usBlocks;
}

unsigned short CScrRecBlockSet::CopyBlock(unsigned short table, unsigned short block, char** out) const
{
    m_pLock->Obtain();
    const unsigned short size = GetBlock(table, block)->CopyBlock(out);
    m_pLock->Release();
    return size;
}

CScrRecData::CScrRecData(CScrProcess* process, CSemaphore& lock, unsigned short blocks, char* memory)
    : CScrRecBlockSet(blocks, lock, memory), m_pProcess(process)
{
    if (m_pProcess) m_pProcess->Add(this);
}

CScrRecData::~CScrRecData()
{
    // The base destructor, which destroys the views, runs after this body, so the object is taken
    // off the process first.
    if (m_pProcess) m_pProcess->Remove(this);
}
