// The server engines beside their bare client libraries, each on a server of
// its own started for the run:
// - MariaDB: 10,000 parent rows, one child query for each, through the MySQL
//   engine's cursors, beside the same queries on one bare connection;
// - PostgreSQL through the ADO engine: 50,000 InsertRecord calls, then 5,000
//   keyed updates and 5,000 keyed deletes, beside a bare ODBC loop of
//   prepared statements, and the same at a tenth of the work.
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "database/ado/ado_engine.h"
#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/mysql/mysql_engine.h"
#include "database/stone_builder.h"
#include "servers/odbc_setup.h"

namespace {

// Compares the database engines with direct use of the client libraries on servers started for
// this process. MariaDB and PostgreSQL each hold a Fixture that starts its server on construction
// and stops it on destruction; main calls both before any benchmark runs, so that no timed loop
// includes a start. The MariaDB pair shares tables filled once and reads them only, while the
// PostgreSQL pair gets a new table for each round because it changes the rows. Failed steps in the
// measured work abort the process, so a broken run yields no figures.
constexpr int kParents = 10000;

// SetDouble fills an existing object; this wrapper makes the value usable inside an expression.
vexo::CTypedValue Double(double number) {
  vexo::CTypedValue value;
  value.SetDouble(number);
  return value;
}

// A server of the tests' fixtures, started once and stopped at exit.
class Fixture {
 public:
  // Starts the server through its script and then reads the port from the state the script left,
  // so the order of these steps is fixed. The state path holds the port key and the process ID,
  // which keeps the two servers, and runs at the same time, apart.
  Fixture(const std::string& script, const std::string& port_key) : script_(script) {
    state_ =
        (std::filesystem::temp_directory_path() / ("vexo_bench_" + port_key + std::to_string(::getpid()))).string();
    if (std::system(("'" + script_ + "' start '" + state_ + "' >/dev/null 2>&1").c_str()) != 0) std::abort();
    port_ = vexo::test::StateValue(state_, port_key);
  }
  // Every object's destructor stops the server, so the fixture is handed out by reference and not
  // copied.
  ~Fixture() { static_cast<void>(std::system(("'" + script_ + "' stop '" + state_ + "' >/dev/null 2>&1").c_str())); }
  [[nodiscard]] const std::string& port() const { return port_; }

