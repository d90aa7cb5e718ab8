// The document file: header text, label format, variables, drawing objects,
// the links between objects and variables, and the (always empty) count of
// embedded items.
#include "model/document.h"

#include "model/drawshapes.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kDocumentSignature = "Mervantix Document\r";

namespace {
constexpr size_t kMaxHeaderLength = 200;
const char kWebLine[] = "www.mervantix.example";

std::string Hyphens()
{
    return std::string(33, '-');
}

// Refuses a file that is no label document: the message, then the user
// exception (nothing further is reported).
[[noreturn]] void RefuseNotALabelDocument()
{
    AfxMessageBox(11010, MB_OK | MB_ICONEXCLAMATION);
    throw CUserException();
}
}  // namespace

std::string DocumentHeaderText()
{
    return Hyphens() + "\r\nMervantix Document\r\n" + MxFormat("%s %d.%d.%d Build %d", "TavroPro", 2, 15, 4, 1326) +
           "\r\n" + kWebLine + "\r\n" + Hyphens() + "\r\n";
}

// What a load reads before the document takes it over.
struct CMXDoc::LoadedContents {
    std::unique_ptr<CLabelFormat> format = std::make_unique<CLabelFormat>();
    VariableList variables;
    ObjectList objects;

    LoadedContents() = default;
    LoadedContents(const LoadedContents&) = delete;
    LoadedContents& operator=(const LoadedContents&) = delete;
    ~LoadedContents()
    {
        // Objects let go of their linked variables when they are deleted (the
        // last user deletes a variable), so those are not deleted again here.
        VariableList linked;
        CollectObjectVariables(objects, linked);
        const std::set<CVariable*> linkedSet(linked.begin(), linked.end());
        for (CDrawObj* obj : objects)
            CDrawObj::DeleteDrawObj(obj);
        for (CVariable* var : variables)
            if (!linkedSet.count(var))
                delete var;
    }
};

// ---- Variable links ----

std::string CMXDoc::FormatVariableLinks(const ObjectList& list)
{
    std::string out;
    for (const CDrawObj* obj : list) {
        if (!obj)
            continue;
        if (obj->GetType() == DrawObjGroup) {
            if (const auto* group = dynamic_cast<const CDrawGroup*>(obj)) {
                out += MxFormat(":;%d", int(obj->m_nId));
                out += FormatVariableLinks(group->GetMembers());
                out += MxFormat(";%d", int(obj->m_nId));
                continue;
            }
        }
        out += MxFormat(":%d", int(obj->m_nId));
        for (const CVariable* var : obj->GetVariables())
            out += MxFormat(",%d", int(var->m_nId));
    }
    return out;
}

