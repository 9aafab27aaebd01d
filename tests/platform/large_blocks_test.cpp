// Large blocks: aligned as asked (and to a large page where the system offers them), whole, writable
// and released by std::free; advising ranges of any size and alignment leaves their contents alone.

#include "platform/core/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct BlockCase {
  std::size_t bytes, alignment;
};

class LargeBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(LargeBlockTest, AlignedWholeAndWritable) {
  const BlockCase c = GetParam();
  auto* p = static_cast<unsigned char*>(platform::AllocateLargeBlock(c.bytes, c.alignment));
  ASSERT_NE(p, nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  EXPECT_EQ(address % c.alignment, 0u);
  if (c.bytes >= platform::kLargeBlockBytes && platform::LargePageBytes() > 0) {
    EXPECT_EQ(address % platform::LargePageBytes(), 0u);
  }
  // Every byte is there: a pattern written over the whole block reads back.
  for (std::size_t i = 0; i < c.bytes; ++i) p[i] = static_cast<unsigned char>(i * 131 + 7);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < c.bytes; ++i) wrong += p[i] != static_cast<unsigned char>(i * 131 + 7);
  EXPECT_EQ(wrong, 0u);
  std::free(p);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeBlockTest,
                         ::testing::Values(BlockCase{1, 1}, BlockCase{100, 64}, BlockCase{4096 + 3, 64},
                                           BlockCase{(std::size_t{4} << 20) - 8, 64},
                                           BlockCase{(std::size_t{4} << 20) + 1, 64},
                                           BlockCase{(std::size_t{9} << 20) + 17, 128},
                                           BlockCase{std::size_t{6} << 20, std::size_t{4} << 20}));

TEST(LargeBlocks, NothingForZeroBytesOrImpossibleSizes) {
  EXPECT_EQ(platform::AllocateLargeBlock(0, 64), nullptr);
  EXPECT_EQ(platform::AllocateLargeBlock(SIZE_MAX - 10, 64), nullptr);
}

// Advice on ranges that are small, unaligned or cover several large pages changes no byte.
TEST(LargeBlocks, AdviceKeepsContents) {
  const std::size_t bytes = (std::size_t{11} << 20) + 333;
  std::vector<unsigned char> v(bytes);
  for (std::size_t i = 0; i < bytes; ++i) v[i] = static_cast<unsigned char>(i % 251);
  platform::AdviseLargePages(v.data(), 10);
  platform::AdviseLargePages(v.data() + 1, bytes - 1);
  platform::AdviseLargePages(v.data(), bytes);
  platform::AdviseLargePages(nullptr, bytes);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < bytes; ++i) wrong += v[i] != static_cast<unsigned char>(i % 251);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
