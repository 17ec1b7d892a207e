// Memory archive: modes, limits, sticky errors, last error and byte order.
#include "sarchive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the archive from outside, through its public calls and the memory beneath it. A table
// drives raw reads and writes across modes and fill levels; separate tests then cover the sticky
// error, the byte layout and buffer ownership. Most tests attach a local array, so the bytes can
// be inspected directly. This sentinel is planted in the last error and in output variables
// beforehand, which lets a test tell a value left untouched from one set to 0.
constexpr DWORD kSentinel = 0xDEADBEEF;

// One Read or Write on an archive that has `used` bytes behind its cursor.
struct TransferCase {
    const char* name;
    DWORD mode;
    // Zero makes Attach leave the archive closed, so the row's mode has no effect.
    DWORD capacity;  // 0: a closed archive
    // Moved by an ordinary transfer before the one under test, and therefore included in
    // lengthAfter.
    DWORD used;
    bool write;
    DWORD count;
    DWORD result;
    // Bytes the call reports as moved, which can be above 0 even when result is an error.
    DWORD done;
    DWORD lengthAfter;
    DWORD lastError;  // kSentinel: left untouched
};

// The rows cover an exact fit, a partial fit, no room, a zero count, the wrong mode and a closed
// archive. In "write 10 with 4 left", 6 bytes are used out of 10, so 4 move and the length ends at
// 10.
constexpr TransferCase kTransferCases[] = {
    {"write all that fits", ARC_MODE_STORE, 8, 0, true, 8, 0, 8, 8, kSentinel},
    {"write 10 with 4 left", ARC_MODE_STORE, 10, 6, true, 10, ARC_ERR_END_OF_BUFFER, 4, 10, ARC_ERR_END_OF_BUFFER},
    {"write on a full buffer", ARC_MODE_STORE, 4, 4, true, 1, ARC_ERR_END_OF_BUFFER, 0, 4, ARC_ERR_END_OF_BUFFER},
    {"write of 0 on a full buffer", ARC_MODE_STORE, 4, 4, true, 0, 0, 0, 4, kSentinel},
    {"write in load mode", ARC_MODE_LOAD, 8, 0, true, 2, ARC_ERR_READ_ONLY, 0, 0, ARC_ERR_READ_ONLY},
    {"write when closed", ARC_MODE_STORE, 0, 0, true, 2, ARC_ERR_NO_BUFFER, 0, 0, ARC_ERR_NO_BUFFER},
    {"read part", ARC_MODE_LOAD, 8, 2, false, 3, 0, 3, 5, kSentinel},
    {"read 5 with 2 left", ARC_MODE_LOAD, 8, 6, false, 5, ARC_ERR_END_OF_BUFFER, 2, 8, ARC_ERR_END_OF_BUFFER},
    {"read in store mode", ARC_MODE_STORE, 8, 0, false, 8, 0, 8, 8, kSentinel},
    {"read when closed", ARC_MODE_LOAD, 0, 0, false, 1, ARC_ERR_NO_BUFFER, 0, 0, ARC_ERR_NO_BUFFER},
};

TEST(CommonSArchiveTransfer, MovesWhatFitsAndReportsTheRest) {
    for (const TransferCase& c : kTransferCases) {
        SCOPED_TRACE(c.name);
        // The extra byte also keeps the vector non-empty at capacity 0, so those rows close the
        // archive through the capacity and not through a null pointer.
        std::vector<BYTE> memory(c.capacity + 1, 0x5A);  // one guard byte
        SArchive ar(memory.data(), c.mode, c.capacity);
        // 32 bytes exceed the largest used or count value in the table, so neither transfer can
        // overrun this side.
        std::vector<BYTE> mine(32, 0xC3);
        if (c.used != 0) {
            // The cursor has no seek, so it is advanced in the direction the mode allows; a write
            // in load mode would be refused and leave it at 0.
            if (c.mode & ARC_MODE_STORE) {
                ASSERT_EQ(ar.Write(mine.data(), c.used), 0u);
            } else {
                ASSERT_EQ(ar.Read(mine.data(), c.used), 0u);
            }
        }
        // Planted after the setup transfer, so that only the call under test can change it.
        SetLastError(kSentinel);
        // Starts as a non-zero value to prove that the count is written on failures too, where 0
        // is expected.
        DWORD done = kSentinel;
        DWORD result = c.write ? ar.Write(mine.data(), c.count, &done) : ar.Read(mine.data(), c.count, &done);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(ar.GetLength(), c.lengthAfter);
        EXPECT_EQ(GetLastError(), c.lastError);
        EXPECT_EQ(ar.GetError(), 0u) << "Read and Write never set the sticky error";
        EXPECT_EQ(memory[c.capacity], 0x5A) << "guard byte";
    }
}

