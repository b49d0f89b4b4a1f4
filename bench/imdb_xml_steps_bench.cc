// The compiled road's XML steps: loading a 20 MB file beside a bare expat
// parse of it, and a distinct set and the deletion of siblings at two sizes.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/op_table.h"
#include "imdb/compiled/token.h"
#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/xml_table.h"

namespace {

using namespace vexo::imdb;
using namespace vexo::imdb::compiled;

// Drives the engine directly, without statement text: loads go through BeginXmlLoad, LoadXmlFile
// and FreeRunState, and the sibling deletion runs a hand-assembled list of op words. The two load
// benchmarks read the same generated file, so their times can be set side by side. The other two
// run at 5,000 and 50,000 items, where linear work shows a ratio near ten. Tables live in one
// shared database and are replaced by name through NewTable, and a failed step aborts the run.
CImdb& Database() {
  static CImdb db;
  static const bool open = db.Open(nullptr, ("xmlsteps" + std::to_string(::getpid())).c_str()) == 1;
  if (!open) std::abort();
  return db;
}

// Writes the file once per process and hands the same path to later calls. The path does not carry
// the size, so callers in one process must agree on it, as both load benchmarks do with 20.
std::string File(int megabytes) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vexo_xml_steps_" + std::to_string(::getpid()) + ".xml")).string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tables>\n";
  // The size is tested before each record, so the file passes the limit of 20 * 1024 * 1024 =
  // 20,971,520 bytes by less than one record, plus the closing tag. The escaped bytes are two-byte
  // UTF-8 characters, which puts non-ASCII text in every record.
  for (size_t r = 0; static_cast<size_t>(out.tellp()) < static_cast<size_t>(megabytes) * 1024 * 1024; ++r)
    out << "  <record id=\"" << r << "\"><Nr>" << r << "</Nr><Text>Wert " << r
        << " gr\xc3\xbc\xc3\x9f</Text><Note>a longer note that pads the record out</Note></record>\n";
  out << "</tables>\n";
  return path;
}

// Replaces whatever table an earlier iteration left under this name. The drop's outcome is ignored
// because on the first call there is nothing to drop.
CImdbTable* NewTable(const std::string& name) {
  CImdbInstance& db = Database().Instance();
  uint32_t ignored = 0;
  db.DropTableByName(name.c_str(), static_cast<uint32_t>(name.size()), &ignored);
  uint32_t code = 0;
  CImdbTable* table = ImdbCreateXmlTable(db, false, name.c_str(), 0, &code);
  if (!table) std::abort();
  return table;
}

void LoadFile(benchmark::State& state) {
  const std::string file = File(20);
  CImdbEngine engine;
  engine.instance = &Database().Instance();
  for (auto _ : state) {
    // This runs inside the timed loop, so from the second iteration on the time includes dropping
    // the previously loaded table.
    CImdbTable* table = NewTable("loaded");
    ImdbSetCurrentEngine(&engine);
    engine.BeginXmlLoad(table, nullptr, 0);
    if (!engine.LoadXmlFile(file.c_str())) std::abort();
    engine.FreeRunState();
    benchmark::DoNotOptimize(table->count);
  }
}
BENCHMARK(LoadFile)->Name("Load20MB/vexo")->Unit(benchmark::kMillisecond);

void LoadFileExpat(benchmark::State& state) {
  const std::string file = File(20);
  // With a buffer of 1 MiB, a file slightly over 20 MiB reaches the parser in 21 pieces: 20 full
  // ones and a short one.
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    size_t elements = 0;
    XML_SetUserData(parser, &elements);
    // The handlers make expat pay for a callback per start tag, end tag and piece of text; only
    // start tags are counted, through the user data pointer.
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(data); },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    FILE* f = std::fopen(file.c_str(), "rb");
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
      XML_Parse(parser, buffer.data(), static_cast<int>(got), 0);
    // An empty piece with the final flag set tells expat that the document is complete, since the
    // read loop passes 0 for each piece.
    XML_Parse(parser, "", 0, 1);
    std::fclose(f);
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(elements);
  }
}
BENCHMARK(LoadFileExpat)->Name("Load20MB/reference")->Unit(benchmark::kMillisecond);

