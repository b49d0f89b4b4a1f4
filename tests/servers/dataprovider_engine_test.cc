#include "database/dataprovider/dataprovider_engine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/er_model_builder.h"
#include "database/stone_builder.h"
#include "imdb/imdb.h"
#include "platform/os/named_semaphore.h"
#include "platform/os/shared_memory_block.h"
#include "support/event_pipe.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::ERModelBuilder;

constexpr int32_t kCapacity = 4096;

std::string MariaDBPort() {
  std::ifstream file(VEXO_MARIADB_STATE);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("MARIADB_PORT=", 0) == 0) return line.substr(13);
  }
  return {};
}

DataProviderObjectNames UniqueNames() {
  // Each test its own objects: a later test must not meet an earlier one's.
  static int serial = 0;
  const std::string stem = "vexo-test-dp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + "-";
  DataProviderObjectNames names;
  names.memory = CStringEx(stem + "memory");
  names.clients = CStringEx(stem + "clients");
  names.server = CStringEx(stem + "server");
  return names;
}

// The provider process of the tests, started for one test. It says on a pipe
// when it is ready, so the test waits for that and not for a time.
class Peer {
 public:
  Peer(const DataProviderObjectNames& names, const test::TempFolder& folder, const std::string& die_at = "")
      : names_(names), log_(folder / "requests.log") {
    const std::string capacity = std::to_string(kCapacity);
    const std::string port = MariaDBPort();
    const std::string events = std::to_string(events_.write_fd());
    const std::string go = std::to_string(go_.read_fd());
    pid_ = ::fork();
    if (pid_ == 0) {
      if (events_.KeepWriteEndAcrossExec() < 0 || go_.KeepReadEndAcrossExec() < 0) ::_exit(127);
      ::execl(VEXO_DATAPROVIDER_PEER, VEXO_DATAPROVIDER_PEER, names.memory.c_str(), names.clients.c_str(),
              names.server.c_str(), capacity.c_str(), log_.c_str(), events.c_str(), go.c_str(), port.c_str(),
              die_at.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    events_.CloseWriteEnd();  // its end is the provider's end
    EXPECT_TRUE(events_.AwaitLine("ready")) << "the provider process did not start";
  }
  // A create request for the provider "quit" ends the process; one that no
  // provider took in time is sent again, unless the process has ended.
  ~Peer() {
    if (ended_) return;
    go_.CloseWriteEnd();  // a slow request that it still holds is answered
    int status = 0;
    for (;;) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;  // a failed test left it dead
      CDBServerDataProvider quit("quit", names_);
      if (!quit.Initialise()) break;  // its objects are gone: it is ending
      if (quit.OpenDatabase("-", "") == nullptr && quit.GetError().GetText() == "bye") break;
    }
    status = test::AwaitExit(pid_);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Waits until the process has ended, and tells whether a kill ended it.
  bool AwaitKill() {
    const int status = test::AwaitExit(pid_);
    ended_ = true;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // Waits until the provider tells of the event (see dataprovider_peer.cc);
  // false when it ended first.
  bool Await(std::string_view event) const { return events_.AwaitLine(event); }
  // Lets the provider answer the request of the provider "slow" that it holds.
  // The test keeps the read end too, so a provider that is gone is no signal.
  void Go() const { EXPECT_TRUE(go_.Write("1")); }

  // Every request the provider received, without its zero byte.
  [[nodiscard]] std::vector<std::string> Requests() const {
    const std::string bytes = test::ReadFile(log_);
    std::vector<std::string> requests;
    size_t start = 0;
    for (size_t zero = bytes.find('\0'); zero != std::string::npos; zero = bytes.find('\0', start)) {
      requests.push_back(bytes.substr(start, zero - start));
      start = zero + 1;
    }
    return requests;
  }

 private:
  DataProviderObjectNames names_;
  std::string log_;
  test::EventPipe events_;
  test::EventPipe go_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Removes the named objects that a killed provider left behind.
void RemoveObjects(const DataProviderObjectNames& names) {
  for (const CStringEx& name : {names.clients, names.server}) {
    CNamedSemaphore left;
    if (left.Open(name)) left.Close();  // the last holder removes it
  }
  ::shm_unlink(CSharedMemoryBlock::ObjectName(names.memory).c_str());
}

class DataProviderEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    peer = std::make_unique<Peer>(names, folder);
    server = std::make_unique<CDBServerDataProvider>("sqlite", names);
    ASSERT_TRUE(server->Initialise()) << server->GetError().GetText();
  }
  std::unique_ptr<CDBServerDataProvider> Server(const char* provider) {
    auto made = std::make_unique<CDBServerDataProvider>(provider, names);
    EXPECT_TRUE(made->Initialise()) << made->GetError().GetText();
    return made;
  }
  // The first value of the first row of a query.
  static std::string FirstValue(CDBDatabase* database, const std::string& statement) {
    CDBCursor* cursor = database->CreateCursor();
    EXPECT_NE(cursor, nullptr);
    if (cursor == nullptr) return {};
    CTypedValue value;
    EXPECT_TRUE(cursor->SetStatement(statement) && cursor->Open() && cursor->MoveFirst() &&
                cursor->GetFieldValue(0, value))
        << cursor->GetError().GetText();
    delete cursor;
    return std::string(value.GetText());
  }

  DataProviderObjectNames names = UniqueNames();
  test::TempFolder folder;
  std::unique_ptr<Peer> peer;
  std::unique_ptr<CDBServerDataProvider> server;
};

TEST(DataProviderWithoutProvider, InitialiseSaysTheProviderIsNotStarted) {
  CDBServerDataProvider server("sqlite", UniqueNames());
  EXPECT_FALSE(server.Initialise());
  EXPECT_EQ(server.GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(server.GetNativeErrorCode(), 0);
  EXPECT_EQ(server.GetError().GetText(), "DataProvider wurde nicht angesprochen - wahrscheinlich nicht gestartet!");
  EXPECT_EQ(server.OpenDatabase("x", ""), nullptr);
  EXPECT_EQ(server.GetError().GetText(), "Speicherproblem - SYNC Objekte nicht erzeugt!");
}

TEST_F(DataProviderEngine, ProviderSeesTheExactCreateAndCloseBytesAndSendsTheClientToSQLite) {
  const std::string file = folder / "shop.db";
  const std::string model = ERModelBuilder().Add({"Kunde", {{"Id", 3}, {"Name", 200}}, "", "", {}, {}}).Text();
  ASSERT_EQ(test::RunTool("sqlite3", {file, "CREATE TABLE Kunde (Id INTEGER, Name TEXT)"}).exit_code, 0);
  CDBDatabase* database = server->OpenDatabase(CStringEx(file), CStringEx(model));
  ASSERT_NE(database, nullptr) << server->GetError().GetText();
  auto* provided = static_cast<CDBDatabaseDataProvider*>(database);
  EXPECT_EQ(provided->GetToken(), "T1-" + file);
  ASSERT_EQ(provided->GetForwarded()->GetEngine(), DBEngine::kSQLite);
  EXPECT_EQ(provided->GetForwarded()->GetName(), file);
  EXPECT_EQ(server->GetEngineServer(), provided->GetForwarded()->GetServer());
  ASSERT_TRUE(database->Open()) << database->GetError().GetText();
  ASSERT_TRUE(database->WriteRecord(
      "Kunde", test::StoneBuilder(1).Field("Id", CTypedValue(int32_t{7})).Field("Name", CTypedValue("Müller")).get()))
      << database->GetError().GetText();
  EXPECT_EQ(FirstValue(database, "SELECT Name FROM Kunde WHERE Id = 7"), "Müller");
  EXPECT_EQ(test::RunTool("sqlite3", {file, "SELECT Id || '|' || Name FROM Kunde"}).output, "7|Müller\n");

  // A failure of the forwarded database reaches this database's record.
  EXPECT_FALSE(database->InsertRecord("Kunde", CDBFieldValues()));
  EXPECT_EQ(database->GetErrorCode(), provided->GetForwarded()->GetErrorCode());
  EXPECT_EQ(database->GetError().GetText(), provided->GetForwarded()->GetError().GetText());
  EXPECT_FALSE(database->GetError().GetText().empty());

  delete database;  // sends the close request
  EXPECT_EQ(server->GetEngineServer(), nullptr);
  EXPECT_TRUE(server->GetDatabaseList().empty());
  const std::vector<std::string> requests = peer->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "CREATE\tsqlite\t" + file + "\t" + model);
  EXPECT_EQ(requests[1], "CLOSE\tT1-" + file);
}

TEST_F(DataProviderEngine, SendsTheClientToTheXmlEngineAndToMariaDBAndLeavesNoPasswordInTheBlock) {
  folder.Write("data/catalog.xml", "<Catalog><Product Id=\"4\"/></Catalog>");
  const std::string model =
      ERModelBuilder().Add({"Product", {{"Id", 3}}, "catalog.xml", "/Catalog/Product", {}, {}}).Text();
  auto xml = Server("xml");
  CDBDatabase* catalog = xml->OpenDatabase(CStringEx(folder / "data"), CStringEx(model));
  ASSERT_NE(catalog, nullptr) << xml->GetError().GetText();
  EXPECT_EQ(static_cast<CDBDatabaseDataProvider*>(catalog)->GetForwarded()->GetEngine(), DBEngine::kXML);
  ASSERT_TRUE(catalog->Open()) << catalog->GetError().GetText();
  EXPECT_EQ(FirstValue(catalog, "SELECT Id FROM Product"), "4");

  ASSERT_FALSE(MariaDBPort().empty()) << "the MariaDB server of the tests is not running";
  const test::ToolResult made =
      test::RunTool("mariadb", {"--no-defaults", "-h127.0.0.1", "-P" + MariaDBPort(), "-utest", "-ptestpw"},
                    "DROP DATABASE IF EXISTS dpshop; CREATE DATABASE dpshop; CREATE TABLE dpshop.t (v INT); "
                    "INSERT INTO dpshop.t VALUES (42);");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  auto maria = Server("mariadb");
  CDBDatabase* shop = maria->OpenDatabase("dpshop", "");
  ASSERT_NE(shop, nullptr) << maria->GetError().GetText();
  EXPECT_EQ(static_cast<CDBDatabaseDataProvider*>(shop)->GetForwarded()->GetEngine(), DBEngine::kMySQL);
  ASSERT_TRUE(shop->Open()) << shop->GetError().GetText();
  EXPECT_EQ(FirstValue(shop, "SELECT v FROM t"), "42");

  // The answer carried the password; the block holds nothing of it now.
  CSharedMemoryBlock block;
  ASSERT_TRUE(block.Open(names.memory));
  ASSERT_TRUE(block.Map());
  std::string bytes(kCapacity, 'x');
  size_t read = 0;
  ASSERT_TRUE(block.Read(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(bytes.find("testpw"), std::string::npos);
  EXPECT_EQ(bytes, std::string(kCapacity, '\0'));
}

TEST_F(DataProviderEngine, RefusedAndMalformedAnswersGiveTheirTexts) {
  struct Case {
    const char* provider;
    const char* text;
    bool closes;  // a close request follows with the answer's token
  };
  const Case cases[] = {
      {"digit4", "Provider meldet einem DB Stystem, der nicht unterstützt ist!", true},
      {"short", "Antwortformat hat unerwartetem Format!", false},
      {"nobody", "Provider 'nobody' ist unbekannt", false},
  };
  size_t expected_requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    auto provider = Server(c.provider);
    EXPECT_EQ(provider->OpenDatabase("db", ""), nullptr);
    EXPECT_EQ(provider->GetErrorCode(), DB_ERR_DB_SPECIFIC);
    EXPECT_EQ(provider->GetNativeErrorCode(), 0);
    EXPECT_EQ(provider->GetError().GetText(), c.text);
    expected_requests += c.closes ? 2 : 1;
    const std::vector<std::string> requests = peer->Requests();
    ASSERT_EQ(requests.size(), expected_requests);
    if (c.closes) {
      EXPECT_EQ(requests.back().rfind("CLOSE\tT", 0), 0u) << requests.back();
    }
  }

  // An engine server that cannot open the database gives its own record, and
  // the provider hears that the token is free again.
  auto maria = Server("mariadb");
  EXPECT_EQ(maria->OpenDatabase("no_such_database", ""), nullptr);
  EXPECT_EQ(maria->GetErrorCode(), DB_ERR_DATABASE_NOT_FOUND);
  EXPECT_EQ(maria->GetEngineServer(), nullptr);
  EXPECT_EQ(peer->Requests().back().rfind("CLOSE\tT", 0), 0u);
}

TEST_F(DataProviderEngine, TabsAndOversizedModelsAreRefusedBeforeAnythingIsSent) {
  EXPECT_EQ(server->OpenDatabase("a\tb", ""), nullptr);
  EXPECT_EQ(server->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  auto tabbed = Server("sql\tite");
  EXPECT_EQ(tabbed->OpenDatabase("db", ""), nullptr);
  EXPECT_EQ(tabbed->GetErrorCode(), DB_ERR_DB_SPECIFIC);

  // The model fills the data area exactly, leaving no room for its zero byte.
  const std::string head = "CREATE\tsqlite\tdb\t";
  const std::string model(kCapacity - head.size(), 'm');
  EXPECT_EQ(server->OpenDatabase("db", CStringEx(model)), nullptr);
  EXPECT_EQ(server->GetError().GetText(), "DataProvider buffer für ERModel zu klein!");
  EXPECT_TRUE(peer->Requests().empty());

  // One byte less fits; the exchange still works after the refusals.
  const std::string name = folder / "db";
  const std::string fitting(kCapacity - ("CREATE\tsqlite\t" + name + "\t").size() - 1, 'm');
  EXPECT_NE(server->OpenDatabase(CStringEx(name), CStringEx(fitting)), nullptr) << server->GetError().GetText();
  ASSERT_EQ(peer->Requests().size(), 1u);
  EXPECT_EQ(peer->Requests()[0].size(), static_cast<size_t>(kCapacity - 1));
}

TEST_F(DataProviderEngine, EachDatabaseOwnsTheEngineServerOfItsExchange) {
  auto provider = Server("imdb");
  CDBDatabase* first = provider->OpenDatabase("first", "");
  CDBDatabase* second = provider->OpenDatabase("second", "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto* forwarded_first = static_cast<CDBDatabaseDataProvider*>(first)->GetForwarded();
  EXPECT_EQ(provider->GetEngineServer(), static_cast<CDBDatabaseDataProvider*>(second)->GetForwarded()->GetServer());
  EXPECT_NE(forwarded_first->GetServer(), provider->GetEngineServer());
  delete second;
  EXPECT_EQ(provider->GetEngineServer(), nullptr);
  EXPECT_EQ(forwarded_first->GetName(), "first");
  EXPECT_NE(first->CreateCursor(), nullptr);
  provider.reset();  // closes the first database too
  const std::vector<std::string> requests = peer->Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2], "CLOSE\tT2-second");
  EXPECT_EQ(requests[3], "CLOSE\tT1-first");
}

// Digit 3 forwards to the in-memory engine: its cursors read an instance
// that another process filled, an inner cursor made and deleted under the
// outer one.
TEST_F(DataProviderEngine, DigitThreeReadsAnInMemoryInstanceFilledByAnotherProcess) {
  const std::string base = "dpimdb" + std::to_string(::getpid());
  imdb::CImdb holder;  // keeps the instance between the processes
  ASSERT_EQ(holder.Open(nullptr, base.c_str()), 1);
  const test::ToolResult filled = test::RunTool(VEXO_IMDB_QUERY, {"--base", base},
                                                "create shared table people (id int, name varchar(20))\n"
                                                "insert into people values (1, 'Ann')\n"
                                                "insert into people values (2, 'Bob')\n");
  ASSERT_EQ(filled.output, "ok\nok\nok\n");
  auto provider = Server("imdb");
  CDBDatabase* database = provider->OpenDatabase(CStringEx(base), "");
  ASSERT_NE(database, nullptr) << provider->GetError().GetText();
  EXPECT_EQ(static_cast<CDBDatabaseDataProvider*>(database)->GetForwarded()->GetEngine(), DBEngine::kIMDB);
  CDBCursor* outer = database->CreateCursor();
  ASSERT_NE(outer, nullptr);
  ASSERT_TRUE(outer->SetStatement(CStringEx("select id, name from people order by id")) && outer->Open())
      << outer->GetError().GetText();
  std::string seen;
  ASSERT_TRUE(outer->MoveFirst());
  do {
    CTypedValue id;
    ASSERT_TRUE(outer->GetFieldValue(0, id));
    seen += FirstValue(database, "select name from people where id = " + std::to_string(id.GetLong()));
  } while (outer->MoveNext());
  EXPECT_EQ(seen, "AnnBob");
  delete outer;
  delete database;
}

TEST_F(DataProviderEngine, FourClientProcessesOf200ExchangesEachGetNoForeignAnswer) {
  std::vector<pid_t> children;
  for (int client = 0; client < 4; ++client) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int failures = 0;
      CDBServerDataProvider own("imdb", names);
      if (!own.Initialise()) ::_exit(100);
      for (int i = 0; i < 200; ++i) {
        const std::string name = "c" + std::to_string(client) + "-" + std::to_string(i);
        CDBDatabase* database = own.OpenDatabase(CStringEx(name), "");
        auto* provided = static_cast<CDBDatabaseDataProvider*>(database);
        if (provided == nullptr || provided->GetForwarded()->GetEngine() != DBEngine::kIMDB ||
            provided->GetForwarded()->GetName() != name ||
            std::string(provided->GetToken()).substr(provided->GetToken().find('-') + 1) != name) {
          if (failures++ == 0) {
            std::fprintf(stderr, "client %d, exchange %d: %s\n", client, i,
                         provided == nullptr ? own.GetError().GetText().c_str() : provided->GetToken().c_str());
          }
        }
        delete database;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<std::string> requests = peer->Requests();
  EXPECT_EQ(requests.size(), 4u * 200u * 2u);
}

// A provider killed at each point of its first exchange: the client in that
// exchange and the clients queued behind it all end with the engine's failure,
// and none of them holds the clients' semaphore after.
TEST(DataProviderKilled, EveryClientsCallEndsWithTheEnginesFailure) {
  constexpr int kClients = 3;
  for (const std::string point : {"ready", "taken", "written", "answered"}) {
    SCOPED_TRACE(point);
    const DataProviderObjectNames names = UniqueNames();
    test::TempFolder folder;
    Peer peer(names, folder, point);
    if (point == "ready") {
      ASSERT_TRUE(peer.AwaitKill());
    }
    std::vector<pid_t> children;
    for (int client = 0; client < kClients; ++client) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // The first exchange of an "answered" provider succeeds; the close
        // request and every later exchange find no provider.
        CDBServerDataProvider own("sqlite", names);
        if (!own.Initialise()) ::_exit(10);
        const std::string file = folder / ("c" + std::to_string(client) + ".db");
        for (int attempt = 0; attempt < 2; ++attempt) {
          CDBDatabase* database = own.OpenDatabase(CStringEx(file), "");
          if (database != nullptr) {
            delete database;
            continue;
          }
          const bool failed =
              own.GetErrorCode() == DB_ERR_DB_SPECIFIC &&
              own.GetError().GetText() == "DataProvider wurde nicht angesprochen - wahrscheinlich nicht gestartet!";
          ::_exit(failed ? 0 : 11);
        }
        ::_exit(12);
      }
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = -1;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    if (point != "ready") {
      EXPECT_TRUE(peer.AwaitKill());
    }
    // Nobody holds the clients' semaphore.
    CNamedSemaphore clients;
    ASSERT_TRUE(clients.Open(names.clients));
    EXPECT_TRUE(clients.Wait(0));
    clients.Release();
    clients.Close();
    RemoveObjects(names);
  }
}

// A client that takes the clients' semaphore as the engine does and is
// killed at one point of a create exchange: "held" before it writes, "written"
// with its request in the block, "signalled" once the provider may take it,
// "answered" once the provider has signalled its answer, "taken" after it
// took the answer. It says on `holding` that it holds the semaphore, and
// goes on from "held" once `queued` has its line.
[[noreturn]] void DieInExchange(const DataProviderObjectNames& names, const test::TempFolder& folder, const Peer& peer,
                                const test::EventPipe& holding, const test::EventPipe& queued,
                                const std::string& point) {
  CNamedSemaphore clients;
  CNamedSemaphore server;
  CSharedMemoryBlock block;
  test::EndWithTheTest();
  if (!clients.Open(names.clients) || !server.Open(names.server) || !block.Open(names.memory)) ::_exit(20);
  if (!clients.Take(CNamedSemaphore::kInfinite)) ::_exit(21);
  if (!holding.Write("holding\n")) ::_exit(22);
  if (!queued.AwaitLine("queued")) ::_exit(22);
  if (point == "held") ::raise(SIGKILL);
  const std::string request = "CREATE\tdead\t" + (folder / "dead.db") + "\t";
  block.Map();
  block.Write(request.data(), request.size(), nullptr, true);
  block.Unmap();
  if (point == "written") ::raise(SIGKILL);
  server.Release();
  if (point == "signalled") ::raise(SIGKILL);
  if (!peer.Await("answered")) ::_exit(23);
  if (point == "answered") ::raise(SIGKILL);
  server.Wait(CNamedSemaphore::kInfinite);
  ::raise(SIGKILL);
  ::_exit(24);
}

// A client killed at each point of its exchange, with other clients queued
// behind it: the system gives its hold on the clients' semaphore back, and
// every other client gets its own answer, none a late one meant for the dead.
// At "awaiting" the engine itself is killed while the provider works on its
// request.
TEST(DataProviderClientKilled, EveryOtherClientsCallEndsWithItsOwnAnswer) {
  constexpr int kClients = 3;
  for (const std::string point : {"held", "written", "signalled", "answered", "taken", "awaiting"}) {
    SCOPED_TRACE(point);
    const DataProviderObjectNames names = UniqueNames();
    test::TempFolder folder;
    Peer peer(names, folder);
    test::EventPipe holding;
    test::EventPipe queued;
    const pid_t dying = ::fork();
    if (dying == 0) {
      if (point != "awaiting") DieInExchange(names, folder, peer, holding, queued, point);
      CDBServerDataProvider own("slow", names);
      if (own.Initialise()) static_cast<void>(own.OpenDatabase(CStringEx(folder / "dead.db"), ""));
      ::_exit(30);
    }
    holding.CloseWriteEnd();  // so that its end ends the wait
    if (point == "awaiting") {
      ASSERT_TRUE(peer.Await("slow"));
      ASSERT_EQ(peer.Requests().size(), 1u);
    } else {
      ASSERT_TRUE(holding.AwaitLine("holding"));
    }
    // Each client says when it is about to ask, so that the dying one goes
    // on with the others started behind it.
    test::EventPipe started;
    std::vector<pid_t> children;
    for (int client = 0; client < kClients; ++client) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        test::EndWithTheTest();
        if (!started.Write("started\n")) ::_exit(13);
        CDBServerDataProvider own("sqlite", names);
        if (!own.Initialise()) ::_exit(10);
        const std::string file = folder / ("c" + std::to_string(client) + ".db");
        CDBDatabase* database = own.OpenDatabase(CStringEx(file), "");
        auto* provided = static_cast<CDBDatabaseDataProvider*>(database);
        if (provided == nullptr) {
          std::fprintf(stderr, "client %d: %s\n", client, own.GetError().GetText().c_str());
          ::_exit(11);
        }
        const std::string token(provided->GetToken());
        const bool own_answer = token.substr(token.find('-') + 1) == file;
        if (!own_answer) std::fprintf(stderr, "client %d got %s\n", client, token.c_str());
        delete database;
        ::_exit(own_answer ? 0 : 12);
      }
      children.push_back(pid);
    }
    started.CloseWriteEnd();
    for (int client = 0; client < kClients; ++client) {
      ASSERT_TRUE(started.AwaitLine("started")) << "client " << client;
    }
    ASSERT_TRUE(queued.Write("queued\n"));
    if (point == "awaiting") {
      ASSERT_EQ(::kill(dying, SIGKILL), 0);
    }
    int status = test::AwaitExit(dying);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    peer.Go();
    for (const pid_t pid : children) {
      status = test::AwaitExit(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Nobody holds the clients' semaphore, and no signal is left over.
    CNamedSemaphore clients;
    ASSERT_TRUE(clients.Open(names.clients));
    EXPECT_TRUE(clients.Wait(0));
    clients.Release();
    clients.Close();
    const std::vector<std::string> requests = peer.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& request) { return request.rfind("CREATE\tsqlite\t", 0) == 0; }),
              kClients);
  }
}

}  // namespace
}  // namespace vexo
