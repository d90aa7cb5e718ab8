// Connect strings: parsing, formatting, passwords and the check made before
// a stored string reaches the driver manager.
#include "platform/odbc/odbc.h"

#include <algorithm>
#include <cctype>

namespace odbc {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool SameNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

}  // namespace

std::vector<ConnectItem> ParseConnectString(const std::string& text)
{
    std::vector<ConnectItem> items;
    size_t i = 0;
    const size_t n = text.size();
    // A leading "ODBC;" is the class library's marker, not an item.
    {
        size_t s = 0;
        while (s < n && std::isspace(static_cast<unsigned char>(text[s])))
            ++s;
        if (n - s >= 5 && SameNoCase(text.substr(s, 5), "odbc;"))
            i = s + 5;
    }
    while (i < n) {
        const size_t eq = text.find_first_of("=;", i);
        if (eq == std::string::npos || text[eq] == ';') {
            // An item without '=' carries nothing.
            i = eq == std::string::npos ? n : eq + 1;
            continue;
        }
        ConnectItem item;
        item.key = Trim(text.substr(i, eq - i));
        size_t v = eq + 1;
        while (v < n && text[v] == ' ')
            ++v;
        if (v < n && text[v] == '{') {
            // Braced: up to the lone '}', "}}" standing for one brace.
            size_t j = v + 1;
            for (; j < n; ++j) {
                if (text[j] == '}') {
                    if (j + 1 < n && text[j + 1] == '}') {
                        item.value += '}';
                        ++j;
                        continue;
                    }
                    break;
                }
                item.value += text[j];
            }
            i = text.find(';', std::min(j + 1, n));
            i = i == std::string::npos ? n : i + 1;
        } else {
            const size_t end = text.find(';', v);
            item.value = Trim(text.substr(v, end == std::string::npos ? std::string::npos : end - v));
            i = end == std::string::npos ? n : end + 1;
        }
        if (!item.key.empty())
            items.push_back(std::move(item));
    }
    return items;
}

std::string FormatConnectString(const std::vector<ConnectItem>& items)
{
    std::string out;
    for (const ConnectItem& item : items) {
        const std::string& v = item.value;
        const bool braced = v.find_first_of(";{}") != std::string::npos ||
                            (!v.empty() && (std::isspace(static_cast<unsigned char>(v.front())) ||
                                            std::isspace(static_cast<unsigned char>(v.back()))));
        out += item.key + "=";
        if (braced) {
            out += '{';
            for (char c : v) {
                out += c;
                if (c == '}')
                    out += '}';
            }
            out += '}';
        } else {
            out += v;
        }
        out += ';';
    }
    return out;
}

bool IsPasswordKey(const std::string& key)
{
    const std::string k = Lower(Trim(key));
    return k == "pwd" || k == "password" || k == "passwd";
}

std::string StripConnectPassword(const std::string& text)
{
    if (text.empty())
        return text;
    std::vector<ConnectItem> items = ParseConnectString(text);
    const size_t before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(), [](const ConnectItem& i) { return IsPasswordKey(i.key); }),
                items.end());
    if (items.size() == before)
        return text;  // nothing to take out: the text as it was
    return FormatConnectString(items);
}

std::string ConnectPassword(const std::string& text)
{
    for (const ConnectItem& item : ParseConnectString(text))
        if (IsPasswordKey(item.key))
            return item.value;
    return {};
}

std::string WithConnectPassword(const std::string& text, const std::string& password)
{
    std::vector<ConnectItem> items = ParseConnectString(StripConnectPassword(text));
    items.push_back({"PWD", password});
    return FormatConnectString(items);
}

bool ValidateConnectString(const std::string& text, std::string* safe, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::vector<ConnectItem> kept;
    std::string dsn, driver;
    bool haveDsn = false, haveDriver = false;
    for (const ConnectItem& item : ParseConnectString(text)) {
        const std::string k = Lower(item.key);
        // A file data source or a saved file would read or write a file the
        // label names: neither is followed.
        if (k == "filedsn" || k == "savefile")
            continue;
        if (k == "dsn") {
            if (haveDsn)
                return fail("The connect string names more than one data source.");
            haveDsn = true;
            dsn = item.value;
        } else if (k == "driver") {
            if (haveDriver)
                return fail("The connect string names more than one driver.");
            haveDriver = true;
            driver = item.value;
        }
        kept.push_back(item);
    }
    if (!haveDsn && !haveDriver)
        return fail("The connect string names no data source and no driver.");
    if (haveDsn) {
        bool listed = false;
        for (const auto& [name, description] : ListDataSources())
            if (SameNoCase(name, dsn))
                listed = true;
        if (!listed)
            return fail("The data source \"" + dsn + "\" is not defined on this computer.");
    }
    if (haveDriver) {
        if (driver.find_first_of("/\\") != std::string::npos)
            return fail("The driver \"" + driver + "\" is a file path; only a registered driver name is accepted.");
        bool listed = false;
        for (const std::string& name : ListDrivers())
            if (SameNoCase(name, driver))
                listed = true;
        if (!listed)
            return fail("The driver \"" + driver + "\" is not registered on this computer.");
    }
    if (safe)
        *safe = FormatConnectString(kept);
    return true;
}

}  // namespace odbc
