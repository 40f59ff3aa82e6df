#include "platform/security/PasswordHash.h"

#include "platform/error/AppError.h"

#include <QByteArray>
#include <sodium.h>

namespace quendle::security {

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(-1, "Quendle", "The password library could not be started.");
}

// Interactive limits: a sign-on stays quick while a guess costs real work.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

QString normalizedPassword(const QString& typed)
{
    return typed.trimmed().toUpper();
}

QString hashPassword(const QString& typed)
{
    ensureSodium();
    const QByteArray pw = normalizedPassword(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), pw.size(), kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw AppError(-1, "Quendle", "Not enough memory to protect the password.");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith("$argon2id$") || stored.startsWith("$argon2i$");
}

PasswordCheck verifyPassword(const QString& typed, const QString& stored)
{
    if (stored.isNull())
        return PasswordCheck::Mismatch; // a Null password never matches
    if (!isPasswordHash(stored)) {
        // Legacy clear value, compared as the program always did (typed text trimmed and
        // upper-cased, stored text upper-cased); the caller then stores hashPassword(typed).
        return stored.toUpper() == normalizedPassword(typed) ? PasswordCheck::MatchNeedsRehash : PasswordCheck::Mismatch;
    }
    ensureSodium();
    const QByteArray pw = normalizedPassword(typed).toUtf8();
    const QByteArray h = stored.toLatin1();
    if (crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) != 0)
        return PasswordCheck::Mismatch;
    return crypto_pwhash_str_needs_rehash(h.constData(), kOpsLimit, kMemLimit) != 0 ? PasswordCheck::MatchNeedsRehash
                                                                                    : PasswordCheck::Match;
}

} // namespace quendle::security