 private:
  std::string script_;
  std::string state_;
  std::string port_;
};

// Built on the first call and destroyed when the process exits normally; later calls return the
// same running server.
const Fixture& MariaDB() {
  static const Fixture fixture(VEXO_SERVER_SCRIPTS "/mariadb_server.sh", "MARIADB_PORT");
  return fixture;
}

const Fixture& PostgreSQL() {
  static const Fixture fixture(VEXO_SERVER_SCRIPTS "/postgresql_server.sh", "POSTGRESQL_PORT");
  return fixture;
}

// Opens a plain connection that the caller must close. A null database name selects none, which
// the filling step needs because its database does not exist yet.
MYSQL* BareMariaDB(const char* database) {
  MYSQL* connection = mysql_init(nullptr);
  if (mysql_real_connect(connection, "127.0.0.1", "test", "testpw", database,
                         static_cast<unsigned>(std::atoi(MariaDB().port().c_str())), nullptr, 0) == nullptr) {
    std::abort();
  }
  return connection;
}

void FillParentsAndChildren() {
  // The initialiser of a static local runs once, so whichever MariaDB benchmark comes first
  // creates the data and the other finds it there. Both call this ahead of their timed loops.
  static const bool filled = [] {
    MYSQL* connection = BareMariaDB(nullptr);
    mysql_query(connection, "CREATE DATABASE benchshop CHARACTER SET utf8mb4");
    mysql_query(connection, "USE benchshop");
    mysql_query(connection, "CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(40))");
    mysql_query(connection,
                "CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, amount DOUBLE, note VARCHAR(40), "
                "INDEX (parent_id))");
    // All rows of a table go into one INSERT. Only the very first row has no comma in front, hence
    // the tests for i == 0 and id == 0.
    std::string parents = "INSERT INTO parent VALUES ";
    std::string children = "INSERT INTO child VALUES ";
    for (int i = 0; i < kParents; ++i) {
      parents += (i == 0 ? "(" : ",(") + std::to_string(i) + ",'Kunde " + std::to_string(i) + "')";
      for (int j = 0; j < 3; ++j) {
        // Three children for each parent, numbered without gaps: parent 2 gets the ids 6, 7 and 8
        // with the amounts 3.0, 3.5 and 4.0.
        const int id = i * 3 + j;
        children += (id == 0 ? "(" : ",(") + std::to_string(id) + "," + std::to_string(i) + "," +
                    std::to_string(id * 0.5) + ",'Größe " + std::to_string(j) + "')";
      }
    }
    if (mysql_query(connection, parents.c_str()) != 0 || mysql_query(connection, children.c_str()) != 0) std::abort();
    mysql_close(connection);
    return true;
  }();
  static_cast<void>(filled);
}

// Shared by both sides so that they ask for the same columns; the reference adds its own suffix.
std::string ChildQuery(int parent) {
  return "SELECT id, amount, note FROM child WHERE parent_id = " + std::to_string(parent);
}

// Walks all parents with one cursor and, for each, opens a second cursor on its children and reads
// every field. Server, database and connection are set up before the loop, so a round covers the
// cursors and their queries only.
void MariaDBParentChild_vexo(benchmark::State& state) {
  FillParentsAndChildren();
  std::unique_ptr<vexo::CDBServer> server(
      vexo::CreateDBServerMySQL("127.0.0.1", std::atoi(MariaDB().port().c_str()), "test", "testpw", false));
  if (!server->Initialise()) std::abort();
  vexo::CDBDatabase* database = server->OpenDatabase("benchshop", "");
  if (database == nullptr || !database->Open()) std::abort();
  for (auto _ : state) {
    vexo::CDBCursor* parents = database->CreateCursor();
    // The parent cursor stays on its row while the children are read, so a second cursor is
    // needed. It is reused for all parents, with a new statement set before each Open.
    vexo::CDBCursor* children = database->CreateCursor();
    parents->SetStatement("SELECT id, name FROM parent ORDER BY id");
    if (!parents->Open()) std::abort();
    int64_t values = 0;
    for (bool more = parents->MoveFirst(); more; more = parents->MoveNext()) {
      vexo::CTypedValue id;
      vexo::CTypedValue name;
      parents->GetFieldValue(0, id);
      parents->GetFieldValue(1, name);
      children->SetStatement(vexo::CStringEx(ChildQuery(id.GetLong())));
      if (!children->Open()) std::abort();
      for (bool row = children->MoveFirst(); row; row = children->MoveNext()) {
        for (int32_t i = 0; i < 3; ++i) {
          vexo::CTypedValue value;
          children->GetFieldValue(i, value);
          ++values;
        }
      }
    }
    // Proves that no row was lost: 10,000 parents with 3 children of 3 fields each make 90,000
    // values.
    if (values != kParents * 9) std::abort();
    // The cursors belong to this loop and are deleted in every round, while the server that their
    // database came from still exists.
    delete children;
    delete parents;
  }
}

void MariaDBParentChild_reference(benchmark::State& state) {
  FillParentsAndChildren();
  MYSQL* connection = BareMariaDB("benchshop");
  for (auto _ : state) {
    // The engine asks for its rows with " FOR UPDATE"; so does this loop.
    if (mysql_query(connection, "SELECT id, name FROM parent ORDER BY id FOR UPDATE") != 0) std::abort();
    // Storing the whole result on the client frees the connection for the child queries. With rows
    // still waiting on the server, the next query on the same connection would be refused.
    MYSQL_RES* parents = mysql_store_result(connection);
    int64_t values = 0;
    while (MYSQL_ROW parent = mysql_fetch_row(parents)) {
      const std::string name = parent[1];
      const std::string query = ChildQuery(std::atoi(parent[0])) + " FOR UPDATE";
      if (mysql_real_query(connection, query.data(), query.size()) != 0) std::abort();
      MYSQL_RES* children = mysql_store_result(connection);
      while (MYSQL_ROW child = mysql_fetch_row(children)) {
        // Columns arrive as text, so the loop converts them to numbers and copies the string, to
        // do work like that of typed field values.
        const long id = std::atol(child[0]);
        const double amount = std::atof(child[1]);
        const std::string note = child[2];
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(amount);
        // Counts the three columns of a row together, which makes the total comparable with the
        // engine's count.
        values += 3;
      }
      mysql_free_result(children);
    }
    mysql_free_result(parents);
    if (values != kParents * 9) std::abort();
  }
  mysql_close(connection);
}

BENCHMARK(MariaDBParentChild_vexo)->Name("MariaDBParentChild/vexo")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MariaDBParentChild_reference)
    ->Name("MariaDBParentChild/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// --- PostgreSQL through ODBC ------------------------------------------------

const std::string& OdbcFolder() {
  static const std::string folder = [] {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vexo_bench_odbc" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path);
    vexo::test::UseTestDrivers(path);
    std::ofstream(path + "/shop.dsn") << "[ODBC]\nDriver=PostgreSQL Unicode\nServer=127.0.0.1\nPort="
                                      << PostgreSQL().port() << "\nDatabase=shop\nUID=test\nBoolsAsChar=0\n";
    return path;
  }();
  return folder;
}

// A fresh table for each round.
void MakeTable(const char* table) {
  // This connection is local to the function, apart from the one that is measured. The "made"
  // column is filled by neither side and stays null.
  vexo::ado::Connection connection;
  connection.Open("FILEDSN=" + OdbcFolder() + "/shop.dsn", "", "");
  connection.Execute(std::string("DROP TABLE IF EXISTS ") + table);
  connection.Execute(std::string("CREATE TABLE ") + table +
                     " (id integer PRIMARY KEY, name varchar(40), amount double precision, made timestamp)");
}

// Inserts, updates and deletes through the engine. The table, the server object and the open
// database are made while the clock is paused; the server object's destruction at the end of the
// round is timed.
void AdoKeyedWrites(benchmark::State& state, int rows) {
  for (auto _ : state) {
    state.PauseTiming();
    MakeTable("bench_items");
    std::unique_ptr<vexo::CDBServer> server(vexo::CreateDBServerADO("", "", ""));
    server->Initialise();
    vexo::CDBDatabase* database = server->OpenDatabase(vexo::CStringEx(OdbcFolder() + "/shop.dsn"), "");
    if (!database->Open()) std::abort();
    state.ResumeTiming();
    for (int i = 0; i < rows; ++i) {
      vexo::CDBFieldValues values;
      values["id"] = vexo::CTypedValue(int32_t{i});
      values["name"] = vexo::CTypedValue(vexo::CStringEx("Artikel " + std::to_string(i)));
      values["amount"] = Double(i * 0.25);
      if (!database->InsertRecord("bench_items", values)) std::abort();
    }
    // Updates touch the lowest tenth of the ids and deletes the highest, so they never meet: with
    // 50,000 rows, 0 to 4,999 are updated and 49,999 down to 45,000 are deleted.
    for (int i = 0; i < rows / 10; ++i) {
      const auto stone =
          vexo::test::StoneBuilder(2).Field("id", vexo::CTypedValue(int32_t{i}), true).Field("amount", Double(1.5));
      if (!database->WriteRecord("bench_items", stone.get())) std::abort();
    }
    for (int i = 0; i < rows / 10; ++i) {
      const auto stone = vexo::test::StoneBuilder(3).Field("id", vexo::CTypedValue(int32_t{rows - 1 - i}), true);
      if (!database->WriteRecord("bench_items", stone.get())) std::abort();
    }
  }
}

// Accepts success with or without extra information and aborts on anything else. That includes
// SQL_NO_DATA, which ODBC 3 returns for an update or delete that hits no row.
void Check(SQLRETURN result) {
  if (!SQL_SUCCEEDED(result)) std::abort();
}

// The same rows, values and order as AdoKeyedWrites, with three statements that are each prepared
// once and executed many times. Preparing and freeing them, and closing the connection, count as
// timed work.
void OdbcKeyedWrites(benchmark::State& state, int rows) {
  for (auto _ : state) {
    state.PauseTiming();
    MakeTable("bench_items");
    SQLHENV environment = nullptr;
    SQLHDBC connection = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    // The ODBC version must be set before a connection handle is allocated from the environment;
    // the driver manager refuses the allocation otherwise.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    // A mutable string, because the connect call takes a non-const character pointer.
    std::string text = "FILEDSN=" + OdbcFolder() + "/shop.dsn";
    Check(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT));
    state.ResumeTiming();
    SQLHSTMT insert = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &insert);
    Check(SQLPrepare(
        insert,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO bench_items (id, name, amount) VALUES (?, ?, ?)")),
        SQL_NTS));
    // Binding stores the addresses of these variables, and SQLExecute reads their current
    // contents. They must therefore outlive the statements, and the loops only need to assign new
    // values before each call.
    SQLINTEGER id = 0;
    char name[64];
    // SQL_NTS as the length tells the driver to find the end of the name itself, so it need not be
    // set again for each row.
    SQLLEN name_length = SQL_NTS;
    double amount = 0;
    SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, name, sizeof name, &name_length);
    SQLBindParameter(insert, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &amount, 0, nullptr);
    for (int i = 0; i < rows; ++i) {
      id = i;
      std::snprintf(name, sizeof name, "Artikel %d", i);
      amount = i * 0.25;
      Check(SQLExecute(insert));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, insert);
    SQLHSTMT update = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &update);
    Check(SQLPrepare(update,
                     reinterpret_cast<SQLCHAR*>(const_cast<char*>("UPDATE bench_items SET amount = ? WHERE id = ?")),
                     SQL_NTS));
    // The parameter numbers follow the question marks in the statement: here the amount is first
    // and the id second. Both variables are the ones used for the inserts.
    SQLBindParameter(update, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &amount, 0, nullptr);
    SQLBindParameter(update, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    for (int i = 0; i < rows / 10; ++i) {
      id = i;
      amount = 1.5;
      Check(SQLExecute(update));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, update);
    SQLHSTMT remove = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, connection, &remove);
    Check(SQLPrepare(remove, reinterpret_cast<SQLCHAR*>(const_cast<char*>("DELETE FROM bench_items WHERE id = ?")),
                     SQL_NTS));
    SQLBindParameter(remove, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    for (int i = 0; i < rows / 10; ++i) {
      id = rows - 1 - i;
      Check(SQLExecute(remove));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, remove);
    // Teardown runs from the inside out: the statements are already freed, then comes the
    // disconnect, then the connection handle and last the environment it was allocated from.
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
  }
}

void AdoKeyedWrites_vexo(benchmark::State& state) { AdoKeyedWrites(state, 50000); }
void AdoKeyedWrites_reference(benchmark::State& state) { OdbcKeyedWrites(state, 50000); }
// A tenth of the rows of the large run, so that linear behaviour shows as a time ratio near ten.
void AdoKeyedWrites_small(benchmark::State& state) { AdoKeyedWrites(state, 5000); }
void AdoKeyedWrites_large(benchmark::State& state) { AdoKeyedWrites(state, 50000); }

BENCHMARK(AdoKeyedWrites_vexo)->Name("AdoKeyedWrites/vexo")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AdoKeyedWrites_reference)->Name("AdoKeyedWrites/reference")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AdoKeyedWrites_small)->Name("AdoKeyedWritesLinear/small")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AdoKeyedWrites_large)->Name("AdoKeyedWritesLinear/large")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Starts both servers up front. As static locals they are destroyed in reverse order after main
  // returns, which stops PostgreSQL first and MariaDB second.
  MariaDB();
  PostgreSQL();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
