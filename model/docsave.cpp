// Saving a label document: stamps, Save, Save As, Save As Template, the test
// that tells a template from a document, and the report of a failed save or
// load. Every save writes a temporary file in the target's folder and renames
// it over the target only when everything was written, so a failed save
// leaves the existing file as it was.
#include "model/document.h"

#include "model/labelpaper.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "res/strings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace {
constexpr unsigned kIdpFileNotFound = 61710;
constexpr unsigned kIdpFileAccessDenied = 61711;
constexpr unsigned kIdpFileDiskFull = 61712;
constexpr unsigned kIdpFileGeneric = 61713;
constexpr unsigned kIdpFileIsFolder = 61714;
constexpr unsigned kIdpFileNotRegular = 61715;
constexpr unsigned kIdpFileTooLarge = 61716;
constexpr unsigned kIdpUnreadableSave = 61717;

const char kDocumentExtension[] = "mxd";
const char kTemplateExtension[] = "mxt";
const char kProductName[] = "Mervantix";

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// A string-table text with one "%s" filled, or the text as it stands when it
// has no such conversion.
std::string FormatWithPath(unsigned id, const std::string& path)
{
    const std::string& text = LoadResString(id);
    if (FormatConversionKinds(text) == "s")
        return MxFormat(text.c_str(), path.c_str());
    return text;
}

