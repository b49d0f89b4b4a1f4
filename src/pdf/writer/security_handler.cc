#include "pdf/writer/security_handler.h"

#include <algorithm>
#include <cstring>

#include "foundation/md5_digest.h"
#include "pdf/document/pdf_document.h"

namespace vexo::pdf {

const uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                      0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                      0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

constexpr size_t kKeyLength = 16;

// The one RC4 state of the process; every call starts it afresh.
Rc4State g_rc4;

Md5Bytes Md5(std::initializer_list<std::pair<const void*, size_t>> parts) {
  CMd5Digest digest;
  for (const auto& [bytes, count] : parts) digest.Update(bytes, count);
  Md5Bytes out;
  digest.Final(out.data());
  return out;
}

// MD5 of the digest's first `length` bytes, 50 times over.
void Rehash50(Md5Bytes& digest, size_t length) {
  for (int i = 0; i < 50; ++i) digest = Md5({{digest.data(), length}});
}

std::array<uint8_t, 4> PermissionBytes(int32_t permissions) {
  const auto p = static_cast<uint32_t>(permissions);
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
          static_cast<uint8_t>(p >> 24)};
}

// RC4 with the key, then with the key XOR-ed with each of `rounds`.
void Rc4Rounds(uint8_t* bytes, size_t length, const uint8_t* key, size_t key_length, int first, int last, int step) {
  Rc4State state;
  for (int round = first; step > 0 ? round <= last : round >= last; round += step) {
    uint8_t round_key[16];
    for (size_t k = 0; k < key_length; ++k) round_key[k] = static_cast<uint8_t>(key[k] ^ round);
    Rc4Init(state, round_key, key_length);
    Rc4Crypt(state, bytes, length);
  }
}

Md5Bytes FileKey(std::string_view user_password, const uint8_t* owner_value, const uint8_t* identifier,
                 int32_t permissions, int revision, size_t key_length) {
  const auto padded = PadPassword(user_password);
  const auto p = PermissionBytes(permissions);
  Md5Bytes key = Md5({{padded.data(), 32}, {owner_value, 32}, {p.data(), 4}, {identifier, 16}});
  if (revision >= 3) Rehash50(key, key_length);
  return key;
}

}  // namespace

std::array<uint8_t, 32> PadPassword(std::string_view password) {
  std::array<uint8_t, 32> out{};
  const size_t n = std::min<size_t>(password.size(), 32);
  std::memcpy(out.data(), password.data(), n);
  std::memcpy(out.data() + n, kPasswordPadding, 32 - n);
  return out;
}

void Rc4Init(Rc4State& state, const uint8_t* key, size_t key_length) {
  for (int i = 0; i < 256; ++i) state.table[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state.table[i] + key[i % key_length]);
    std::swap(state.table[i], state.table[j]);
  }
  state.i = state.j = 0;
}

uint8_t Rc4Byte(Rc4State& state, uint8_t byte) {
  state.i = static_cast<uint8_t>(state.i + 1);
  state.j = static_cast<uint8_t>(state.j + state.table[state.i]);
  std::swap(state.table[state.i], state.table[state.j]);
  return byte ^ state.table[static_cast<uint8_t>(state.table[state.i] + state.table[state.j])];
}

void Rc4Crypt(Rc4State& state, uint8_t* bytes, size_t length) {
  for (size_t k = 0; k < length; ++k) bytes[k] = Rc4Byte(state, bytes[k]);
}

Md5Bytes ComputeFileKey(std::string_view user_password, const uint8_t* owner_value, const uint8_t* identifier,
                        int32_t permissions) {
  return FileKey(user_password, owner_value, identifier, permissions, 3, kKeyLength);
}

// From revision 3 on, the 50 rounds hash as many bytes as the key has, as
// for the file key: a 40-bit key of revision 3 rehashes 5 bytes.
Md5Bytes ComputeOwnerKey(std::string_view password, int key_length_bits, int revision) {
  const auto padded = PadPassword(password);
  Md5Bytes key = Md5({{padded.data(), 32}});
  if (revision >= 3) Rehash50(key, static_cast<size_t>(std::clamp(key_length_bits / 8, 5, 16)));
  return key;
}

std::array<uint8_t, 32> ComputeOwnerValue(std::string_view owner_password, std::string_view user_password) {
  const Md5Bytes key = ComputeOwnerKey(owner_password, 128, 3);
  std::array<uint8_t, 32> value = PadPassword(user_password);
  Rc4Rounds(value.data(), 32, key.data(), kKeyLength, 0, 19, 1);
  return value;
}

std::array<uint8_t, 32> ComputeUserValue(std::string_view user_password, const uint8_t* owner_value,
                                         const uint8_t* identifier, int32_t permissions) {
  const Md5Bytes key = ComputeFileKey(user_password, owner_value, identifier, permissions);
  Md5Bytes hash = Md5({{kPasswordPadding, 32}, {identifier, 16}});
  Rc4Rounds(hash.data(), 16, key.data(), kKeyLength, 0, 19, 1);
  std::array<uint8_t, 32> value{};
  std::memcpy(value.data(), hash.data(), 16);
  return value;
}

