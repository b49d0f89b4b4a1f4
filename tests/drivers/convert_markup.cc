// convert-markup IN OUT: tag markup to .rtf (or .pdf), by the ending of OUT.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "convert/converter_factories.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"
#include "workpaper/addons/markup_conversion.h"

namespace {

bool EndsWith(const std::string& text, const std::string& ending) {
  if (text.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - ending.size() + i])) != ending[i]) return false;
  }
  return true;
}

int Fail(const std::string& reason) {
  std::cerr << "convert-markup: " << reason << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: convert-markup IN OUT\n";
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  const bool pdf = EndsWith(out, ".pdf");
  if (!pdf && !EndsWith(out, ".rtf")) {
    std::cerr << "usage: convert-markup IN OUT (OUT ends in .rtf or .pdf)\n";
    return 2;
  }
  std::ifstream file(vexo::NativePath(in), std::ios::binary);
  if (!file) return Fail("cannot read " + in);
  const std::string markup((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  try {
    vexo::CAddOnManager manager;
    manager.SetConvertAddOnFactories(vexo::ConverterFactories());
    if (!manager.LoadAddOns()) return Fail("the converters could not be loaded");
    vexo::CMarkupConversion conversion(nullptr);
    conversion.SetAddOnManager(&manager);
    const auto kind = pdf ? vexo::MarkupOutput::kPdf : vexo::MarkupOutput::kRtf;
    if (!conversion.CreateWorkers(static_cast<int32_t>(kind))) return Fail("the converters could not be made");
    if (pdf) conversion.SetOutputFile(out);
    if (!conversion.ConvertDocument(markup)) {
      for (const std::string& message : conversion.GetMessages()) std::cerr << "convert-markup: " << message << "\n";
      return Fail("the markup could not be converted");
    }
    // A PDF goes to its file as it is made.
    std::string output;
    const bool made = pdf ? conversion.SaveOutputFile(out) : conversion.GetOutputText(output);
    // What the conversion left out does not stop it; the user hears of it.
    // A template refused is written without, and fails the run: its
    // messages are the reason.
    for (const std::string& message : conversion.GetMessages()) std::cerr << "convert-markup: " << message << "\n";
    if (!made) return Fail(pdf ? "cannot write " + out : "no output");
    const bool refused = conversion.Refused();
    conversion.Release();
    if (!pdf && !vexo::ReplaceFile(out, output)) return Fail("cannot write " + out);
    if (refused) return 1;
  } catch (int32_t code) {
    return Fail("converter error " + std::to_string(code));
  }
  return 0;
}
