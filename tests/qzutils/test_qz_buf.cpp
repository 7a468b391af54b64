/*
 * Checks the byte ring buffer behind the qz_buf calls in both modes: Bounded, which stores only
 * what fits, and Overwrite, which drops old bytes to make room. Handles live in a BufferPtr, and
 * small helpers turn the add and get calls into string operations. Scripted runs compare the
 * result, content, used and free space after each step, and a random run holds the same calls
 * against a std::deque. Content is read without removal, so checking a step does not disturb the
 * next one.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qzutils.h"

namespace {

// unique_ptr<void> has no usable default deleter, so this one closes the handle, also when a
// failed ASSERT leaves the test early. It is not called for a null pointer.
struct BufferCloser {
  void operator()(void* h) const { qz_buf_close(h); }
};
using BufferPtr = std::unique_ptr<void, BufferCloser>;

// A refused open gives an empty pointer, which callers must rule out with ASSERT_TRUE before using
// the handle.
BufferPtr open(BufferMode mode, uint32_t size) { return BufferPtr(qz_buf_open(mode, size)); }

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Returns the count the buffer reports, which in Bounded mode can be less than the length of s.
uint32_t add(void* h, const std::string& s) { return qz_buf_add(h, bytes(s), static_cast<uint32_t>(s.size())); }

// Everything stored, oldest first, read without removing it.
std::string contents(void* h) {
  // The used count sets the size of the read, and the string is then cut to what the get returned,
  // so a get that delivers less than getused promised shows up as a content mismatch.
  std::string out(qz_buf_getused(h), '\0');
  if (out.empty()) return out;
  const uint32_t n = qz_buf_get(h, reinterpret_cast<uint8_t*>(&out[0]), static_cast<uint32_t>(out.size()), 0);
  out.resize(n);
  return out;
}

// The returned string is as long as the count the call reported, so comparing it checks both the
// count and the bytes.
std::string take(void* h, uint32_t n, bool remove) {
  // Exactly n bytes, so a copy past the asked count shows under ASan.
  std::unique_ptr<uint8_t[]> dst(new uint8_t[n ? n : 1]);
  const uint32_t got = qz_buf_get(h, dst.get(), n, remove ? 1 : 0);
  return std::string(reinterpret_cast<char*>(dst.get()), got);
}

TEST(RingBuffer, OpenRefusals) {
  struct Case {
    BufferMode mode;
    uint32_t size;
  };
  // Size zero is refused in both modes, and the mode values 0, 3 and 255 are refused although
  // their size is valid.
  for (const Case& c : {Case{Bounded, 0}, Case{0, 16}, Case{3, 16}, Case{255, 16}, Case{Overwrite, 0}}) {
    EXPECT_EQ(qz_buf_open(c.mode, c.size), nullptr) << int(c.mode) << " " << c.size;
  }
  // An empty buffer of size 16 must offer all 16 bytes; no slot may be held back to tell full from
  // empty.
  for (BufferMode mode : {BufferMode(Bounded), BufferMode(Overwrite)}) {
    BufferPtr b = open(mode, 16);
    ASSERT_TRUE(b);
    EXPECT_EQ(qz_buf_getused(b.get()), 0u);
    EXPECT_EQ(qz_buf_getfree(b.get()), 16u);
  }
}

// One step of a scripted run: an add, a get (with or without removal) or a
// discard, with its expected result and the content afterwards.
struct Step {
  // Get leaves the bytes stored and Take removes them; SetSize changes the capacity and may cut
  // the content. Add does not use n, and Discard and SetSize do not use data.
  enum Op { Add, Get, Take, Discard, SetSize } op;
  std::string data;   // the block to add / the bytes a get returns
  uint32_t n;         // count for get, discard and setsize
  uint32_t result;    // expected return value
  std::string after;  // expected content afterwards
};

// The name becomes part of the gtest test name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Script {
  const char* name;
  BufferMode mode;
  uint32_t size;
  std::vector<Step> steps;
};

class RingBufferScript : public ::testing::TestWithParam<Script> {};

// Steps build on each other within one buffer, so the first failing step is the one to look at.
// For example, OverwriteDropsOldest adds "ab" and then "cde" to a buffer of 4: the add returns 3,
// "a" is dropped and "bcde" remains.
TEST_P(RingBufferScript, Runs) {
  const Script& s = GetParam();
  BufferPtr b = open(s.mode, s.size);
  ASSERT_TRUE(b);
  // Follows the current capacity, because free space is checked against it after each step.
  uint32_t capacity = s.size;
  for (size_t i = 0; i < s.steps.size(); ++i) {
    const Step& st = s.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (st.op) {
    case Step::Add: EXPECT_EQ(add(b.get(), st.data), st.result); break;
    case Step::Get:
    case Step::Take: {
      const std::string got = take(b.get(), st.n, st.op == Step::Take);
      EXPECT_EQ(got.size(), st.result);
      EXPECT_EQ(got, st.data);
      break;
    }
    case Step::Discard: EXPECT_EQ(qz_buf_discard(b.get(), st.n), st.result); break;
    case Step::SetSize:
      EXPECT_EQ(qz_buf_setsize(b.get(), st.n), st.result);
      // A result of zero means the resize was refused and the old capacity stands. In
      // SetSizeKeepsOldest the size goes from 8 to 3 to 10, then a request for 0 is refused; with
      // "abc" stored, an add of ten bytes still places 7.
      if (st.result) capacity = st.n;
      break;
    }
    EXPECT_EQ(contents(b.get()), st.after);
    EXPECT_EQ(qz_buf_getused(b.get()), st.after.size());
    EXPECT_EQ(qz_buf_getfree(b.get()), capacity - st.after.size());
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RingBufferScript,
    ::testing::Values(
        Script{"BoundedStoresWhatFits", Bounded, 4,
               {{Step::Add, "abcde", 0, 4, "abcd"},
                {Step::Add, "x", 0, 0, "abcd"}}},
        Script{"BoundedFillsExactlyThenRefuses", Bounded, 4,
               {{Step::Add, "ab", 0, 2, "ab"},
                {Step::Add, "cd", 0, 2, "abcd"},
                {Step::Add, "e", 0, 0, "abcd"},
                {Step::Take, "a", 1, 1, "bcd"},
                {Step::Add, "efg", 0, 1, "bcde"}}},
        Script{"GetMoreThanUsed", Bounded, 8,
               {{Step::Add, "abc", 0, 3, "abc"},
                {Step::Get, "abc", 10, 3, "abc"},
                {Step::Get, "abc", 10, 3, "abc"},
                {Step::Take, "ab", 2, 2, "c"},
                {Step::Take, "c", 5, 1, ""},
                {Step::Get, "", 5, 0, ""}}},
        Script{"Wrap", Bounded, 8,
               {{Step::Add, "123456", 0, 6, "123456"},
                {Step::Take, "1234", 4, 4, "56"},
                {Step::Add, "abcde", 0, 5, "56abcde"},
                {Step::Get, "56abcde", 7, 7, "56abcde"},
                {Step::Add, "XYZ", 0, 1, "56abcdeX"},
                {Step::Take, "56abc", 5, 5, "deX"},
                {Step::Add, "pqrst", 0, 5, "deXpqrst"}}},
        Script{"Discard", Bounded, 8,
               {{Step::Discard, "", 3, 0, ""},
                {Step::Add, "abcdef", 0, 6, "abcdef"},
                {Step::Discard, "", 0, 0, "abcdef"},
                {Step::Discard, "", 2, 2, "cdef"},
                {Step::Discard, "", 100, 4, ""},
                {Step::Add, "1234567", 0, 7, "1234567"},
                {Step::Discard, "", 7, 7, ""},
                {Step::Add, "xy", 0, 2, "xy"}}},
        Script{"DiscardAcrossTheEnd", Bounded, 5,
               {{Step::Add, "abcd", 0, 4, "abcd"},
                {Step::Discard, "", 3, 3, "d"},
                {Step::Add, "efgh", 0, 4, "defgh"},
                {Step::Discard, "", 4, 4, "h"},
                {Step::Add, "ijkl", 0, 4, "hijkl"}}},
        Script{"OverwriteDropsOldest", Overwrite, 4,
               {{Step::Add, "ab", 0, 2, "ab"},
                {Step::Add, "cde", 0, 3, "bcde"},
                {Step::Add, "f", 0, 1, "cdef"},
                {Step::Add, "ghi", 0, 3, "fghi"}}},
        Script{"OverwriteWholeBlockKeepsItsFirstBytes", Overwrite, 4,
               {{Step::Add, "xy", 0, 2, "xy"},
                {Step::Add, "abcdef", 0, 6, "abcd"},
                {Step::Add, "wxyz", 0, 4, "wxyz"},
                {Step::Take, "w", 1, 1, "xyz"},
                {Step::Add, "12", 0, 2, "yz12"}}},
        Script{"OverwriteAfterWrap", Overwrite, 5,
               {{Step::Add, "abcd", 0, 4, "abcd"},
                {Step::Take, "abc", 3, 3, "d"},
                {Step::Add, "efg", 0, 3, "defg"},
                {Step::Add, "hij", 0, 3, "fghij"}}},
        Script{"SetSizeKeepsOldest", Bounded, 8,
               {{Step::Add, "abcde", 0, 5, "abcde"},
                {Step::SetSize, "", 3, 3, "abc"},
                {Step::SetSize, "", 10, 10, "abc"},
                {Step::SetSize, "", 0, 0, "abc"},
                {Step::Add, "1234567890", 0, 7, "abc1234567"}}},
        Script{"SetSizeOfWrappedContent", Bounded, 6,
               {{Step::Add, "abcdef", 0, 6, "abcdef"},
                {Step::Take, "abcd", 4, 4, "ef"},
                {Step::Add, "ghi", 0, 3, "efghi"},
                {Step::SetSize, "", 4, 4, "efgh"},
                {Step::SetSize, "", 6, 6, "efgh"},
                {Step::Add, "jkl", 0, 2, "efghjk"}}},
        Script{"SetSizeOfEmpty", Overwrite, 4,
               {{Step::SetSize, "", 2, 2, ""},
                {Step::Add, "abc", 0, 3, "ab"},
                {Step::Discard, "", 2, 2, ""},
                {Step::SetSize, "", 3, 3, ""}}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });
// clang-format on

TEST(RingBuffer, NullArgumentsChangeNothing) {
  BufferPtr b = open(Bounded, 4);
  ASSERT_TRUE(b);
  ASSERT_EQ(add(b.get(), "ab"), 2u);
  uint8_t dst[4] = {};
  EXPECT_EQ(qz_buf_add(b.get(), nullptr, 2), 0u);
  EXPECT_EQ(qz_buf_add(b.get(), dst, 0), 0u);
  // The remove flag is set in both gets, so a call that dropped bytes without delivering them
  // would show in the content check below.
  EXPECT_EQ(qz_buf_get(b.get(), nullptr, 2, 1), 0u);
  EXPECT_EQ(qz_buf_get(b.get(), dst, 0, 1), 0u);
  EXPECT_EQ(contents(b.get()), "ab");
}

// The zero returned for a null handle is also what an empty or full buffer gives, so the result
// alone does not tell these cases apart.
TEST(RingBuffer, NullHandle) {
  uint8_t byte = 0;
  qz_buf_close(nullptr);
  EXPECT_EQ(qz_buf_setsize(nullptr, 8), 0u);
  EXPECT_EQ(qz_buf_getused(nullptr), 0u);
  EXPECT_EQ(qz_buf_getfree(nullptr), 0u);
  EXPECT_EQ(qz_buf_get(nullptr, &byte, 1, 1), 0u);
  EXPECT_EQ(qz_buf_discard(nullptr, 1), 0u);
  EXPECT_EQ(qz_buf_add(nullptr, &byte, 1), 0u);
}

// Random adds, gets and discards against a std::deque model, for both modes
// and small capacities where every wrap position occurs.
TEST(RingBuffer, MatchesModelUnderRandomOperations) {
  // The fixed seed makes each run repeat the same operations. Both modes and all sizes draw from
  // this one generator, so changing a loop or adding a draw changes everything after it.
  std::mt19937 rng(4096);
  for (BufferMode mode : {BufferMode(Bounded), BufferMode(Overwrite)}) {
    for (uint32_t size = 1; size <= 9; ++size) {
      BufferPtr b = open(mode, size);
      ASSERT_TRUE(b);
      std::deque<char> model;
      char next = 'a';
      for (int i = 0; i < 2000; ++i) {
        // Ranges from 0 to twice the capacity, for size 4 from 0 to 8, so zero counts, blocks
        // larger than the buffer and gets beyond the content all occur.
        const uint32_t n = rng() % (2 * size + 1);
        switch (rng() % 3) {
        case 0: {
          std::string block;
          // The letters run on from block to block, so neighbouring bytes in a block differ and a
          // shifted or swapped copy is noticed.
          for (uint32_t k = 0; k < n; ++k) block.push_back(next = next == 'z' ? 'a' : char(next + 1));
          const uint32_t r = add(b.get(), block);
          if (mode == Bounded) {
            // The subtraction cannot wrap below zero, because the model never holds more than size
            // bytes.
            const uint32_t c = std::min<uint32_t>(n, size - static_cast<uint32_t>(model.size()));
            ASSERT_EQ(r, c);
            model.insert(model.end(), block.begin(), block.begin() + c);
          } else if (n >= size) {
            // A block that fills the buffer replaces everything and is reported as fully added,
            // yet its first bytes are the ones kept: "abcdef" into a size of 4 returns 6 and
            // leaves "abcd".
            ASSERT_EQ(r, n);
            model.assign(block.begin(), block.begin() + size);
          } else {
            ASSERT_EQ(r, n);
            // This block is shorter than the capacity, so trimming from the front removes older
            // bytes only, never part of the new block.
            model.insert(model.end(), block.begin(), block.end());
            while (model.size() > size) model.pop_front();
          }
          break;
        }
        case 1: {
          const bool remove = rng() % 2;
          const std::string got = take(b.get(), n, remove);
          const size_t k = std::min<size_t>(n, model.size());
          ASSERT_EQ(got, std::string(model.begin(), model.begin() + k));
          if (remove) model.erase(model.begin(), model.begin() + k);
          break;
        }
        default: {
          const size_t k = std::min<size_t>(n, model.size());
          // A discard is cut to what is stored: asking for 5 with 3 bytes held returns 3 and
          // empties the buffer.
          ASSERT_EQ(qz_buf_discard(b.get(), n), n == 0 ? 0u : k);
          model.erase(model.begin(), model.begin() + k);
        }
        }
        // Comparing after each operation stops the test at the first one that diverges, before
        // later steps can hide the cause.
        ASSERT_EQ(contents(b.get()), std::string(model.begin(), model.end()));
        ASSERT_EQ(qz_buf_getfree(b.get()), size - model.size());
      }
    }
  }
}

}  // namespace
