#pragma once

#include <QString>

#include <stdexcept>

namespace campionix {

// The scrambling of the stored password. Every character is one byte, its
// code (0-255); the scrambled bytes are written as two upper-case hex digits each.
namespace Crypt {

// The three constants of the running key: start value, multiplier, addend.
inline constexpr quint16 kStart = 0x4B53;
inline constexpr quint16 kMultiplier = 0x9E37;
inline constexpr quint16 kAddend = 0x3491;

class CryptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws CryptError for a character above 255.
QString Codifica(const QString& plain);
// An odd last digit is ignored; lower-case digits are accepted; a pair that is
// not a hex number throws CryptError.
QString Decodifica(const QString& stored);

// True when every character can be scrambled (codes 0-255) and the text fits the store (255 characters).
bool storable(const QString& plain);

} // namespace Crypt

// The password store "unins000.dll": section "Accesso", key "Valore".
namespace PasswordStore {

// The stored value, empty when the file, section or key is missing; throws when the file cannot be read.
QString read(const QString& path);
// Replaces the stored value atomically; throws on failure.
void write(const QString& path, const QString& value);

// The form in which a typed password is scrambled and compared: trimmed, a-z upper-cased.
QString normalized(const QString& typed);
// True when the typed text matches the unscrambled, trimmed stored password.
bool matches(const QString& typed, const QString& unscrambled);

} // namespace PasswordStore

} // namespace campionix
