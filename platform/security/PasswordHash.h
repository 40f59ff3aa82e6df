#pragma once

#include <QString>

namespace quendle::security {

// Passwords are compared the way users type them into the program: trimmed and upper-cased.
QString normalizedPassword(const QString& typed);

// The work a hash costs. The program hashes at Interactive; a test that hashes many passwords may
// set Least, the library's minimum, and Interactive back at its end. A hash is checked against the
// cost set at the time (an older cost is MatchNeedsRehash).
enum class HashCost { Interactive, Least };
void setHashCost(HashCost cost);

// A salted Argon2id hash (libsodium crypto_pwhash_str) of the normalized password.
QString hashPassword(const QString& typed);

// True when the stored value is a hash made by hashPassword (not a legacy clear value).
bool isPasswordHash(const QString& stored);

enum class PasswordCheck {
    Mismatch,
    Match,
    MatchNeedsRehash, // matched a legacy clear value or an outdated hash: store hashPassword(typed)
};

// Checks a typed password against the stored value (a null QString stands for Null and never
// matches). A stored value without the hash prefix is a legacy clear password: compared once
// so that the caller can replace it with a hash.
PasswordCheck verifyPassword(const QString& typed, const QString& stored);

} // namespace quendle::security
