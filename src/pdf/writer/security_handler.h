#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

// The standard security handler at revision 3 with a 128-bit key: RC4 under
// a key made per object with MD5.

using Md5Bytes = std::array<uint8_t, 16>;

// The 32-byte password padding of the PDF standard.
extern const uint8_t kPasswordPadding[32];

// A password cut or padded to 32 bytes.
[[nodiscard]] std::array<uint8_t, 32> PadPassword(std::string_view password);

// Encrypts (or, being symmetric, decrypts) the bytes in place with the key of
// object `number`. Computes O, U and the document key on first use.
int EncryptBuffer(PdfWriterContext& context, uint8_t* buffer, size_t length, int32_t number, int32_t generation);
int EncryptBuffer(PdfWriterContext& context, std::string& bytes, int32_t number, int32_t generation = 0);
// Encrypts when the document is encrypted and the bytes are not empty.
void EncryptIfNeeded(PdfWriterContext& context, std::string& bytes, int32_t number);

// Decrypts data of an encrypted input file; the password counts as the
// owner password.
int DecryptBuffer(uint8_t* data, size_t length, int32_t number, int32_t generation, std::string_view file_identifier,
                  const uint8_t* owner_value, int32_t permissions, std::string_view password, int revision,
                  int key_length_bits);

// The document key of an encrypted input file of revision 2 or 3, from its
// owner password (or, when asked, failing that its user password); nothing
// when no reading gives the stored U.
[[nodiscard]] std::optional<std::string> OpenInputFileKey(std::string_view password, const uint8_t* owner_value,
                                                          const uint8_t* user_value, const uint8_t* identifier,
                                                          int32_t permissions, int revision, int key_length_bits,
                                                          bool accept_user_password = false);
// Decrypts (or encrypts) bytes of object `number` under a document key.
void CryptWithFileKey(std::string_view file_key, uint8_t* data, size_t length, int32_t number, int32_t generation);

[[nodiscard]] Md5Bytes ComputeFileKey(std::string_view user_password, const uint8_t* owner_value,
                                      const uint8_t* identifier, int32_t permissions);
[[nodiscard]] std::array<uint8_t, 32> ComputeOwnerValue(std::string_view owner_password,
                                                        std::string_view user_password);
[[nodiscard]] std::array<uint8_t, 32> ComputeUserValue(std::string_view user_password, const uint8_t* owner_value,
                                                       const uint8_t* identifier, int32_t permissions);
// The RC4 key that encrypts O; its first key_length_bits / 8 bytes count.
[[nodiscard]] Md5Bytes ComputeOwnerKey(std::string_view password, int key_length_bits, int revision);
// The user password held in O, when `password` is the owner password.
[[nodiscard]] std::string RecoverUserPassword(std::string_view password, const uint8_t* owner_value, int revision,
                                              int key_length_bits);

// RC4. The process keeps one state, initialised afresh by every call.
struct Rc4State {
  std::array<uint8_t, 256> table{};
  uint8_t i = 0;
  uint8_t j = 0;
};
void Rc4Init(Rc4State& state, const uint8_t* key, size_t key_length);
uint8_t Rc4Byte(Rc4State& state, uint8_t byte);
void Rc4Crypt(Rc4State& state, uint8_t* bytes, size_t length);
// Starts the shared state with the key of one object.
void InitObjectKey(const uint8_t* key, size_t key_length, int32_t number, int32_t generation);

}  // namespace vexo::pdf
