/*
 * Tests shared memory blocks and named semaphores, first each alone and then together between two
 * processes. PeerBlock plays the side that creates the memory, since CSharedMemoryBlock is only
 * asked to open what exists; the block is then opened, mapped, read or written through a cursor,
 * and unmapped. In the last test a forked child answers requests, and two semaphores pass the turn
 * back and forth so that the single block is used by one side at a time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/os/named_semaphore.h"
#include "platform/os/shared_memory_block.h"
#include "support/event_pipe.h"

namespace vexo {
namespace {

// The process id keeps test runs that overlap from sharing objects. Names needed by a child must
// be built before the fork, as the id differs there.
std::string UniqueName(const std::string& stem) {
  return "Local\\vexo-test-" + stem + "-" + std::to_string(::getpid());
}

// What the peer process does: creates a mapping of `size` bytes whose first
// word states `capacity`.
class PeerBlock {
 public:
  PeerBlock(const std::string& name, int32_t capacity, size_t size) : object_(CSharedMemoryBlock::ObjectName(name)) {
    // O_EXCL makes the call fail on an object that already exists, so a test does not start on old
    // contents.
    const int fd = ::shm_open(object_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    const uint32_t word = static_cast<uint32_t>(capacity);
    // The capacity is stored lowest byte first, whatever the byte order of the machine.
    const unsigned char header[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                     static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    EXPECT_EQ(::pwrite(fd, header, 4, 0), 4);
    ::close(fd);
  }
  // Unlinking removes only the name; views that are still mapped stay valid until they are
  // unmapped.
  ~PeerBlock() { ::shm_unlink(object_.c_str()); }
  PeerBlock(const PeerBlock&) = delete;
  PeerBlock& operator=(const PeerBlock&) = delete;

 private:
  std::string object_;
};

TEST(CSharedMemoryBlock, WritesAndReadsWithinTheCapacity) {
  const std::string name = UniqueName("block");
  // Four bytes of header and eight of data, matching the stated capacity.
  PeerBlock peer(name, 8, 4 + 8);
  CSharedMemoryBlock block;
  size_t count = 99;
  EXPECT_FALSE(block.Write("x", 1, &count, false));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(block.Open(name));
  EXPECT_EQ(block.capacity(), 8);
  EXPECT_FALSE(block.Write("x", 1, &count, false));  // not mapped yet
  ASSERT_TRUE(block.Map());
  // Ten bytes are cut to the capacity of eight. With the last argument true the final byte becomes
  // zero, so "0123456" and a zero are stored, as the reads below show.
  ASSERT_TRUE(block.Write("0123456789", 10, &count, true));
  EXPECT_EQ(count, 8u);
  EXPECT_FALSE(block.Write("a", 1, &count, true));
  EXPECT_EQ(count, 0u);
  block.Unmap();

  // Mapping again puts the cursor back to the start, which lets the same object read what it
  // wrote.
  ASSERT_TRUE(block.Map());
  EXPECT_EQ(block.cursor(), 0u);
  char buffer[4];
  ASSERT_TRUE(block.Read(buffer, 3, &count));
  EXPECT_EQ(std::string(buffer, count), "012");
  char rest[32];
  // Asks for 32 bytes and gets the five left after "012"; the read after that finds the cursor at
  // the end and fails.
  ASSERT_TRUE(block.Read(rest, sizeof rest, &count));
  EXPECT_EQ(std::string(rest, count), std::string("3456\0", 5));
  EXPECT_EQ(block.cursor(), 8u);
  EXPECT_FALSE(block.Read(rest, sizeof rest, &count));
  EXPECT_EQ(count, 0u);
}

TEST(CSharedMemoryBlock, RefusesMissingBlocksLongNamesAndNegativeCapacitiesAndTrustsOnlyTheRealSize) {
  CSharedMemoryBlock block;
  EXPECT_FALSE(block.Open(UniqueName("nobody-made-this")));
  EXPECT_FALSE(block.Open(std::string(520, 'n')));

  const std::string negative = UniqueName("negative");
  PeerBlock bad(negative, -5, 64);
  EXPECT_FALSE(block.Open(negative));

  const std::string liar = UniqueName("liar");
  // The header claims 1 << 30 bytes, but the object has 20, so the capacity comes out as 20 - 4 =
  // 16 and the write of 100 bytes stops there.
  PeerBlock big(liar, 1 << 30, 4 + 16);
  ASSERT_TRUE(block.Open(liar));
  EXPECT_EQ(block.capacity(), 16);
  ASSERT_TRUE(block.Map());
  const std::string data(100, 'd');
  size_t written = 0;
  ASSERT_TRUE(block.Write(data.data(), data.size(), &written, false));
  EXPECT_EQ(written, 16u);
}

// Searches this process's own list of mappings, which Linux gives with the path of each mapped
// object.
bool IsMapped(const std::string& object) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(object) != std::string::npos;
}

TEST(CSharedMemoryBlock, ADestroyedBlockLeavesNoViewMapped) {
  const std::string name = UniqueName("view");
  PeerBlock peer(name, 16, 4 + 16);
  const std::string object = "/dev/shm" + CSharedMemoryBlock::ObjectName(name);
  {
    CSharedMemoryBlock block;
    ASSERT_TRUE(block.Open(name));
    ASSERT_TRUE(block.Map());
    EXPECT_TRUE(IsMapped(object));
  }
  // The peer still holds the object here, so only the destructor of the block can have removed the
  // mapping.
  EXPECT_FALSE(IsMapped(object));
}

TEST(CNamedSemaphore, CountsWithinItsMaximumAndTimesOut) {
  const std::string name = UniqueName("count");
  CNamedSemaphore semaphore;
  ASSERT_TRUE(semaphore.Create(0, 2, name));
  EXPECT_FALSE(semaphore.Wait(0));
  EXPECT_FALSE(semaphore.Wait(30));
  EXPECT_TRUE(semaphore.Release());
  EXPECT_TRUE(semaphore.Release());
  EXPECT_FALSE(semaphore.Release());  // at its maximum

  CNamedSemaphore other;
  ASSERT_TRUE(other.Open(name));
  EXPECT_TRUE(other.Wait(0));
  // One count of the two is left, so this wait returns at once; if the count were lost, the test
  // would hang here.
  EXPECT_TRUE(other.Wait(CNamedSemaphore::kInfinite));
  EXPECT_FALSE(other.Wait(0));

  // Creating an existing name opens it with its count as it stands.
  CNamedSemaphore third;
  // The initial count of 2 is ignored because the name exists with a count of 0; otherwise the
  // wait below would succeed.
  ASSERT_TRUE(third.Create(2, 2, name));
  EXPECT_FALSE(third.Wait(0));

  semaphore.Close();
  other.Close();
  third.Close();
  CNamedSemaphore late;
  EXPECT_FALSE(late.Open(name));  // the last holder removed it
  EXPECT_FALSE(late.Wait(0));
  EXPECT_FALSE(late.Release());
}

TEST(CNamedSemaphore, AnUnnamedOneServesThisProcess) {
  CNamedSemaphore lock;
  ASSERT_TRUE(lock.Create(1, 1, ""));
  EXPECT_TRUE(lock.Wait(CNamedSemaphore::kInfinite));
  EXPECT_FALSE(lock.Wait(0));
  EXPECT_TRUE(lock.Release());
  EXPECT_FALSE(CNamedSemaphore().Open(""));
  // In turn: an initial count above the maximum, a negative one, and a maximum of zero.
  for (const auto& [initial, maximum] : {std::pair{2, 1}, std::pair{-1, 1}, std::pair{0, 0}}) {
    EXPECT_FALSE(CNamedSemaphore().Create(initial, maximum, "")) << initial << " of " << maximum;
  }
}

// The service side of the exchange, run in a child process: answers each
// request with its text reversed. Both sides wait without a bound; the child
// ends with the test.
int Serve(const std::string& block_name, const std::string& request_name, const std::string& reply_name, int rounds) {
  CNamedSemaphore request;
  CNamedSemaphore reply;
  CSharedMemoryBlock block;
  if (!request.Open(request_name) || !reply.Open(reply_name) || !block.Open(block_name)) return 2;
  for (int round = 0; round < rounds; ++round) {
    if (!request.Wait(CNamedSemaphore::kInfinite) || !block.Map()) return 3;
    char text[256];
    size_t read = 0;
    if (!block.Read(text, sizeof text, &read)) return 4;
    block.Unmap();
    // Read may return bytes behind the message, so the text ends at the first zero, or at the read
    // count when there is none.
    std::string answer(text, ::strnlen(text, read));
    answer.assign(answer.rbegin(), answer.rend());
    size_t written = 0;
    // The new mapping starts at the beginning again, so the answer overwrites the request. It must
    // be complete before reply is released, since the parent reads as soon as its wait ends.
    if (!block.Map() || !block.Write(answer.data(), answer.size(), &written, true)) return 5;
    block.Unmap();
    if (!reply.Release()) return 6;
  }
  return 0;
}

TEST(NamedObjects, TwoProcessesExchangeMessagesThroughABlockAndTwoSemaphores) {
  const std::string block_name = UniqueName("exchange");
  const std::string request_name = UniqueName("request");
  const std::string reply_name = UniqueName("reply");
  // The block and both semaphores must exist before the fork, because the child only opens them
  // and gives up with 2 if one is missing.
  PeerBlock peer(block_name, 256, 4 + 256);
  CNamedSemaphore request;
  CNamedSemaphore reply;
  ASSERT_TRUE(request.Create(0, 1, request_name));
  ASSERT_TRUE(reply.Create(0, 1, reply_name));
  constexpr int kRounds = 50;

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it neither runs on into the other tests nor runs the
  // destructor of its copy of peer, which would unlink the block under the parent.
  if (child == 0) {
    test::EndWithTheTest();
    ::_exit(Serve(block_name, request_name, reply_name, kRounds));
  }

  CSharedMemoryBlock block;
  ASSERT_TRUE(block.Open(block_name));
  for (int round = 0; round < kRounds; ++round) {
    const std::string message = "Anfrage " + std::to_string(round) + " an den Dienst";
    size_t count = 0;
    ASSERT_TRUE(block.Map());
    ASSERT_TRUE(block.Write(message.data(), message.size(), &count, true));
    block.Unmap();
    // Released only after the message is written and unmapped; from here until reply arrives the
    // block belongs to the child.
    ASSERT_TRUE(request.Release());
    ASSERT_TRUE(reply.Wait(CNamedSemaphore::kInfinite)) << "round " << round;
    ASSERT_TRUE(block.Map());
    char text[256];
    ASSERT_TRUE(block.Read(text, sizeof text, &count));
    block.Unmap();
    EXPECT_EQ(std::string(text, ::strnlen(text, count)), std::string(message.rbegin(), message.rend()));
  }
  int status = 0;
  // Collects the child, so that none is left behind, and turns a failure inside Serve into a
  // failure of this test.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vexo
