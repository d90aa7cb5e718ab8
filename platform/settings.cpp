/*
 * Keeps settings in an INI file through one QSettings object, opened at first use and guarded by a
 * mutex. The free functions at the end call the single store, whose typed readers and writers go
 * through Value and SetValue. An access finds section and entry without regard to case, opens the
 * section as a group and leaves it before returning. Changes follow a fixed order: read the file's
 * bytes, change, sync, then put back hand-kept sections that Qt has respelled.
 */
#include "platform/settings.h"

#include "platform/codepage.h"
#include "platform/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// Sections the user writes by hand and the program only reads: a write
// elsewhere must not bring them back in the store's own spelling (it would
// turn "LabelZPL=1,Zebra,203" into "LabelZPL=1, Zebra, 203").
const char* const kHandKeptSections[] = {"Printers"};

QByteArray ReadBytes(const QString& path)
{
    // A file that is missing or cannot be opened reads as empty, so no section is found in it and
    // nothing is put back.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a section in an INI text, from its header line up to the next
// header; false when the text has no such section.
bool FindSection(const QByteArray& text, const QByteArray& name, qsizetype& begin, qsizetype& end)
{
    // begin and end are byte offsets with end exclusive, and -1 marks that no header has matched
    // yet. The range takes in the header line and any comments or blank lines before the next
    // header.
    begin = -1;
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype eol = text.indexOf('\n', pos);
        // A last line without a newline ends at the end of the text.
        const qsizetype next = eol < 0 ? text.size() : eol + 1;
        const QByteArray line = text.mid(pos, next - pos).trimmed();
        if (line.startsWith('[')) {
            // The first header after the match closes the section; a later one of the same name is
            // not looked at.
            if (begin >= 0) {
                end = pos;
                return true;
            }
            const qsizetype close = line.indexOf(']');
            // In "[Printers]" the bracket is at 9, so the 8 characters from 1 are compared. Blanks
            // inside the brackets and case do not matter.
            if (close > 0 && line.mid(1, close - 1).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                begin = pos;
        }
        pos = next;
    }
    end = text.size();
    return begin >= 0;
}

// Puts the hand-kept sections of `before` back into the file the store has
// just written, unless the write was to one of them.
void KeepHandWrittenSections(const QString& path, const QByteArray& before, const std::string& written)
{
    // Must run after the sync, when the file holds what the store wrote; earlier it would compare
    // the old text with itself.
    QByteArray after = ReadBytes(path);
    bool changed = false;
    for (const char* name : kHandKeptSections) {
        // A write to the section itself has to stand, so its old text is not brought back.
        if (QString::fromStdString(written).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            continue;
        qsizetype ob = 0, oe = 0, nb = 0, ne = 0;
        if (!FindSection(before, name, ob, oe) || !FindSection(after, name, nb, ne))
            continue;
        QByteArray old = before.mid(ob, oe - ob);
        // A section that ended the old file without a newline may now be followed by another.
        // Without the added one, the next header would join its last line.
        if (ne < after.size() && !old.endsWith('\n'))
            old.append('\n');
        if (after.mid(nb, ne - nb) == old)
            continue;
        // Both ranges are searched anew for each name, so a replacement of another length does not
        // shift the next one.
        after.replace(nb, ne - nb, old);
        changed = true;
    }
    if (!changed)
        return;
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed write
    // leaves the store's version in place.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(after) == after.size())
        out.commit();
}

}  // namespace

struct CSettingsStore::Impl {
    // Not recursive: a method that holds it must not call another public method. The typed getters
    // and setters therefore leave the locking to Value and SetValue.
    mutable std::mutex mutex;
    std::string file;  // empty: the default
    std::unique_ptr<QSettings> qs;

    static std::string DefaultFile()
    {
        // A variable that is set but empty counts as not set.
        if (const char* env = std::getenv("MX_SETTINGS_FILE"); env && *env)
            return env;
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.config");
        return (dir + QStringLiteral("/Mervantix/Mervantix.ini")).toStdString();
    }

    QSettings& Get()
    {
        // The caller holds the mutex. The path is chosen only when the object is made; SetFileName
        // drops the object so that the next access chooses again.
        if (!qs) {
            const std::string path = file.empty() ? DefaultFile() : file;
            const QString qpath = QString::fromStdString(path);
            QDir().mkpath(QFileInfo(qpath).absolutePath());
            qs = std::make_unique<QSettings>(qpath, QSettings::IniFormat);
        }
        return *qs;
    }

    // The stored spelling of a section, or the given one when there is none.
    static QString FindNoCase(const QStringList& names, const QString& name)
    {
        // Section and key names in the INI file are case-sensitive in QSettings here, so the
        // stored spelling is looked up. Otherwise writing "printers" would start a second section
        // beside "Printers".
        for (const QString& n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return n;
        return name;
    }

    // Opens the section's group; returns the stored spelling of the entry.
    QString Enter(QSettings& s, const std::string& section, const std::string& entry)
    {
        // Must start outside any group, as childGroups lists only what is below the current one.
        // Each caller has to call endGroup, or the next lookup would search inside this section.
        const QString sec = FindNoCase(s.childGroups(), QString::fromStdString(section));
        s.beginGroup(sec);
        return FindNoCase(s.childKeys(), QString::fromStdString(entry));
    }
};

CSettingsStore& CSettingsStore::Instance()
{
    static CSettingsStore store;
    return store;
}

CSettingsStore::CSettingsStore() : d(new Impl) {}
CSettingsStore::~CSettingsStore()
{
    // Destroying the QSettings object also writes changes still pending.
    delete d;
}

std::string CSettingsStore::FileName() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->file.empty() ? Impl::DefaultFile() : d->file;
}

void CSettingsStore::SetFileName(const std::string& path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Pending changes go to the old file before the object is dropped.
    if (d->qs)
        d->qs->sync();
    d->qs.reset();
    d->file = path;
}

void CSettingsStore::ResetFileName()
{
    SetFileName({});
}

QVariant CSettingsStore::Value(const std::string& section, const std::string& entry) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QSettings& s = d->Get();
    const QString key = d->Enter(s, section, entry);
    // A missing entry gives an invalid QVariant, which the typed getters turn into the caller's
    // default.
    QVariant v = s.value(key);
    s.endGroup();
    return v;
}

