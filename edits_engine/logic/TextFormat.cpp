#include "edits_engine/logic/TextFormat.h"

#include "edits_engine/logic/LogicErrors.h"

#include <algorithm>

namespace trelka::logic {

namespace {

std::string digitsOf(uint32_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string d;
    do {
        d.push_back(set[v % base]);
        v /= base;
    } while (v != 0);
    std::reverse(d.begin(), d.end());
    return d;
}

bool readCount(std::string_view f, size_t& i, size_t& n) {
    n = 0;
    bool any = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        n = std::min<size_t>(n * 10 + static_cast<size_t>(f[i] - '0'), 100000);
        ++i;
        any = true;
    }
    return any;
}

}  // namespace

int32_t formatInteger(std::string_view format, int32_t value, std::string& out) {
    format = format.substr(0, std::min<size_t>(format.size(), 79));
    std::string text;
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            text.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            text.push_back('%');
            ++i;
            continue;
        }
        ++i;
        bool left = false, plus = false, space = false, alt = false, zero = false;
        for (; i < format.size(); ++i) {
            char f = format[i];
            if (f == '-') left = true;
            else if (f == '+') plus = true;
            else if (f == ' ') space = true;
            else if (f == '#') alt = true;
            else if (f == '0') zero = true;
            else break;
        }
        size_t width = 0, precision = 0;
        readCount(format, i, width);
        bool hasPrecision = false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            hasPrecision = true;
            readCount(format, i, precision);
        }
        int lengthBits = 32;
        if (i < format.size() && format[i] == 'h') {
            lengthBits = 16;
            if (++i < format.size() && format[i] == 'h') {
                lengthBits = 8;
                ++i;
            }
        } else if (i < format.size() && format[i] == 'l') {
            ++i;  // long is 32 bits in the logic
        }
        if (i >= format.size()) return err::kCallFmtstr;
        char conv = format[i];
        if (std::string_view("diuoxXc").find(conv) == std::string_view::npos) return err::kCallFmtstr;
        if (++conversions > 1) return err::kCallFmtstr;
        if (width > kFmtstrMax || precision > kFmtstrMax) return err::kFmtstrOverrun;

        std::string prefix;
        std::string body;
        if (conv == 'c') {
            body.assign(1, static_cast<char>(static_cast<unsigned char>(value)));
            zero = false;
        } else if (conv == 'd' || conv == 'i') {
            int32_t v = lengthBits == 16 ? static_cast<int16_t>(value)
                        : lengthBits == 8 ? static_cast<int8_t>(value) : value;
            uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            body = (hasPrecision && precision == 0 && v == 0) ? "" : digitsOf(magnitude, 10, false);
            if (v < 0) prefix = "-";
            else if (plus) prefix = "+";
            else if (space) prefix = " ";
        } else {
            uint32_t v = lengthBits == 16 ? static_cast<uint16_t>(value)
                         : lengthBits == 8 ? static_cast<uint8_t>(value) : static_cast<uint32_t>(value);
            unsigned base = conv == 'o' ? 8 : (conv == 'u' ? 10 : 16);
            body = (hasPrecision && precision == 0 && v == 0) ? "" : digitsOf(v, base, conv == 'X');
            if (alt && conv == 'o' && (body.empty() || body[0] != '0')) body.insert(body.begin(), '0');
            if (alt && (conv == 'x' || conv == 'X') && v != 0) prefix = conv == 'x' ? "0x" : "0X";
        }
        if (conv != 'c' && hasPrecision && body.size() < precision) body.insert(0, precision - body.size(), '0');
        size_t len = prefix.size() + body.size();
        std::string field;
        if (len >= width) {
            field = prefix + body;
        } else if (left) {
            field = prefix + body + std::string(width - len, ' ');
        } else if (zero && !hasPrecision) {
            field = prefix + std::string(width - len, '0') + body;
        } else {
            field = std::string(width - len, ' ') + prefix + body;
        }
        text += field;
    }
    if (text.size() > kFmtstrMax) return err::kFmtstrOverrun;
    out = std::move(text);
    return 0;
}

std::string formatText(int32_t width, std::string_view text, size_t outSize) {
    std::string out;
    size_t limit = outSize == 0 ? 0 : outSize - 1;
    auto full = [&] { return out.size() >= limit; };
    auto outchar = [&](char c) {
        if (!full()) out.push_back(c);
    };
    auto lineBreak = [&] {
        outchar('\r');
        outchar('\n');
    };
    auto replicate = [&](int64_t n) {
        for (int64_t k = 0; k < n && !full(); ++k) outchar(' ');
    };
    int64_t column = 1;
    int64_t indent = 1;
    for (size_t i = 0; i < text.size() && !full(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : ' ';
        if (c == '\t') {
            int64_t stop = ((column - 1) / 4) * 4 + 5;
            replicate(stop - column);
            column = stop;
            indent = stop;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && next == '\n') ++i;
            lineBreak();
            column = 1;
            indent = 1;
        } else if (c == ' ') {
            if (column < width) {
                outchar(' ');
                ++column;
            }
            if (next != ' ' && next != '\t') {
                size_t w = 0;  // the next word: up to a blank, a tab or the end
                for (size_t k = i + 1; k < text.size() && text[k] != ' ' && text[k] != '\t'; ++k) ++w;
                if (column + static_cast<int64_t>(w) > width) {
                    column = indent;
                    lineBreak();
                    replicate(indent - 1);
                }
            }
        } else {
            outchar(c);
            ++column;
            if (column > width) {
                column = indent;
                lineBreak();
                replicate(indent - 1);
            }
        }
    }
    return out;
}

}  // namespace trelka::logic
