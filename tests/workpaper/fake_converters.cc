#include "tests/workpaper/fake_converters.h"

#include <map>
#include <memory>

namespace vexo::testing {

namespace {

std::map<int32_t, FakeOutput*>& LastOutputs() {
  static std::map<int32_t, FakeOutput*> outputs;
  return outputs;
}
FakeReader*& LastReader() {
  static FakeReader* reader = nullptr;
  return reader;
}

class ReaderAddOn : public CConvertFromAddOn {
 public:
  using CConvertFromAddOn::CConvertFromAddOn;
  CConvertWorkerFrom* CreateWorker() override {
    auto reader = std::make_unique<FakeReader>();
    reader->succeed = NextFakes().reader_succeeds;
    LastReader() = reader.get();
    CConvertWorkerFrom* made = reader.get();
    AddWorker(std::move(reader));
    return made;
  }
};

template <int32_t kType>
class OutputAddOn : public CConvertToAddOn {
 public:
  using CConvertToAddOn::CConvertToAddOn;
  CConvertWorkerTo* CreateWorker() override {
    auto output = std::make_unique<FakeOutput>(kType, &FakeOutputLog());
    output->document = NextFakes().document;
    LastOutputs()[kType] = output.get();
    CConvertWorkerTo* made = output.get();
    AddWorker(std::move(output));
    return made;
  }
};

template <typename AddOn>
bool Destroy(AddOn* add_on) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnDestroy);
  add_on->ReleaseAllWorkers();
  delete add_on;
  return true;
}

}  // namespace

CConvertAddOnFactories FakeConverterFactories() {
  CConvertAddOnFactories factories;
  factories.create_tag = [](CAddOnManager* registry) -> CConvertFromAddOn* { return new ReaderAddOn(registry); };
  factories.destroy_tag = Destroy<CConvertFromAddOn>;
  factories.create_rtf = [](CAddOnManager* registry) -> CConvertToAddOn* { return new OutputAddOn<2>(registry); };
  factories.destroy_rtf = Destroy<CConvertToAddOn>;
  factories.create_pdf = [](CAddOnManager* registry) -> CConvertToAddOn* { return new OutputAddOn<6>(registry); };
  factories.destroy_pdf = Destroy<CConvertToAddOn>;
  return factories;
}

FakeSettings& NextFakes() {
  static FakeSettings settings;
  return settings;
}

std::vector<std::string>& FakeOutputLog() {
  static std::vector<std::string> log;
  return log;
}

FakeOutput* LastFakeOutput(int32_t type) { return LastOutputs()[type]; }
FakeReader* LastFakeReader() { return LastReader(); }

}  // namespace vexo::testing
