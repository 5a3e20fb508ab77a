// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/backingbeside.h"
#include "model/prefetch.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

using namespace settree;

namespace {

// The byte at offset i of the test pattern number round.
unsigned char patternByte(size_t i, int round) {
    return static_cast<unsigned char>((i * 131 + static_cast<size_t>(round) * 17) >> 3);
}

// Memory asked to be backed with large pages keeps what was written before and takes what is
// written after, inside the whole large pages and in the odd bytes around them.
TEST(LargePages, BackedMemoryKeepsItsBytes) {
    constexpr size_t kSize = (size_t{7} << 20) + 12345;
    std::unique_ptr<unsigned char, decltype(&std::free)> block(
        static_cast<unsigned char*>(std::malloc(kSize + 3)), &std::free);
    ASSERT_NE(block, nullptr);
    unsigned char* bytes = block.get() + 3; // not aligned to anything
    for (size_t i = 0; i < kSize; ++i)
        bytes[i] = patternByte(i, 0);
    BackWithLargePages(bytes, kSize);
    size_t changed = 0;
    for (size_t i = 0; i < kSize; ++i)
        changed += bytes[i] != patternByte(i, 0);
    EXPECT_EQ(changed, 0u);
    for (size_t i = 0; i < kSize; ++i)
        bytes[i] = patternByte(i, 1);
    for (size_t i = 0; i < kSize; ++i)
        changed += bytes[i] != patternByte(i, 1);
    EXPECT_EQ(changed, 0u);
    BackWithLargePages(bytes, 100); // too small to hold a large page: nothing happens
    EXPECT_EQ(bytes[99], patternByte(99, 1));
}

// Pages made ready on a second thread keep every byte written before and meanwhile; a block
// freed while its pages are made ready leaves the memory allocated after it as it is written.
TEST(LargePages, PagesMadeReadyBesideKeepTheBytesWritten) {
    constexpr size_t kSize = (size_t{9} << 20) + 777;
    std::vector<unsigned char> bytes(kSize);
    for (size_t i = 0; i < kSize / 3; ++i)
        bytes[i] = patternByte(i, 2);
    BackingBeside backing;
    backing.Start(bytes.data(), kSize);
    for (size_t i = kSize / 3; i < kSize; ++i)
        bytes[i] = patternByte(i, 2);
    backing.Stop();
    size_t changed = 0;
    for (size_t i = 0; i < kSize; ++i)
        changed += bytes[i] != patternByte(i, 2);
    EXPECT_EQ(changed, 0u);

    auto doomed = std::make_unique<std::vector<unsigned char>>(kSize);
    backing.Start(doomed->data(), kSize);
    doomed.reset();
    std::vector<unsigned char> after(kSize);
    for (size_t i = 0; i < kSize; ++i)
        after[i] = patternByte(i, 3);
    backing.Stop();
    for (size_t i = 0; i < kSize; ++i)
        changed += after[i] != patternByte(i, 3);
    EXPECT_EQ(changed, 0u);
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Memory made ready has every whole page inside the block backed, across the pieces it is asked
// for in, and none outside; the odd bytes at either end share their pages with other memory.
TEST(LargePages, EveryWholePageOfABlockIsMadeReady) {
    const size_t page = 4096;
    const size_t mapped = (size_t{11} << 20) + 5 * page; // pieces of a large page, and a rest
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(map);
    if (::madvise(bytes, page, MADV_POPULATE_WRITE) != 0) {
        ::munmap(map, mapped);
        GTEST_SKIP() << "this system cannot make pages ready";
    }
    ::madvise(bytes, page, MADV_DONTNEED);         // not backed again
    (void)::madvise(map, mapped, MADV_NOHUGEPAGE); // page by page, as mincore tells them
    const size_t from = page + 123;
    const size_t to = mapped - page - 77;
    BackBeforeWriting(bytes + from, to - from);
    std::vector<unsigned char> resident(mapped / page);
    ASSERT_EQ(::mincore(map, mapped, resident.data()), 0);
    size_t wrong = 0;
    for (size_t i = 0; i < resident.size(); ++i) {
        const bool inside = i * page >= from && (i + 1) * page <= to;
        wrong += static_cast<bool>(resident[i] & 1) != inside;
    }
    EXPECT_EQ(wrong, 0u);
    ::munmap(map, mapped);
}
#endif

#if defined(SETTREE_LARGE_ALLOCATIONS) && defined(__linux__)
// The mapping of the process that holds address, as /proc/self/smaps describes it.
std::string mappingOf(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line, mapping;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(':') > line.find(' ') && (head >> std::hex >> from >> dash >> to) &&
            dash == '-') {
            if (inside)
                break;
            inside = from <= address && address < to;
        }
        if (inside)
            mapping += line + '\n';
    }
    return mapping;
}

// Whether the memory at address may take large pages, as /proc/self/smaps tells.
bool mayTakeLargePages(const void* address) {
    const std::string mapping = mappingOf(reinterpret_cast<uintptr_t>(address));
    const size_t eligible = mapping.find("THPeligible:");
    EXPECT_NE(eligible, std::string::npos) << mapping;
    return eligible != std::string::npos && std::atoi(mapping.c_str() + eligible + 12) == 1;
}

// With the system's large pages on (always or on request), an allocation of the programs from
// half a large page on lies in memory that may take them from its first byte on, and to its
// last where that byte fills at least half of its large page. A shorter end stays in small
// pages, where the system gives large pages only on request: a large page for it would be
// mostly unused. The allocations are made in a child process started afresh: memory freed by
// earlier tests keeps the advice it was given, and a later block may be cut from it.
TEST(LargePagesDeathTest, LargeAllocationsMayTakeLargePages) {
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(enabled, modes);
    if (modes.find("[never]") != std::string::npos || modes.empty())
        GTEST_SKIP() << "this system has no large pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool onRequest = modes.find("[madvise]") != std::string::npos;
    const auto allocate = [onRequest] {
        constexpr size_t kMiB = size_t{1} << 20;
        struct Case {
            size_t size;
            bool lastByteToo;
        };
        const std::vector<Case> cases = {
            {16 * kMiB, true}, {16 * kMiB + 3 * kMiB / 2, true}, {3 * kMiB / 2, true},
            {kMiB, true},      {16 * kMiB + 100 * 1024, false},
        };
        for (const Case& c : cases) {
            auto block = std::make_unique_for_overwrite<char[]>(c.size);
            EXPECT_TRUE(mayTakeLargePages(block.get())) << c.size;
            if (c.lastByteToo) {
                EXPECT_TRUE(mayTakeLargePages(block.get() + c.size - 1)) << c.size;
            } else if (onRequest) {
                EXPECT_FALSE(mayTakeLargePages(block.get() + c.size - 1)) << c.size;
            }
        }
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(allocate(), ::testing::ExitedWithCode(0), "");
}

// A request that no rounding up to a large page can hold fails as any request too large does.
TEST(LargePages, AllocationsTooLargeToRoundUpFail) {
    for (const size_t below : {size_t{1}, size_t{1} << 19, size_t{3} << 19}) {
        volatile size_t size = SIZE_MAX - below; // not known to the compiler
        EXPECT_THROW(::operator delete(::operator new(size)), std::bad_alloc) << below;
    }
}
#endif

} // namespace
