#include "model/datasource_text.h"

#include "model/labelsettings.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <cstdio>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s, size_t from, size_t to)
{
    while (from < to && IsBlank(s[from]))
        ++from;
    while (to > from && IsBlank(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

constexpr long long kMaxTextFileSize = 2LL << 30;

}  // namespace

TextSourceOptions TextSourceOptions::Parse(const std::string& text)
{
    TextSourceOptions o;
    o.fixedLength = MxAtoi(ExtractSubString(text, 0, '\n').c_str()) != 0;
    o.firstLineIsRecord = MxAtoi(ExtractSubString(text, 1, '\n').c_str()) != 0;
    o.delimiterKind = MxAtoi(ExtractSubString(text, 2, '\n').c_str());
    o.customDelimiter = ExtractSubString(text, 3, '\n');
    return o;
}

char TextSourceOptions::Delimiter() const
{
    switch (delimiterKind) {
    case 1: return '\t';
    case 3: return customDelimiter.empty() ? ',' : customDelimiter[0];
    default: return ',';
    }
}

bool ReadTextSourceFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    if (path.empty())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) {
            ok = !std::ferror(f);
            break;
        }
        if ((long long)(bytes.size() + n) > kMaxTextFileSize) {
            ok = false;
            break;
        }
        bytes.append(buffer, n);
    }
    std::fclose(f);
    if (!ok)
        bytes.clear();
    return ok;
}

std::vector<std::string> SplitTextRecords(const std::string& input, bool quoted)
{
    const std::string* text = &input;
    std::string converted;
    size_t i = 0;
    if (input.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        converted = Utf8ToCodePage(input.substr(3));
        text = &converted;
    }
    const std::string& s = *text;
    const size_t n = s.size();
    std::vector<std::string> records;
    std::string record;
    bool inQuotes = false, fieldStart = true;
    while (i < n) {
        if (!quoted) {
            // Whole lines at once.
            size_t end = s.find('\n', i);
            const bool last = end == std::string::npos;
            if (last)
                end = n;
            size_t stop = end;
            if (stop > i && s[stop - 1] == '\r')
                --stop;
            records.emplace_back(s, i, stop - i);
            i = last ? n : end + 1;
            continue;
        }
        const char c = s[i];
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n') {
            ++i;  // the LF follows
            continue;
        }
        if (c == '\r' && i + 1 == n) {
            ++i;
            continue;
        }
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < n && s[i + 1] == '"') {
                    record += "\"\"";
                    i += 2;
                    continue;
                }
                inQuotes = false;
            }
            record += c;
            ++i;
            continue;
        }
        if (c == '\n') {
            records.push_back(std::move(record));
            record.clear();
            fieldStart = true;
            ++i;
            continue;
        }
        if (c == '"' && fieldStart)
            inQuotes = true;
        if (c == ',')
            fieldStart = true;
        else if (!IsBlank(c))
            fieldStart = false;
        record += c;
        ++i;
    }
    if (quoted && (!record.empty() || inQuotes))
        records.push_back(std::move(record));
    return records;
}

std::string TextRecordField(const std::string& record, const TextSourceOptions& options, int column)
{
    if (options.fixedLength || column < 0)
        return {};
    const size_t n = record.size();
    if (options.delimiterKind != 2) {
        const char d = options.Delimiter();
        const char delimiters[2] = {d, 0};
        size_t from = 0;
        for (int k = 0; k < column; ++k) {
            const size_t at = FindFirstOfMb(record, delimiters, from);
            if (at == std::string::npos)
                return {};
            from = at + 1;
        }
        size_t to = FindFirstOfMb(record, delimiters, from);
        if (to == std::string::npos)
            to = n;
        return Trim(record, from, to);
    }
    // RFC 4180 fields.
    size_t i = 0;
    for (int k = 0;; ++k) {
        while (i < n && IsBlank(record[i]) && record[i] != ',')
            ++i;
        std::string value;
        if (i < n && record[i] == '"') {
            ++i;
            for (; i < n; ++i) {
                if (record[i] == '"') {
                    if (i + 1 < n && record[i + 1] == '"') {
                        value += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += record[i];
            }
            // Anything between the closing quote and the comma is kept as it is.
            const size_t comma = record.find(',', i);
            const std::string rest = Trim(record, i, comma == std::string::npos ? n : comma);
            value += rest;
            i = comma == std::string::npos ? n + 1 : comma + 1;
        } else {
            const size_t comma = record.find(',', i);
            value = Trim(record, i, comma == std::string::npos ? n : comma);
            i = comma == std::string::npos ? n + 1 : comma + 1;
        }
        if (k == column)
            return value;
        if (i > n)
            return {};
    }
}
