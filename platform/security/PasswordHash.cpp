#include "platform/security/PasswordHash.h"

#include "platform/error/AppError.h"

#include <QByteArray>
#include <atomic>
#include <sodium.h>

namespace quendle::security {

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(-1, "Quendle", "The password library could not be started.");
}

struct Limits {
    unsigned long long ops;
    size_t memory;
};
// Interactive limits: a sign-on stays quick while a guess costs real work.
constexpr Limits kInteractive{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
constexpr Limits kLeast{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
std::atomic<HashCost> g_cost{HashCost::Interactive};

Limits limits()
{
    return g_cost == HashCost::Least ? kLeast : kInteractive;
}
} // namespace

void setHashCost(HashCost cost)
{
    g_cost = cost;
}

QString normalizedPassword(const QString& typed)
{
    return typed.trimmed().toUpper();
}

QString hashPassword(const QString& typed)
{
    ensureSodium();
    const QByteArray pw = normalizedPassword(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const Limits l = limits();
    if (crypto_pwhash_str_alg(out, pw.constData(), pw.size(), l.ops, l.memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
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
    const Limits l = limits();
    return crypto_pwhash_str_needs_rehash(h.constData(), l.ops, l.memory) != 0 ? PasswordCheck::MatchNeedsRehash
                                                                               : PasswordCheck::Match;
}

} // namespace quendle::security