bool CSettingsStore::SetValue(const std::string& section, const std::string& entry, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QSettings& s = d->Get();
    // Read before the change, while the hand-kept sections still have the user's spelling.
    const QByteArray before = ReadBytes(s.fileName());
    const QString key = d->Enter(s, section, entry);
    s.setValue(key, value);
    s.endGroup();
    // Forces the write now, because KeepHandWrittenSections works on the file, not on the store's
    // memory.
    s.sync();
    KeepHandWrittenSections(s.fileName(), before, section);
    return s.status() == QSettings::NoError;
}

int CSettingsStore::GetProfileInt(const std::string& section, const std::string& entry, int def) const
{
    const QVariant v = Value(section, entry);
    // The default stands only for a missing entry; one that is present goes through MxAtoi
    // whatever its text.
    return v.isValid() ? MxAtoi(v.toString().toStdString()) : def;
}

std::string CSettingsStore::GetProfileString(const std::string& section, const std::string& entry,
                                             const std::string& def) const
{
    // An entry with empty text is present, so it comes back empty and not as def. A hand-typed
    // 1,Zebra,203 arrives as a list of three and is joined to the same text; blanks around the
    // commas are lost.
    const QVariant v = Value(section, entry);
    if (!v.isValid())
        return def;
    // An unquoted value with commas, typed by hand, is read by the INI parser
    // as a list: it stands for the text the user wrote.
    if (v.typeId() == QMetaType::QStringList)
        return QStringToCodePage(v.toStringList().join(QLatin1Char(',')));
    return QStringToCodePage(v.toString());
}

bool CSettingsStore::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    return SetValue(section, entry, value);
}

bool CSettingsStore::WriteProfileString(const std::string& section, const std::string& entry,
                                        const std::string& value)
{
    return SetValue(section, entry, CodePageToQString(value));
}

bool CSettingsStore::RemoveEntry(const std::string& section, const std::string& entry)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QSettings& s = d->Get();
    const QByteArray before = ReadBytes(s.fileName());
    const QString key = d->Enter(s, section, entry);
    // Asked before the removal, because the result tells whether the entry existed, not whether
    // the file was written.
    const bool had = s.contains(key);
    s.remove(key);
    s.endGroup();
    s.sync();
    KeepHandWrittenSections(s.fileName(), before, section);
    return had;
}

bool CSettingsStore::HasEntry(const std::string& section, const std::string& entry) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QSettings& s = d->Get();
    const QString key = d->Enter(s, section, entry);
    const bool has = s.contains(key);
    s.endGroup();
    return has;
}

std::vector<std::string> CSettingsStore::GetEntries(const std::string& section) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QSettings& s = d->Get();
    // Called only to open the section; the key it returns is not needed.
    d->Enter(s, section, {});
    std::vector<std::string> out;
    for (const QString& k : s.childKeys())
        out.push_back(QStringToCodePage(k));
    s.endGroup();
    return out;
}

void CSettingsStore::Flush()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A store that was never opened has nothing to write and is not opened for this.
    if (d->qs)
        d->qs->sync();
}

int GetProfileInt(const std::string& section, const std::string& entry, int def)
{
    return CSettingsStore::Instance().GetProfileInt(section, entry, def);
}

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& def)
{
    return CSettingsStore::Instance().GetProfileString(section, entry, def);
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    return CSettingsStore::Instance().WriteProfileInt(section, entry, value);
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    return CSettingsStore::Instance().WriteProfileString(section, entry, value);
}