namespace {
// The closing mark of a group entry: the first ';' at or after `from` that is
// followed by exactly the id's digits and then by ':', ';' or the end.
size_t FindGroupEnd(const std::string& text, size_t from, const std::string& id)
{
    for (size_t at = text.find(';', from); at != std::string::npos; at = text.find(';', at + 1)) {
        if (text.compare(at + 1, id.size(), id) != 0)
            continue;
        const size_t after = at + 1 + id.size();
        if (after == text.size() || text[after] == ':' || text[after] == ';')
            return at;
    }
    return std::string::npos;
}

void ParseLinks(const std::string& text, const CMXDoc::ObjectList& list, const std::map<int, CVariable*>& variables,
                int depth)
{
    // The group nesting a file can hold is capped by the archive; a link text
    // nested deeper than that names no object that exists.
    if (depth > CArchive::kDefaultMaxDepth || text.empty() || text[0] != ':')
        return;
    size_t pos = 0;
    while (pos < text.size()) {
        // text[pos] is ':'.
        if (pos + 1 < text.size() && text[pos + 1] == ';') {
            // A group: ":;id", its members' entries, ";id". The id is the run
            // of digits (an empty group has no ':' after it).
            const size_t idStart = pos + 2;
            size_t idEnd = idStart;
            while (idEnd < text.size() && text[idEnd] >= '0' && text[idEnd] <= '9')
                ++idEnd;
            const std::string id = text.substr(idStart, idEnd - idStart);
            const size_t end = id.empty() ? std::string::npos : FindGroupEnd(text, idEnd, id);
            if (end == std::string::npos)
                return;  // no closing mark: nothing more can be linked
            if (end > idEnd)
                if (CDrawObj* obj = CMXDoc::FindObjectById(list, MxAtoi(id)))
                    if (auto* group = dynamic_cast<CDrawGroup*>(obj))
                        ParseLinks(text.substr(idEnd, end - idEnd), group->GetMembers(), variables, depth + 1);
            pos = end + 1 + id.size();
            // The next entry starts with ':'; anything else ends the list.
            if (pos < text.size() && text[pos] != ':')
                return;
            continue;
        }
        size_t next = text.find(':', pos + 1);
        if (next == std::string::npos)
            next = text.size();
        const std::string entry = text.substr(pos + 1, next - pos - 1);
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t comma = entry.find(',', start);
            fields.push_back(entry.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // A group holds no variables of its own (its entry is written in the
        // group form), so a plain entry naming one links nothing.
        CDrawObj* obj = CMXDoc::FindObjectById(list, MxAtoi(fields[0]));
        if (obj && obj->GetType() != DrawObjGroup)
            for (size_t i = 1; i < fields.size(); ++i) {
                auto it = variables.find(MxAtoi(fields[i]));
                if (it != variables.end() && it->second)
                    obj->LinkVariable(it->second);
            }
        pos = next;
    }
}
}  // namespace

void CMXDoc::ParseVariableLinks(const std::string& text, const ObjectList& list,
                                const std::map<int, CVariable*>& variables)
{
    ParseLinks(text, list, variables, 0);
}

// ---- Serialize ----

void CMXDoc::WriteFile(CArchive& ar)
{
    const std::string header = DocumentHeaderText();
    ar.Write(header.data(), header.size());
    ar.WriteByte(0);
    m_labelFormat.SetSetting(kSettingSignature, kDocumentSignature);
    m_labelFormat.Serialize(ar);
    ar.WriteObjectList(m_variables);
    ar.WriteObjectList(m_objects);
    ar.WriteString(FormatVariableLinks(m_objects));
    ar.WriteDword(0);  // embedded items: the label document holds none
}

void CMXDoc::ReadFile(CArchive& ar, LoadedContents& out)
{
    // 1. The header up to its NUL; its second line must be the signature.
    std::string header;
    for (;;) {
        if (header.size() >= kMaxHeaderLength || ar.AtEnd())
            RefuseNotALabelDocument();
        const char c = char(ar.ReadByte());
        if (c == 0)
            break;
        header.push_back(c);
    }
    const size_t lf = header.find('\n');
    if (lf == std::string::npos)
        RefuseNotALabelDocument();
    const size_t lf2 = header.find('\n', lf + 1);
    const std::string line2 = header.substr(lf + 1, lf2 == std::string::npos ? std::string::npos : lf2 - lf - 1);
    if (line2 != kDocumentSignature)
        RefuseNotALabelDocument();

    // 2. The label format (which refuses a later major version itself).
    out.format->Serialize(ar);
    if (const std::string& sig = out.format->GetSetting(kSettingSignature); !sig.empty() && sig != kDocumentSignature)
        RefuseNotALabelDocument();

    // 3. The lists: only their own classes, only new objects.
    static const CRuntimeClass* const kVariableClasses[] = {MX_RUNTIME_CLASS(CVariable)};
    ar.ReadObjectList<CVariable>(kVariableClasses,
                                 [&](std::unique_ptr<CVariable> v) { out.variables.push_back(v.release()); });
    ar.ReadObjectList<CDrawObj>(CDrawObj::LoadableClasses(),
                                [&](std::unique_ptr<CDrawObj> o) { out.objects.push_back(o.release()); });

    // 4. The links, 6. the embedded items.
    const std::string links = ar.ReadString();
    const uint32_t items = ar.ReadDword();
    if (items != 0)
        throw ArchiveError(ArchiveError::badData, "the file holds embedded items, which labels never have");

    // Everything is read: link objects and variables (this cannot fail).
    std::map<int, CVariable*> byId;
    for (CVariable* var : out.variables)
        byId.emplace(var->m_nId, var);
    ParseVariableLinks(links, out.objects, byId);
}

void CMXDoc::AdoptContents(LoadedContents& loaded)
{
    DeleteContents();
    // Steps of the history refer to positions in the contents that just went.
    m_undoManager.RemoveAll();
    m_labelFormat.CopyFrom(*loaded.format);
    m_labelFormat.m_pageNumberStyle = loaded.format->m_pageNumberStyle;
    m_labelFormat.m_nRepeat = loaded.format->m_nRepeat;
    m_variables.swap(loaded.variables);
    m_objects.swap(loaded.objects);
    for (CVariable* var : m_variables)
        var->SetDocument(this);
    for (CDrawObj* obj : m_objects)
        obj->SetDocument(this);
    RebuildBackgroundObjects();
}

void CMXDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteFile(ar);
        return;
    }
    CMXDoc* const previous = ar.m_pDocument;
    ar.m_pDocument = this;
    LoadedContents loaded;
    try {
        ReadFile(ar, loaded);
    } catch (...) {
        ar.m_pDocument = previous;
        throw;
    }
    ar.m_pDocument = previous;
    AdoptContents(loaded);
}

bool CMXDoc::CanReadBack(const std::vector<uint8_t>& bytes, std::string* reason)
{
    CArchive ar(bytes.data(), bytes.size());
    ar.m_pDocument = this;
    try {
        LoadedContents loaded;
        ReadFile(ar, loaded);
        return true;
    } catch (const std::exception& e) {
        if (reason)
            *reason = e.what();
    } catch (...) {
        if (reason)
            reason->clear();
    }
    return false;
}

// ---- Reading a file ----

std::vector<uint8_t> ReadDocumentFile(const std::string& path)
{
    // The descriptor is checked, not the name: a FIFO or a device never
    // blocks the open (O_NONBLOCK) and is refused before anything is read,
    // and nothing can be swapped in between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        const CFileException::Cause cause = err == ENOENT || err == ENOTDIR ? CFileException::fileNotFound
                                            : err == EACCES || err == EPERM  ? CFileException::accessDenied
                                                                             : CFileException::generic;
        throw CFileException(cause, path, std::strerror(err));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw CFileException(CFileException::generic, path, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw CFileException(CFileException::isFolder, path, "a folder");
    if (!S_ISREG(st.st_mode))
        throw CFileException(CFileException::notRegularFile, path, "not a regular file");
    if (st.st_size > kMaxDocumentFileSize)
        throw CFileException(CFileException::tooLarge, path, "the file is too large");
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CFileException(errno == EACCES ? CFileException::accessDenied : CFileException::generic, path,
                                 std::strerror(errno));
        if (n == 0)
            break;  // the file became shorter while it was read
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

bool CMXDoc::LoadFromFile(const std::string& path)
{
    try {
        const std::vector<uint8_t> bytes = ReadDocumentFile(path);
        CArchive ar(bytes.data(), bytes.size());
        Serialize(ar);
        return true;
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, false, kIdpFailedToOpenDoc);
    } catch (...) {
        ReportSaveLoadException(path, nullptr, false, kIdpFailedToOpenDoc);
    }
    return false;
}
