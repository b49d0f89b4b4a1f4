// A generated disk file of 100 MB fetched from the test peer of the web
// service, against curl posting the same request to the same peer and
// base64 -d decoding the answer's content. Both sides write the file. The
// counter peak_mb is the process's peak resident size after our download.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "remote/client/web_service_client.h"
#include "remote/service_peer.h"
#include "support/temp_folder.h"

namespace {

// Times the client fetching one large generated file from a local peer, and a shell pipeline doing
// the same job. Setup writes the file, starts the peer, logs the client in, starts the run that
// offers the file, and stores a ready request for curl. Shared builds that Setup once, before the
// first timed loop, and both benchmarks use it.
constexpr size_t kFileSize = 100U * 1024 * 1024;

// Members are destroyed in reverse order: the client goes before the peer it talks to, and the
// folder goes last because the others use files in it.
struct Setup {
  vexo::test::TempFolder folder;
  std::unique_ptr<vexo::test::ServicePeer> peer;
  vexo::remote::CWebServiceClient client;
  std::string request_file;

  Setup() {
    // Written in pieces, so that the peak resident size is the download's.
    const std::string big = folder / "big.bin";
    {
      std::ofstream out(big, std::ios::binary);
      std::string piece(1024 * 1024, '\0');
      uint32_t seed = 1;
      for (size_t written = 0; written < kFileSize; written += piece.size()) {
        // A generator with a fixed start value gives the same bytes in every run. The
        // multiplication wraps at 32 bits, and the top byte is taken because the low bits repeat
        // quickly: the first state, 1103527590, gives 65.
        for (char& byte : piece) byte = static_cast<char>((seed = seed * 1103515245U + 12345U) >> 24);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }
    }
    peer = std::make_unique<vexo::test::ServicePeer>(
        R"({"accounts": {"anna": "secret"}, "run": {"polls": [], "final": {"exec_result": true},
            "disk_files": [{"id": "D1", "name": "big.bin", "path": )" +
        vexo::test::JsonText(big) + "}]}}");
    client.SetEndpoint("127.0.0.1", peer->port());
    // The order matters: the request below needs the user ID from the login and the operation ID
    // from the run's result text.
    client.LogIn("anna", "secret");
    client.ExecIFS(true, nullptr, false, false, "Catalogue", "", "", "", "");
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:VexoWEBService=\"urn:VexoWEBService\">"
        "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<VexoWEBService:GetGeneratedDiskFile><sUserID>" +
        client.user_id() + "</sUserID><sLongOperationID>" + client.run_thread().GetResultText() +
        "</sLongOperationID><sDiskFileID>D1</sDiskFileID></VexoWEBService:GetGeneratedDiskFile></SOAP-ENV:Body>"
        "</SOAP-ENV:Envelope>";
    request_file = folder / "request.gz";
    // The request is compressed once here, since curl sends the file as it is under a gzip
    // Content-Encoding. gzclose writes the remaining data, so it must come before curl reads the
    // file.
    gzFile out = gzopen(request_file.c_str(), "wb6");
    gzwrite(out, envelope.data(), static_cast<unsigned>(envelope.size()));
    gzclose(out);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void Download(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string target = setup.folder / "ours.bin";
  for (auto _ : state) {
    if (!setup.client.DownloadGeneratedDiskFile("D1", target)) state.SkipWithError("download failed");
  }
  // ru_maxrss is a high-water mark over the life of the process, in kilobytes on Linux, so 51200
  // becomes 50 MB. RUSAGE_SELF leaves out child processes.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(Download)->Name("GeneratedFile100MB/vexo")->Unit(benchmark::kMillisecond)->Iterations(3);

void CurlBase64(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string command =
      "curl -s -H 'Content-Encoding: gzip' -H 'Content-Type: text/xml; charset=utf-8' -H 'SOAPAction:' "
      "--data-binary @" +
      setup.request_file + " http://127.0.0.1:" + std::to_string(setup.peer->port()) +
      "/VexoWEBService | sed -e 's/.*<file>//' -e 's/<.file>.*//' | base64 -d > " + (setup.folder / "curl.bin");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
}
BENCHMARK(CurlBase64)->Name("GeneratedFile100MB/reference")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
