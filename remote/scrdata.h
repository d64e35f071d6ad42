#pragma once
// Recorded data of a script: up to 128 tables of points over a pool of 1024-byte blocks in the
// unit's shared block. The unit's process writes points; the PC's script channel in the
// user-interface process copies blocks; both under the script system's semaphore.
//
// Block, little-endian: the head below, then the points, each a u32 time in ms since the
// recording started and one f32 per signal. Heads are read and written with memcpy.
//
// Bad requests get safe forms:
// - a point for a table at or above the count, without blocks or not set up (0 signals), or
//   while not recording goes to the spare block and takes no values;
// - a point is cut to its table's signals;
// - more signals than a block holds one point of (above 252) are refused;
// - the views of a set are over the pool and never fall back to the heap (the other process
//   reads them); a view without data takes no head or point and copies nothing.

#include "foundation/semaphore.h"
#include "foundation/tmtimer.h"
#include "remote/scrprcs.h"

#include <cstddef>
#include <cstdint>

struct SScrRecBlockHead {
    std::uint16_t m_usTable;
    std::uint16_t m_usSignals;
    std::uint16_t m_usComplete;
    std::uint16_t m_usBlock;
    std::uint16_t m_usPoints;
    std::uint16_t m_usReserved;
};
static_assert(sizeof(SScrRecBlockHead) == 12);
static_assert(offsetof(SScrRecBlockHead, m_usSignals) == 2);
static_assert(offsetof(SScrRecBlockHead, m_usComplete) == 4);
static_assert(offsetof(SScrRecBlockHead, m_usBlock) == 6);
static_assert(offsetof(SScrRecBlockHead, m_usPoints) == 8);
static_assert(offsetof(SScrRecBlockHead, m_usReserved) == 10);

// A view of one block.
class CScrRecBlock {
public:
    static constexpr unsigned short cusBlockSize = 1024;
    static constexpr unsigned short cusHeadSize = sizeof(SScrRecBlockHead);
    // The most signals a block holds one point of.
    static constexpr unsigned short cusMaxSignals = (cusBlockSize - cusHeadSize) / 4 - 1;

    // An owned 1024-byte buffer.
    CScrRecBlock();
    CScrRecBlock(char* data, bool owns);
    ~CScrRecBlock();
    CScrRecBlock(const CScrRecBlock&) = delete;
    CScrRecBlock& operator=(const CScrRecBlock&) = delete;

    static constexpr unsigned short CalcSize(unsigned short signals, unsigned short points)
    {
        const unsigned long size = cusHeadSize + static_cast<unsigned long>(points) * (signals + 1u) * 4u;
        return static_cast<unsigned short>(size > 0xFFFCu ? 0xFFFCu : size);
    }
    unsigned short GetMaxPoints() const;
    // The place of point i.
    char* GetPoint(unsigned short i) const;
    // Sets the count; complete once it reaches the maximum.
    void SetNumPoints(unsigned short n);
    // Writes the head with no points, not complete; a view without data first gets an owned
    // buffer (views outside a set only).
    void SetData(unsigned short block, unsigned short table, unsigned short signals);
    // The same without the fallback: false (and nothing written) for a view without data.
    bool WriteHead(unsigned short block, unsigned short table, unsigned short signals);
    // Replaces the data (freeing owned old data); the room becomes a block's size.
    void SetData(char* data, bool owns);
    // Copies head and points into a new buffer for the caller (delete[]); 0 and no buffer
    // without data.
    unsigned short CopyBlock(char** out) const;

    SScrRecBlockHead Head() const;
    void SetHead(const SScrRecBlockHead& head);
    void SetComplete();
    char* Data() const { return m_pData; }
    unsigned short Room() const { return m_usRoom; }

private:
    char* m_pData = nullptr;
    bool m_fOwns = false;
    unsigned short m_usRoom = 0;
};
// The size the script system's pool assumes.
static_assert(sizeof(CScrRecBlock) == 2 * sizeof(void*));
// Two signals give 84 points in a block.
static_assert((CScrRecBlock::cusBlockSize - CScrRecBlock::cusHeadSize) / ((2 + 1) * 4) == 84);

class CScrRecBlockSet {
public:
    static constexpr unsigned short cusMaxTables = 128;