void DistinctSet(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<std::string> values;
  // 7919 shares no factor with 5,000 or 50,000, so the products modulo n hit each number below n
  // exactly once, in scattered order. For n = 5,000 the values start 0, 2919, 838; no string
  // repeats, and the set grows to n entries.
  for (size_t i = 0; i < n; ++i) values.push_back("value " + std::to_string(i * 7919 % n));
  CImdbEngine engine;
  engine.instance = &Database().Instance();
  for (auto _ : state) {
    ImdbDistinctSet set;
    size_t fresh = 0;
    for (const std::string& v : values) fresh += !engine.AddDistinctString(v.c_str(), &set);
    // The set is filled anew in each iteration, so its contents are released here, within the
    // timed part.
    engine.FreeDistinctSet(&set);
    benchmark::DoNotOptimize(fresh);
  }
}
BENCHMARK(DistinctSet)->Name("DistinctSet/vexo")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void DeleteSiblings(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::string xml = "<r>";
  for (size_t i = 0; i < n; ++i) xml += "<c>" + std::to_string(i) + "</c>";
  xml += "</r>";
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("vexo_siblings_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".xml"))
                               .string();
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // the loop loads it.
  std::ofstream(file, std::ios::binary) << xml;
  CImdbEngine engine;
  engine.instance = &Database().Instance();
  for (auto _ : state) {
    // Deleting uses up the table, so each iteration loads a new one. The load and the building of
    // the code are kept off the clock; Execute, FreeResult and the final check are on it.
    state.PauseTiming();
    CImdbTable* table = NewTable("siblings");
    ImdbSetCurrentEngine(&engine);
    engine.BeginXmlLoad(table, nullptr, 0);
    if (!engine.LoadXmlFile(file.c_str())) std::abort();
    engine.FreeRunState();
    // Paths are written with the table's token numbers, not with element names. If r were 5 and c
    // were 6, bind would get the path "5" and target ".6".
    const uint32_t r = engine.instance->FindToken(table, "r");
    const uint32_t c = engine.instance->FindToken(table, "c");
    ImdbToken bind{};
    bind.kind = kValueColumn;
    bind.table = table;
    std::string step = std::to_string(r);
    // The tokens point into step and child, and the code holds the addresses of bind and target,
    // so all four must stay alive and unchanged until Execute returns.
    bind.pathText = step.data();
    bind.pathLength = static_cast<int32_t>(step.size());
    ImdbToken target = bind;
    std::string child = "." + std::to_string(c);
    target.pathText = child.data();
    target.pathLength = static_cast<int32_t>(child.size());
    std::vector<ImdbWord> code = {kRowPointerBytes};
    // A push takes two words, the handler and the address of its token; the other ops used here
    // take one.
    auto push = [&](const ImdbToken* t) {
      code.push_back(ImdbHandlerWord(kOpPush));
      code.push_back(reinterpret_cast<ImdbWord>(t));
    };
    // The order matters: bind is pushed before the path scan and again before the outer loop op,
    // then target before the delete. With the leading row size word the program has 11 words and
    // ends in kOpStop.
    push(&bind);
    code.push_back(ImdbHandlerWord(kOpForPathScan));
    push(&bind);
    code.push_back(ImdbHandlerWord(kOpForOuter));
    push(&target);
    code.push_back(ImdbHandlerWord(kOpXqlDeleteNodes));
    code.push_back(ImdbHandlerWord(kOpStop));
    state.ResumeTiming();
    uint32_t error = 0;
    vexo::imdb::compiled::CImdbCursor* result = nullptr;
    if (!engine.Execute(code.data(), &error, &result, nullptr)) std::abort();
    engine.FreeResult(result);
    if (table->count > 3) std::abort();  // the token rows and r remain
  }
}
BENCHMARK(DeleteSiblings)->Name("DeleteSiblings/vexo")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