std::string RecoverUserPassword(std::string_view password, const uint8_t* owner_value, int revision,
                                int key_length_bits) {
  const size_t n = revision >= 3 ? static_cast<size_t>(std::clamp(key_length_bits / 8, 5, 16)) : 5;
  const Md5Bytes key = ComputeOwnerKey(password, key_length_bits, revision);
  uint8_t padded[32];
  std::memcpy(padded, owner_value, 32);
  if (revision >= 3) {
    Rc4Rounds(padded, 32, key.data(), n, 19, 0, -1);
  } else {
    Rc4Rounds(padded, 32, key.data(), n, 0, 0, 1);
  }
  // The password ends where the rest equals the start of the padding.
  for (size_t length = 0; length <= 32; ++length) {
    if (std::memcmp(padded + length, kPasswordPadding, 32 - length) == 0) {
      return std::string(reinterpret_cast<const char*>(padded), length);
    }
  }
  return std::string(reinterpret_cast<const char*>(padded), 32);
}

void InitObjectKey(const uint8_t* key, size_t key_length, int32_t number, int32_t generation) {
  const uint8_t suffix[5] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                             static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(generation),
                             static_cast<uint8_t>(generation >> 8)};
  const Md5Bytes object_key = Md5({{key, key_length}, {suffix, 5}});
  Rc4Init(g_rc4, object_key.data(), std::min<size_t>(key_length + 5, 16));
}

int EncryptBuffer(PdfWriterContext& context, uint8_t* buffer, size_t length, int32_t number, int32_t generation) {
  if (context.file_identifier.empty()) context.file_identifier = kFileIdentifiers[0];
  std::string identifier;
  HexToBytes(context.file_identifier, identifier);
  identifier.resize(16, '\0');
  const auto* id_bytes = reinterpret_cast<const uint8_t*>(identifier.data());
  if (!context.owner_value_set) {
    context.owner_value = ComputeOwnerValue(context.owner_password, context.user_password);
    context.owner_value_set = true;
  }
  if (!context.document_key_set) {
    context.document_key =
        ComputeFileKey(context.user_password, context.owner_value.data(), id_bytes, context.permissions);
    context.document_key_set = true;
  }
  if (!context.user_value_set) {
    context.user_value =
        ComputeUserValue(context.user_password, context.owner_value.data(), id_bytes, context.permissions);
    context.user_value_set = true;
  }
  InitObjectKey(context.document_key.data(), kKeyLength, number, generation);
  if (buffer != nullptr) Rc4Crypt(g_rc4, buffer, length);
  return 1;
}

int EncryptBuffer(PdfWriterContext& context, std::string& bytes, int32_t number, int32_t generation) {
  return EncryptBuffer(context, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), number, generation);
}

void EncryptIfNeeded(PdfWriterContext& context, std::string& bytes, int32_t number) {
  if (!bytes.empty() && IsEncrypted(context)) EncryptBuffer(context, bytes, number, 0);
}

int DecryptBuffer(uint8_t* data, size_t length, int32_t number, int32_t generation, std::string_view file_identifier,
                  const uint8_t* owner_value, int32_t permissions, std::string_view password, int revision,
                  int key_length_bits) {
  const size_t n = revision >= 3 ? static_cast<size_t>(std::clamp(key_length_bits / 8, 5, 16)) : 5;
  std::string identifier;
  HexToBytes(file_identifier, identifier);
  identifier.resize(16, '\0');
  const std::string user = RecoverUserPassword(password, owner_value, revision, key_length_bits);
  const Md5Bytes key =
      FileKey(user, owner_value, reinterpret_cast<const uint8_t*>(identifier.data()), permissions, revision, n);
  InitObjectKey(key.data(), n, number, generation);
  Rc4Crypt(g_rc4, data, length);
  return 1;
}

std::optional<std::string> OpenInputFileKey(std::string_view password, const uint8_t* owner_value,
                                            const uint8_t* user_value, const uint8_t* identifier, int32_t permissions,
                                            int revision, int key_length_bits, bool accept_user_password) {
  if (revision != 2 && revision != 3) return std::nullopt;
  const size_t n = revision >= 3 ? static_cast<size_t>(std::clamp(key_length_bits / 8, 5, 16)) : 5;
  // The key that a user password gives, when U confirms it.
  auto confirmed = [&](std::string_view user) -> std::optional<std::string> {
    const Md5Bytes key = FileKey(user, owner_value, identifier, permissions, revision, n);
    if (revision == 2) {
      uint8_t value[32];
      std::memcpy(value, kPasswordPadding, 32);
      Rc4Rounds(value, 32, key.data(), n, 0, 0, 1);
      if (std::memcmp(value, user_value, 32) != 0) return std::nullopt;
    } else {
      Md5Bytes hash = Md5({{kPasswordPadding, 32}, {identifier, 16}});
      Rc4Rounds(hash.data(), 16, key.data(), n, 0, 19, 1);
      if (std::memcmp(hash.data(), user_value, 16) != 0) return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(key.data()), n);
  };
  if (auto key = confirmed(RecoverUserPassword(password, owner_value, revision, key_length_bits))) return key;
  if (!accept_user_password) return std::nullopt;
  return confirmed(password);
}

void CryptWithFileKey(std::string_view file_key, uint8_t* data, size_t length, int32_t number, int32_t generation) {
  InitObjectKey(reinterpret_cast<const uint8_t*>(file_key.data()), file_key.size(), number, generation);
  Rc4Crypt(g_rc4, data, length);
}

}  // namespace vexo::pdf