QString NativeName(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// After a failed write: whether the file's disk has no room for `bytes`
// (Qt names a full disk only for some of the writes that meet it).
bool DiskIsFull(const std::string& path, size_t bytes)
{
    const QStorageInfo disk(QFileInfo(NativeName(path)).absolutePath());
    return disk.isValid() && disk.bytesAvailable() >= 0 && uint64_t(disk.bytesAvailable()) < bytes;
}

// The file name part of a path (after its last '/', ':' or '\').
std::string FileNamePart(const std::string& path)
{
    return CMXApp::GetFileName(path);
}

// The text of a file name before its first '.'.
std::string StemBeforeFirstDot(const std::string& fileName)
{
    const size_t dot = fileName.find('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

struct WaitCursor {
    WaitCursor()
    {
        if (DocumentDialogs* d = GetDocumentDialogs())
            d->BeginWaitCursor();
    }
    ~WaitCursor()
    {
        if (DocumentDialogs* d = GetDocumentDialogs())
            d->EndWaitCursor();
    }
};
}  // namespace

std::string CFileException::GetErrorMessage(const std::string& path, bool) const
{
    const std::string& name = m_strFileName.empty() ? path : m_strFileName;
    switch (m_cause) {
    case fileNotFound:
        return FormatWithPath(kIdpFileNotFound, name);
    case accessDenied:
        return FormatWithPath(kIdpFileAccessDenied, name);
    case diskFull:
        return FormatWithPath(kIdpFileDiskFull, name);
    case isFolder:
        return FormatWithPath(kIdpFileIsFolder, name);
    case notRegularFile:
        return FormatWithPath(kIdpFileNotRegular, name);
    case tooLarge:
        return FormatWithPath(kIdpFileTooLarge, name);
    default:
        return FormatWithPath(kIdpFileGeneric, name);
    }
}

// ---- Templates and extensions ----

std::string CMXDoc::GetExtension(const std::string& text)
{
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

bool CMXDoc::IsTemplateFileName(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string name = FileNamePart(path);
    const size_t first = name.find('.');
    if (first == std::string::npos)
        return false;
    const size_t second = name.find('.', first + 1);
    const std::string ext =
        name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    return Lower(ext) == kTemplateExtension;
}

bool CMXDoc::IsTemplateFile(const std::string* path) const
{
    return IsTemplateFileName(path ? *path : m_strPathName);
}

// ---- Saving ----

bool CMXDoc::SaveToFile(const std::string& path)
{
    try {
        CArchive ar;
        ar.m_pDocument = this;
        Serialize(ar);
        const std::vector<uint8_t>& bytes = ar.GetBuffer();
        // What is written must open again: the bytes go through the loader
        // first, and a file it would refuse is not written at all (the file
        // on disk stays as it was).
        std::string refusal;
        if (!CanReadBack(bytes, &refusal)) {
            AfxMessageBox(FormatWithPath(kIdpUnreadableSave, path) + "\n(" + refusal + ")", MB_ICONEXCLAMATION,
                          kIdpFailedToSaveDoc);
            return false;
        }

        QSaveFile file(NativeName(path));
        if (!file.open(QIODevice::WriteOnly)) {
            const QFileInfo info(NativeName(path));
            const CFileException::Cause cause = !info.absoluteDir().exists() ? CFileException::fileNotFound
                                                : file.error() == QFileDevice::PermissionsError
                                                    ? CFileException::accessDenied
                                                    : CFileException::generic;
            throw CFileException(cause, path, file.errorString().toStdString());
        }
        const qint64 written =
            bytes.empty() ? 0 : file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        if (written != qint64(bytes.size())) {
            file.cancelWriting();
            throw CFileException(file.error() == QFileDevice::ResourceError || DiskIsFull(path, bytes.size())
                                     ? CFileException::diskFull
                                     : CFileException::generic,
                                 path, file.errorString().toStdString());
        }
        if (!file.commit()) {
            // The data reaches the disk at the commit: a full disk shows here.
            const CFileException::Cause cause = file.error() == QFileDevice::PermissionsError ? CFileException::accessDenied
                                                : file.error() == QFileDevice::ResourceError || DiskIsFull(path, bytes.size())
                                                    ? CFileException::diskFull
                                                    : CFileException::generic;
            throw CFileException(cause, path, file.errorString().toStdString());
        }
        SetModifiedFlag(false);
        return true;
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, true, kIdpFailedToSaveDoc);
    } catch (...) {
        ReportSaveLoadException(path, nullptr, true, kIdpFailedToSaveDoc);
    }
    return false;
}

bool CMXDoc::OnSaveDocument(const std::string& path)
{
    m_labelFormat.m_strModifyStamp = MakeStamp();
    const int rotation = m_labelFormat.GetViewRotation();
    // The file holds the layout in orientation 0.
    RotateAllObjects(0, rotation);
    const bool saved = SaveToFile(path);
    RotateAllObjects(rotation, 0);

    CLabelPaper paper;
    paper.AssignFrom(m_labelFormat);
    WriteProfileString("Settings", "LastLabel", paper.Format());
    return saved;
}

std::string CMXDoc::ProposedSaveName() const
{
    if (m_strPathName.empty()) {
        std::string name = m_strTitle;
        const size_t cut = name.find_first_of(" #%;/\\");
        if (cut != std::string::npos)
            name.erase(cut);
        return name + "." + kDocumentExtension;
    }
    return CMXApp::GetFileDirectory(m_strPathName) + StemBeforeFirstDot(FileNamePart(m_strPathName)) + "." +
           kDocumentExtension;
}

bool CMXDoc::DoSave(const std::string* path, bool replace)
{
    std::string name;
    if (path) {
        name = *path;
    } else {
        DocumentDialogs* dialogs = GetDocumentDialogs();
        if (!dialogs)
            return false;
        SaveFileDialogRequest request;
        request.title = LoadResString(61441);
        request.filters.emplace_back(
            MxFormat(LoadResFormat(13030, "ss").c_str(), kProductName, kDocumentExtension),
            std::string("*.") + kDocumentExtension);
        request.filters.emplace_back(LoadResString(61442), "*.*");
        request.defaultExtension = kDocumentExtension;
        request.fileName = ProposedSaveName();
        if (!dialogs->RunSaveFileDialog(request) || request.fileName.empty())
            return false;
        name = request.fileName;
    }
    bool saved;
    {
        WaitCursor wait;
        saved = OnSaveDocument(name);
    }
    // A failed save wrote nothing over the chosen file (see SaveToFile), so
    // there is nothing to delete: deleting would destroy a file that existed.
    if (!saved)
        return false;
    if (replace)
        SetPathName(name, true);
    return true;
}

void CMXDoc::OnFileSave()
{
    if (IsTemplateFile(nullptr) || m_strPathName.empty()) {
        DoSave(nullptr, true);
        return;
    }
    // A file that cannot be written is saved under another name.
    const QFileInfo info(NativeName(m_strPathName));
    if (info.exists() && !info.isWritable()) {
        DoSave(nullptr, true);
        return;
    }
    const std::string path = m_strPathName;
    DoSave(&path, true);
}

void CMXDoc::OnFileSaveAs()
{
    DoSave(nullptr, true);
}

void CMXDoc::OnFileSaveAsTemplate()
{
    DocumentDialogs* dialogs = GetDocumentDialogs();
    if (!dialogs)
        return;
    const std::string base = m_strPathName.empty() ? m_strTitle : m_strPathName;
    SaveFileDialogRequest request;
    request.title = LoadResString(10015);
    request.filters.emplace_back(MxFormat(LoadResFormat(10014, "s").c_str(), kTemplateExtension),
                                 std::string("*.") + kTemplateExtension);
    request.filters.emplace_back(LoadResString(61442), "*.*");
    request.fileName =
        CMXApp::GetFileDirectory(base) + StemBeforeFirstDot(FileNamePart(base)) + "." + kTemplateExtension;
    if (!dialogs->RunSaveFileDialog(request) || request.fileName.empty())
        return;

    std::string name = request.fileName;
    std::string filterExt;
    if (request.filterIndex >= 0 && request.filterIndex < int(request.filters.size()))
        filterExt = GetExtension(request.filters[size_t(request.filterIndex)].second);
    // The extension of the chosen file's own name (a '.' in a folder name is
    // no extension).
    const std::string fileName = FileNamePart(name);
    const std::string nameExt = GetExtension(fileName);
    if (!filterExt.empty() && filterExt != "*" && filterExt != nameExt) {
        if (fileName.find('.') == std::string::npos)
            name += "." + filterExt;
        else
            name = name.substr(0, name.size() - nameExt.size()) + filterExt;
    }

    // The template is a copy: the document keeps its path name, its title and
    // whether it still has changes of its own to save.
    const bool modified = IsModified();
    {
        WaitCursor wait;
        OnSaveDocument(name);
    }
    SetModifiedFlag(modified);
}

// ---- Error report ----

void CMXDoc::ReportSaveLoadException(const std::string& path, const std::exception* e, bool saving,
                                     unsigned defaultPromptId)
{
    if (e && dynamic_cast<const CUserException*>(e))
        return;  // already reported
    if (const auto* fe = e ? dynamic_cast<const CFileException*>(e) : nullptr) {
        AfxMessageBox(fe->GetErrorMessage(path, saving), MB_ICONEXCLAMATION, defaultPromptId);
        return;
    }
    const unsigned id = defaultPromptId ? defaultPromptId : (saving ? kIdpFailedToSaveDoc : kIdpFailedToOpenDoc);
    AfxMessageBox(FormatWithPath(id, path), MB_ICONEXCLAMATION, id);
}
