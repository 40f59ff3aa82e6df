#include "platform/staging/CalcRecord.h"

#include <cstring>

namespace quendle::staging {

std::int32_t CalcRecord::flagBits() const
{
    const std::uint32_t v = std::uint32_t(flags[0]) | (std::uint32_t(flags[1]) << 8) | (std::uint32_t(flags[2]) << 16) |
                            (std::uint32_t(flags[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void CalcRecord::setFlagBits(std::int32_t bits)
{
    const auto v = static_cast<std::uint32_t>(bits);
    for (int i = 0; i < 4; ++i)
        flags[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

CalcRecord EmptyCalcRecord()
{
    CalcRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

void PutInput(CalcRecord& record, int offset, int width, const QByteArray& text)
{
    auto* bytes = reinterpret_cast<char*>(&record) + offset;
    std::memset(bytes, ' ', std::size_t(width));
    std::memcpy(bytes, text.constData(), std::size_t(std::min<qsizetype>(text.size(), width)));
}

QByteArray FieldText(const char* field, std::size_t width)
{
    const auto* end = static_cast<const char*>(std::memchr(field, 0, width));
    return QByteArray(field, end ? end - field : qsizetype(width));
}

void PutOutput(char* field, std::size_t width, const QByteArray& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.constData(), std::min<std::size_t>(std::size_t(text.size()), width));
}

} // namespace quendle::staging
