#include "workpaper/addons/markup_conversion.h"

#include <new>

#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/convert_worker.h"

namespace vexo {

namespace {

constexpr int32_t kTagReaderCode = 3;
constexpr int32_t kInsertModeKeep = 6;

// The convert-to code of an output type; 0 for a type without one.
int32_t OutputCodeOf(int32_t output_type) {
  switch (static_cast<MarkupOutput>(output_type)) {
    case MarkupOutput::kRtf:
      return 2;
    case MarkupOutput::kPdf:
      return 6;
    case MarkupOutput::kInDesign:
      return 9;
    case MarkupOutput::kFdf:
      return 10;
  }
  return 0;
}

}  // namespace

CMarkupConversion::~CMarkupConversion() {
  if (manager_ == nullptr) return;
  try {
    Release();
  } catch (...) {
    // A destructor reports nothing; the registry keeps what it could not free.
  }
}

bool CMarkupConversion::SetAddOnManager(CAddOnManager* manager) {
  if (manager == nullptr) return false;
  manager_ = manager;
  return true;
}

bool CMarkupConversion::CreateWorkers(int32_t output_type) {
  if (manager_ == nullptr) return false;
  const int32_t code = OutputCodeOf(output_type);
  if (code == 0) return false;
  output_code_ = code;
  Release();
  input_ = manager_->CreateConvertWorkerFrom(kTagReaderCode);
  if (input_ == nullptr) return false;
  input_->SetProgress(progress_);
  input_->messages.clear();  // a worker may come back for another conversion
  input_->refused = false;
  if (!manager_->HasConvertToAddOn(output_code_)) return false;
  output_ = manager_->CreateConvertWorkerTo(output_code_);
  if (output_ == nullptr) return false;
  output_->messages.clear();
  output_->refused = false;
  input_->Connect(output_);
  return true;
}

bool CMarkupConversion::SetPassword(const std::string& owner, const std::string& user, int32_t permissions) {
  if (output_ == nullptr) return false;
  const int32_t kind = output_->GetOutputKind();
  if (kind != 0 && kind != 4) return false;
  return output_->SetPassword(owner, user, permissions);
}

bool CMarkupConversion::SetDocumentInfo(int32_t kind, const std::string& text) {
  if (output_ == nullptr || text.empty()) return true;
  return output_->SetDocumentInfo(kind, text);
}

// Memory that runs out while converting or writing fails that step: the
// conversion runs inside the host, whose process it must never end.
bool CMarkupConversion::Convert(const std::string& markup) try {
  if (input_ == nullptr || output_ == nullptr) return false;
  return input_->Convert(markup, std::string(), kInsertModeKeep);
} catch (const std::bad_alloc&) {
  return false;
}

bool CMarkupConversion::ConvertDocument(const std::string& markup) {
  if (output_ == nullptr) return false;
  output_->SetOnlyText(true);
  const bool converted = Convert(markup);
  output_->SetOnlyText(false);
  return converted;
}

PieceReading CMarkupConversion::ConvertDocumentPiece(std::string_view piece, bool last) {
  if (input_ == nullptr || output_ == nullptr) return PieceReading::kFailed;
  output_->SetOnlyText(true);
  PieceReading reading = PieceReading::kFailed;
  try {
    reading = input_->ConvertPiece(piece, last);
  } catch (const std::bad_alloc&) {
    reading = PieceReading::kFailed;
  }
  if (last || reading != PieceReading::kRead) output_->SetOnlyText(false);
  return reading;
}

std::vector<std::string> CMarkupConversion::GetMessages() const {
  std::vector<std::string> messages;
  for (const CConvertWorker* worker :
       {static_cast<const CConvertWorker*>(input_), static_cast<const CConvertWorker*>(output_)}) {
    if (worker != nullptr) messages.insert(messages.end(), worker->messages.begin(), worker->messages.end());
  }
  return messages;
}

bool CMarkupConversion::Refused() const {
  return (input_ != nullptr && input_->refused) || (output_ != nullptr && output_->refused);
}

void CMarkupConversion::SetOutputFile(const std::string& path) {
  if (output_ != nullptr) output_->SetOutputFile(path);
}

bool CMarkupConversion::SaveOutputFile(const std::string& path) try {
  if (input_ == nullptr || output_ == nullptr) return false;
  return output_->SaveOutputFile(path);
} catch (const std::bad_alloc&) {
  return false;
}

bool CMarkupConversion::GetOutputBuffer(std::unique_ptr<uint8_t[]>& buffer, int64_t& length) try {
  if (input_ == nullptr || output_ == nullptr) return false;
  if (!output_->HasOutputBuffer(output_code_)) return true;
  int64_t size = 0;
  output_->GetOutputBuffer(output_code_, nullptr, size);
  if (size <= 0) return false;
  auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(size) + 1);
  block[static_cast<size_t>(size)] = 0;
  int64_t room = size + 1;
  if (!output_->GetOutputBuffer(output_code_, block.get(), room)) {
    buffer.reset();
    length = 0;
    return false;
  }
  buffer = std::move(block);
  length = size;
  return true;
} catch (const std::bad_alloc&) {
  buffer.reset();
  length = 0;
  return false;
}

bool CMarkupConversion::GetOutputText(std::string& text) try {
  if (output_code_ == 2 && output_ != nullptr) {
    text = output_->GetOutputText(2);
    return true;
  }
  std::unique_ptr<uint8_t[]> buffer;
  int64_t length = 0;
  if (!GetOutputBuffer(buffer, length)) return false;
  text.clear();
  if (buffer != nullptr) {
    const char* bytes = reinterpret_cast<const char*>(buffer.get());
    size_t end = 0;
    while (end < static_cast<size_t>(length) && bytes[end] != '\0') ++end;
    text.assign(bytes, end);
  }
  return true;
} catch (const std::bad_alloc&) {
  text.clear();
  return false;
}

bool CMarkupConversion::Release() {
  if (manager_ == nullptr) return false;
  CConvertWorkerFrom* input = input_;
  CConvertWorkerTo* output = output_;
  input_ = nullptr;
  output_ = nullptr;
  if (input != nullptr) {
    if (input->output() != nullptr) input->Disconnect();
    manager_->ReleaseConvertWorkerFrom(input);
  }
  if (output != nullptr) manager_->ReleaseConvertWorkerTo(output);
  return true;
}

}  // namespace vexo