TEST(CommonSArchiveTransfer, PartialWriteCopiesTheBytesThatFit) {
    BYTE memory[4] = {};
    SArchive ar(memory, ARC_MODE_STORE, sizeof memory);
    const BYTE source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(ar.Write(source, 2), 0u);
    // Two bytes are left of the four, so only 3 and 4 are copied out of the eight offered, and the
    // memory ends as 1, 2, 3, 4.
    EXPECT_EQ(ar.Write(source + 2, 8), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(memcmp(memory, source, 4), 0);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(CommonSArchiveTransfer, LoadModeLeavesTheBufferUntouched) {
    BYTE memory[4] = {9, 9, 9, 9};
    SArchive ar(memory, ARC_MODE_LOAD, sizeof memory);
    BYTE b = 1;
    // The operator hands its byte to Write, which refuses before any copy because bit 0 of the
    // mode is clear.
    EXPECT_EQ(ar << b, static_cast<DWORD>(ARC_ERR_READ_ONLY));
    EXPECT_EQ(memory[0], 9);
}

// ---- Sticky error of the typed operations ------------------------------------

TEST(CommonSArchiveSticky, FirstTypedFailureStopsEveryLaterOperationUntilClose) {
    // Six bytes hold one DWORD and half of the next, so the second insertion fails partway.
    BYTE memory[6] = {};
    SArchive ar(memory, ARC_MODE_STORE, sizeof memory);
    ASSERT_EQ(ar << static_cast<DWORD>(0x11223344), 0u);
    EXPECT_EQ(ar << static_cast<DWORD>(0xAABBCCDD), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(ar.GetError(), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    // The low bytes go first, so DD and CC land and BB and AA are lost.
    EXPECT_EQ(memory[4], 0xDD) << "the two bytes that fitted were written";
    EXPECT_EQ(memory[5], 0xCC);

    // Everything after it returns the sticky code and moves nothing.
    BYTE b = 0x7E;
    // Transfer zeroes the count before it looks at the sticky error, so a blocked call still
    // overwrites this value.
    DWORD done = kSentinel;
    EXPECT_EQ(ar << b, static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(ar >> b, static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(b, 0x7E);
    EXPECT_EQ(ar.Write(&b, 1, &done), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(ar.Read(&b, 1, &done), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(done, 0u);
    // The cursor stays where the partial write left it, at 4 + 2.
    EXPECT_EQ(ar.GetLength(), 6u);

    EXPECT_EQ(ar.Close(), 0u);
    EXPECT_EQ(ar.GetError(), 0u);
    EXPECT_EQ(ar.Attach(memory, ARC_MODE_STORE, sizeof memory), 0u);
    // Attach puts the cursor back at the start, so there is room again for this byte.
    EXPECT_EQ(ar << b, 0u) << "a reused archive starts clean";
}

TEST(CommonSArchiveSticky, ShortExtractionLeavesTheVariableAlone) {
    const BYTE memory[3] = {1, 2, 3};
    SArchive ar(const_cast<BYTE*>(memory), ARC_MODE_LOAD, sizeof memory);
    DWORD value = kSentinel;
    // Three of the four bytes are read into Extract's local array, but the variable is assigned
    // only after a full read.
    EXPECT_EQ(ar >> value, static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(value, kSentinel);
    WORD w = 0;
    EXPECT_EQ(ar >> w, static_cast<DWORD>(ARC_ERR_END_OF_BUFFER)) << "sticky";
    EXPECT_EQ(w, 0);
}

TEST(CommonSArchiveSticky, TypedWriteInLoadModeIsSticky) {
    BYTE memory[4] = {};
    SArchive ar(memory, ARC_MODE_LOAD, sizeof memory);
    EXPECT_EQ(ar << static_cast<WORD>(1), static_cast<DWORD>(ARC_ERR_READ_ONLY));
    // Left uninitialised on purpose: the extraction returns the sticky error before touching it,
    // and the test never reads it. Four bytes are still available, so only the earlier failed
    // write can explain the refusal.
    BYTE b;
    EXPECT_EQ(ar >> b, static_cast<DWORD>(ARC_ERR_READ_ONLY));
    EXPECT_EQ(ar.GetLength(), 0u);
}

// ---- Byte order ----------------------------------------------------------------

TEST(CommonSArchiveByteOrder, EveryWidthIsLittleEndianBothWays) {
    // 18 is the sum of the widths: 1 + 1 + 2 + 2 + 4 + 4 + 4. A value written at the wrong width
    // would shift all that follow.
    BYTE memory[18] = {};
    SArchive out(memory, ARC_MODE_STORE, sizeof memory);
    ASSERT_EQ(out << static_cast<BYTE>(0xA1), 0u);
    ASSERT_EQ(out << static_cast<CHAR>(-2), 0u);
    ASSERT_EQ(out << static_cast<WORD>(0xB2C3), 0u);
    ASSERT_EQ(out << static_cast<SHORT>(-3), 0u);
    ASSERT_EQ(out << static_cast<DWORD>(0xD4E5F607), 0u);
    ASSERT_EQ(out << static_cast<LONG>(-4), 0u);
    // UINT is the same type as DWORD here, so this resolves to the DWORD overload instead of the
    // deleted template.
    ASSERT_EQ(out << static_cast<UINT>(0x01020304), 0u);
    EXPECT_EQ(out.GetLength(), 18u);
    const BYTE expected[18] = {
        0xA1,                    // BYTE
        0xFE,                    // CHAR -2
        0xC3, 0xB2,              // WORD
        0xFD, 0xFF,              // SHORT -3
        0x07, 0xF6, 0xE5, 0xD4,  // DWORD
        0xFC, 0xFF, 0xFF, 0xFF,  // LONG -4
        0x04, 0x03, 0x02, 0x01,  // UINT
    };
    EXPECT_EQ(memcmp(memory, expected, sizeof expected), 0);

    // A second archive starts its own cursor at 0 over the same bytes. No type tags are stored, so
    // the extractions must repeat the order and widths of the insertions.
    SArchive in(memory, ARC_MODE_LOAD, sizeof memory);
    BYTE b = 0;
    CHAR c = 0;
    WORD w = 0;
    SHORT s = 0;
    DWORD d = 0;
    LONG l = 0;
    UINT u = 0;
    EXPECT_EQ(in >> b, 0u);
    EXPECT_EQ(in >> c, 0u);
    EXPECT_EQ(in >> w, 0u);
    EXPECT_EQ(in >> s, 0u);
    EXPECT_EQ(in >> d, 0u);
    EXPECT_EQ(in >> l, 0u);
    EXPECT_EQ(in >> u, 0u);
    EXPECT_EQ(b, 0xA1);
    // The negative values show that the sign survives: -2 is stored as the single byte FE and
    // comes back through a narrowing cast.
    EXPECT_EQ(c, -2);
    EXPECT_EQ(w, 0xB2C3);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(d, 0xD4E5F607u);
    EXPECT_EQ(l, -4);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(in.GetRemaining(), 0u);
}

// ---- Lifecycle -------------------------------------------------------------------

TEST(CommonSArchiveLifecycle, ClosedStateAfterEachWayIn) {
    SArchive plain;
    SArchive zero(ARC_MODE_STORE, 0);
    BYTE memory[4];
    SArchive nullBuffer(nullptr, ARC_MODE_STORE, 4);
    SArchive zeroAttach(memory, ARC_MODE_STORE, 0);
    SArchive file(TEXT("\\Windows\\x.bin"), ARC_MODE_STORE);
    struct Row {
        const char* name;
        SArchive* ar;
        DWORD error;
        // The file row expects 8005 here because the sticky error is tested before the missing
        // buffer, which would give 8002.
        DWORD writeResult;
    } rows[] = {
        {"default", &plain, 0, ARC_ERR_NO_BUFFER},
        {"Allocate with capacity 0", &zero, 0, ARC_ERR_NO_BUFFER},
        {"Attach to a null buffer", &nullBuffer, 0, ARC_ERR_NO_BUFFER},
        {"Attach with capacity 0", &zeroAttach, 0, ARC_ERR_NO_BUFFER},
        {"file", &file, ARC_ERR_NOT_SUPPORTED, ARC_ERR_NOT_SUPPORTED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Four of the five archives asked for store mode, yet without a buffer the mode stays
        // closed.
        EXPECT_EQ(r.ar->GetMode(), ARC_MODE_CLOSED);
        EXPECT_EQ(r.ar->GetCapacity(), 0u);
        EXPECT_EQ(r.ar->GetLength(), 0u);
        EXPECT_EQ(r.ar->GetError(), r.error);
        BYTE b = 1;
        EXPECT_EQ(r.ar->Write(&b, 1), r.writeResult);
    }
}

TEST(CommonSArchiveLifecycle, ResultsOfTheWaysIn) {
    SArchive ar;
    BYTE memory[4];
    EXPECT_EQ(ar.Allocate(ARC_MODE_STORE, 0), 0u);
    // Attach follows an Allocate that gave no buffer, so nothing is owned when the stack array is
    // taken on.
    EXPECT_EQ(ar.Attach(memory, ARC_MODE_LOAD, sizeof memory), 0u);
    EXPECT_EQ(ar.GetMode(), ARC_MODE_LOAD);
    EXPECT_EQ(ar.OpenFile(TEXT("a.bin"), ARC_MODE_LOAD), static_cast<DWORD>(ARC_ERR_NOT_SUPPORTED));
    // OpenFile closed the attached archive before failing, so no buffer is left to measure.
    EXPECT_EQ(ar.GetLength(), 0u);
    EXPECT_EQ(ar.Allocate(ARC_MODE_STORE, 16), 0u) << "Allocate closes first, clearing 8005";
    EXPECT_EQ(ar.GetError(), 0u);
    EXPECT_EQ(ar.GetCapacity(), 16u);
}

TEST(CommonSArchiveLifecycle, CloseHandsAnAllocatedBufferToTheCaller) {
    SArchive ar(ARC_MODE_STORE, 16);
    ASSERT_EQ(ar << static_cast<DWORD>(0x04030201), 0u);
    ASSERT_EQ(ar << static_cast<BYTE>(5), 0u);
    BYTE* start = nullptr;
    DWORD length = 0;
    EXPECT_EQ(ar.Close(&start, &length), 0u);
    ASSERT_NE(start, nullptr);
    // The length is the cursor position, 4 + 1, and not the 16 bytes allocated.
    EXPECT_EQ(length, 5u);
    const BYTE expected[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(memcmp(start, expected, 5), 0);
    EXPECT_EQ(ar.GetMode(), ARC_MODE_CLOSED);
    LocalFree(start);  // ours now; the leak checker sees a double free or a leak
}

TEST(CommonSArchiveLifecycle, CloseWithOneOutPointerFreesTheBuffer) {
    SArchive ar(ARC_MODE_STORE, 16);
    BYTE* start = nullptr;
    EXPECT_EQ(ar.Close(&start, nullptr), 0u);
    // The pointer stays null because Close fills the outputs only when both are given; the archive
    // has freed the buffer itself.
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(ar.GetCapacity(), 0u);
}

TEST(CommonSArchiveLifecycle, AttachedBufferStaysTheCallers) {
    std::vector<BYTE> memory(8, 0);
    {
        SArchive ar(memory.data(), ARC_MODE_STORE, 8);
        ASSERT_EQ(ar << static_cast<WORD>(0x0102), 0u);
        BYTE* start = nullptr;
        DWORD length = 0;
        ar.Close(&start, &length);
        // For an attached buffer the handover returns the same address, and the vector remains its
        // owner.
        EXPECT_EQ(start, memory.data());
        EXPECT_EQ(length, 2u);
        // Attached again so that the destructor runs with a borrowed buffer in place; after the
        // Close above it would have had nothing to release.
        ASSERT_EQ(ar.Attach(memory.data(), ARC_MODE_STORE, 8), 0u);
    }  // the destructor must not free the vector's memory
    // The low byte of 0x0102 comes first, and reading it here shows the memory outlived the
    // archive.
    EXPECT_EQ(memory[0], 0x02);
}

TEST(CommonSArchiveLifecycle, DeletingThroughTheBaseFreesAnOwnedBuffer) {
    SArchive* ar = new SArchive(ARC_MODE_STORE, 64);
    EXPECT_EQ(ar->GetCapacity(), 64u);
    // The destructor calls Close without out-pointers, which frees the 64 bytes. No assertion can
    // see that, so a lost buffer would show only under a leak checker.
    delete ar;
}

}  // namespace
