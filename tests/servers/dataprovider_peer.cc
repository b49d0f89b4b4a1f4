// A provider process for the tests of the DataProvider engine. It creates the
// shared block and the two semaphores, answers every request and appends the
// exact bytes of each request, with its zero byte, to a log file.
//
//   dataprovider_peer MEMORY CLIENTS SERVER CAPACITY LOG EVENTS GO [MARIADB_PORT [DIE_AT]]
//
// EVENTS is the number of a descriptor on which the process writes a line
// for each thing that a test may wait for: "ready" once its objects are made,
// "slow" when it holds a request of the provider "slow", "answered" once it
// has signalled its answer to a request of the provider "dead". GO is the
// number of a descriptor from which it reads one byte, or the end, before it
// answers a request of the provider "slow".
//
// DIE_AT kills the process, as a crash would, at one point of its first create
// exchange: "ready" once its objects are made, "taken" when it has the
// request, "written" when the answer is in the block but not yet signalled,
// "answered" once it is.
//
// The answer depends on the provider text of a create request: "sqlite",
// "xml", "imdb" and "mariadb" send the client to that engine with the
// requested database name; "digit4" names an engine that does not exist;
// "short" ends the answer after the engine digit; any other provider gets a
// failure answer, and "quit" ends the process, which removes its objects.
// "slow" is answered as "sqlite" once GO has given its byte.
// Tokens are "T", a running number, "-" and the name.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/os/named_semaphore.h"
#include "platform/os/shared_memory_block.h"

namespace {

std::string Field(const std::string& text, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = text.find('\t', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = text.find('\t', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Answer(const std::string& request, int& counter, const std::string& mariadb_port) {
  if (request.rfind("CLOSE\t", 0) == 0) return "OK\t";
  const std::string provider = Field(request, 1);
  const std::string name = Field(request, 2);
  const std::string token = "T" + std::to_string(++counter) + "-" + name;
  const std::string head = "OK\t" + token + "\t";
  if (provider == "sqlite" || provider == "slow") return head + "7\t" + name + "\t";
  if (provider == "imdb") return head + "3\t" + name + "\t";
  if (provider == "xml") return head + "6\t" + name + "\t0\t\t";
  if (provider == "mariadb") return head + "1\t" + name + "\t127.0.0.1\t" + mariadb_port + "\ttest\ttestpw\t0";
  if (provider == "digit4") return head + "4\t" + name + "\t";
  if (provider == "short") return head + "7";
  return "ERR\tProvider '" + provider + "' ist unbekannt";
}

// Writes one line on the events descriptor; a test that no longer listens
// does not matter to the provider.
void Tell(int events, std::string_view event) {
  const std::string line = std::string(event) + "\n";
  while (::write(events, line.data(), line.size()) < 0 && errno == EINTR) {
  }
}

// Blocks until the test sends its byte or closes its end.
void AwaitGo(int go) {
  char byte = 0;
  while (::read(go, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s MEMORY CLIENTS SERVER CAPACITY LOG EVENTS GO [MARIADB_PORT [DIE_AT]]\n", argv[0]);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string memory = argv[1];
  const int32_t capacity = std::atoi(argv[4]);
  const std::string log_path = argv[5];
  const int events = std::atoi(argv[6]);
  const int go = std::atoi(argv[7]);
  const std::string mariadb_port = argc > 8 ? argv[8] : "";
  const std::string die_at = argc > 9 ? argv[9] : "";
  const auto die_if = [&die_at](const char* point) {
    if (die_at == point) ::raise(SIGKILL);
  };

  const std::string object = vexo::CSharedMemoryBlock::ObjectName(memory);
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(capacity) + 4) != 0) return 3;
  const uint32_t word = static_cast<uint32_t>(capacity);
  const unsigned char header[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                   static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
  if (::pwrite(fd, header, 4, 0) != 4) return 3;
  ::close(fd);

  vexo::CNamedSemaphore clients;
  vexo::CNamedSemaphore server;
  vexo::CSharedMemoryBlock block;
  if (!clients.Create(1, 1, argv[2]) || !server.Create(0, 1, argv[3]) || !block.Open(memory)) return 4;
  Tell(events, "ready");
  die_if("ready");

  // The provider is blocked on the server semaphore whenever a client can
  // release it; only then does the release reach the provider and not the
  // client's own wait.
  int counter = 0;
  for (;;) {
    if (!server.Wait(vexo::CNamedSemaphore::kInfinite)) return 5;
    std::string data(static_cast<size_t>(capacity), '\0');
    size_t read = 0;
    block.Map();
    block.Read(data.data(), data.size(), &read);
    block.Unmap();
    const size_t zero = data.find('\0');
    const std::string request = data.substr(0, zero);
    if (request.rfind("CREATE\t", 0) != 0 && request.rfind("CLOSE\t", 0) != 0) {
      // Our own answer, taken back before its client waited: hand it on.
      server.Release();
      continue;
    }
    {
      std::ofstream log(log_path, std::ios::binary | std::ios::app);
      log.write(request.data(), static_cast<std::streamsize>(request.size()));
      log.put('\0');
    }
    const bool create = request.rfind("CREATE\t", 0) == 0;
    if (create) die_if("taken");
    if (Field(request, 1) == "slow") {
      Tell(events, "slow");
      AwaitGo(go);
    }
    const bool quit = Field(request, 1) == "quit";
    const std::string answer = quit ? "ERR\tbye" : Answer(request, counter, mariadb_port);
    block.Map();
    block.Write(answer.data(), answer.size(), nullptr, true);
    block.Unmap();
    if (create) die_if("written");
    server.Release();
    if (Field(request, 1) == "dead") Tell(events, "answered");
    if (create) die_if("answered");
    if (quit) break;
  }
  server.Close();
  clients.Close();
  ::shm_unlink(object.c_str());
  return 0;
}