    // Bytes of memory for n blocks and the spare: the views, then the blocks.
    static constexpr std::size_t MemoryBytes(unsigned short n)
    {
        return (n + 1u) * (sizeof(CScrRecBlock) + CScrRecBlock::cusBlockSize);
    }

    // Places n + 1 views at the memory's start (aligned for a pointer) and the blocks after
    // them, each with an empty head; no tables.
    CScrRecBlockSet(unsigned short n, CSemaphore& lock, char* memory);
    // Destroys the views in place.
    virtual ~CScrRecBlockSet();
    CScrRecBlockSet(const CScrRecBlockSet&) = delete;
    CScrRecBlockSet& operator=(const CScrRecBlockSet&) = delete;

    // k cut to 128; equal k changes nothing. Table t gets blocks t x (n / k) to
    // (t + 1) x (n / k) - 1, no signals.
    void SetNumTables(unsigned short k);
    void Reset() { SetNumTables(0); }
    // No tables, the recording's clock from now, recording on.
    void Start();
    // Recording off, every table's newest block complete.
    void Done();
    // A declared table not in use (not set up, or with no point yet) gets its signal count and
    // a fresh first block; counts above 252 are refused.
    void SetupTable(unsigned short table, unsigned short signals);

    // Takes the lock (held until StoreNextPoint) and gives the next point's place; slots tells
    // how many values the caller may write after its time word (0 in the spare block).
    char* GetNextPoint(unsigned short table, unsigned short* slots);
    // Stamps and counts the point taken, then releases the lock.
    void StoreNextPoint(unsigned short table);
    // Next point, the first min(count, signals) values, store: one hold of the lock. Returns
    // the values written.
    unsigned short AddPoint(unsigned short table, const float* values, unsigned short count);

    unsigned short GetMinBlockNum(unsigned short table) const;
    unsigned short GetMaxBlockNum(unsigned short table) const;
    unsigned short GetNumPoints(unsigned short table) const;
    unsigned short GetNumTables() const { return NScrShared::Load(m_usTables); }
    unsigned short GetSignals(unsigned short table) const;
    // The view in slot block mod the table's blocks; the spare for a table without blocks.
    CScrRecBlock* GetBlock(unsigned short table, unsigned short block) const;
    // Under the lock: that block into a new buffer for the caller; its size, or 0 and none.
    unsigned short CopyBlock(unsigned short table, unsigned short block, char** out) const;

    bool IsRecording() const { return m_fRecording; }
    bool IsChanged() const { return NScrShared::Load(m_fChanged); }
    void ClearChanged() { NScrShared::Store(m_fChanged, false); }
    unsigned short GetNumBlocks() const { return m_usBlocks; }
    CScrRecBlock* GetSpare() const { return m_pViews + m_usBlocks; }

private:
    struct STable {
        std::uint16_t m_usOldest;
        std::uint16_t m_usNewest;
        std::uint16_t m_usBlocks;
        std::uint16_t m_usSignals;
        CScrRecBlock* m_pFirst;
    };
    // A table that takes points; caller holds the lock.
    bool Takes(unsigned short table) const;
    CScrRecBlock* Newest(const STable& entry) const;
    void SetChanged() { NScrShared::Store(m_fChanged, true); }

    CScrRecBlock* m_pViews;
    bool m_fOwnsViews;
    unsigned short m_usBlocks;
    unsigned short m_usTables = 0xFFFF;
    STable m_asTables[cusMaxTables] = {};
    bool m_fRecording = false;
    CTimeTimer m_cRecordingTimer;
    CSemaphore* m_pLock;
    bool m_fChanged = true;
    // The point handed out by GetNextPoint is one of a table (not the spare).
    bool m_fPointInTable = false;
};

// The block set of a script: started and ended with it.
class CScrRecData : public CScrRecBlockSet, public CScrProcessMon {
public:
    CScrRecData(CScrProcess* process, CSemaphore& lock, unsigned short blocks, char* memory);
    ~CScrRecData() override;

    void OnReset(CScrProcess*) override { Reset(); }
    void OnStart(CScrProcess*) override { Start(); }
    void OnDone(CScrProcess*) override { Done(); }

private:
    CScrProcess* m_pProcess;
};
