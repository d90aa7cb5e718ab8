#include "app/instance.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

int ArgumentCount(const QString& verb)
{
    if (verb == QLatin1String("open") || verb == QLatin1String("print"))
        return 1;
    if (verb == QLatin1String("printto"))
        return 4;
    if (verb == QLatin1String("activate"))
        return 0;
    return -1;
}

bool CleanText(const QString& s)
{
    if (s.size() > kMaxInstanceArgument)
        return false;
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

bool SocketAddress(const QString& name, sockaddr_un& addr)
{
    const QByteArray path = QFile::encodeName(name);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until the socket can be read (or written); false on the timeout.
bool WaitFor(int fd, short events, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd p{fd, events, 0};
        const int left = timeoutMs < 0 ? -1 : int(std::max<qint64>(0, timeoutMs - clock.elapsed()));
        const int n = ::poll(&p, 1, left);
        if (n > 0)
            return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A connected client socket (non-blocking), or -1 when nobody listens on
// the name within the time: a full queue of the listener is asked again.
int ConnectTo(const QString& name, int timeoutMs)
{
    sockaddr_un addr;
    if (!SocketAddress(name, addr))
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        if ((error != EAGAIN && error != EINTR) || clock.elapsed() >= timeoutMs)
            return -1;
        ::usleep(10 * 1000);
    }
}

bool WriteAll(int fd, const QByteArray& bytes, int timeoutMs)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, timeoutMs))
            continue;
        return false;
    }
    return true;
}

// One client of the server: it reads the message, answers and closes.
class InstanceConnection : public QObject {
public:
    InstanceConnection(int fd, QObject* parent, std::function<void(const QString&, const QStringList&)> handler)
        : QObject(parent), m_fd(fd), m_handler(std::move(handler))
    {
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        // A client that sends nothing useful is dropped after a while.
        QTimer::singleShot(3000, this, [this] { Finish(nullptr); });
    }
    ~InstanceConnection() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    void OnReadable()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_buffer.append(chunk, qsizetype(n));
                if (m_buffer.size() > 4 + kMaxInstanceMessage)
                    break;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            Finish(nullptr);  // the client went away
            return;
        }
        if (m_buffer.size() < 4)
            return;
        const quint32 n = (quint32(uchar(m_buffer[0])) << 24) | (quint32(uchar(m_buffer[1])) << 16) |
                          (quint32(uchar(m_buffer[2])) << 8) | quint32(uchar(m_buffer[3]));
        if (n == 0 || n > quint32(kMaxInstanceMessage) || m_buffer.size() > 4 + qsizetype(n)) {
            Finish("0");
            return;
        }
        if (m_buffer.size() < 4 + qsizetype(n))
            return;
        QString verb;
        QStringList args;
        const bool ok = DecodeInstanceMessage(m_buffer.mid(4), &verb, &args);
        // The command runs after the answer; this object is on its way out then.
        const auto handler = m_handler;
        Finish(ok ? "1" : "0");
        if (ok && handler)
            handler(verb, args);
    }

    // Answers (when there is an answer), closes the socket and goes.
    void Finish(const char* answer)
    {
        if (m_fd < 0)
            return;
        if (answer)
            WriteAll(m_fd, QByteArray(answer), 1000);
        m_notifier->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
        deleteLater();
    }

    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_buffer;
    std::function<void(const QString&, const QStringList&)> m_handler;
};

}  // namespace

QString InstanceSocketName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/mervantix.sock");
    // Without a runtime folder: a folder of our own below the temporary
    // folder, made user-only; one that someone else owns is not used.
    const QByteArray dir = (QDir::tempPath() + QStringLiteral("/mervantix-%1").arg(uint(::getuid()))).toLocal8Bit();
    ::mkdir(dir.constData(), 0700);
    struct stat st;
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return QString::fromLocal8Bit(dir) + QStringLiteral("/mervantix.sock");
}

QByteArray EncodeInstanceMessage(const QString& verb, const QStringList& args)
{
    QByteArray payload = verb.toUtf8();
    for (const QString& a : args) {
        payload.append('\0');
        payload.append(a.toUtf8());
    }
    QByteArray msg(4, '\0');
    const quint32 n = quint32(payload.size());
    msg[0] = char(n >> 24);
    msg[1] = char(n >> 16);
    msg[2] = char(n >> 8);
    msg[3] = char(n);
    return msg + payload;
}

bool DecodeInstanceMessage(const QByteArray& payload, QString* verb, QStringList* args)
{
    if (payload.isEmpty() || payload.size() > kMaxInstanceMessage)
        return false;
    const QList<QByteArray> parts = payload.split('\0');
    const QString v = QString::fromUtf8(parts[0]);
    const int want = ArgumentCount(v);
    if (want < 0 || parts.size() - 1 != want)
        return false;
    QStringList out;
    for (int i = 1; i < parts.size(); ++i) {
        const QString a = QString::fromUtf8(parts[i]);
        if (a.toUtf8() != parts[i] || !CleanText(a))
            return false;  // not valid UTF-8, or control characters
        out << a;
    }
    if (verb)
        *verb = v;
    if (args)
        *args = out;
    return true;
}

CInstanceServer::CInstanceServer(QObject* parent) : QObject(parent) {}

CInstanceServer::~CInstanceServer()
{
    Close();
}

bool CInstanceServer::Listen(const QString& name)
{
    Close();
    if (name.isEmpty())
        return false;
    // A socket that nobody answers on is left over from a crash.
    if (const int probe = ConnectTo(name, 300); probe >= 0) {
        ::close(probe);
        return false;
    }
    sockaddr_un addr;
    if (!SocketAddress(name, addr))
        return false;
    const QByteArray path = QFile::encodeName(name);
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // For the user alone (the folder is the user's alone as well).
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.constData(), S_IRWXU) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = name;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CInstanceServer::OnConnection);
    return true;
}

void CInstanceServer::Close()
{
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

void CInstanceServer::OnConnection()
{
    while (m_fd >= 0) {
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        new InstanceConnection(client, this, [this](const QString& verb, const QStringList& args) {
            if (onCommand)
                onCommand(verb, args);
        });
    }
}

bool SendToRunningInstance(const QString& verb, const QStringList& args, const QString& name, int timeoutMs)
{
    if (name.isEmpty())
        return false;
    const int fd = ConnectTo(name, timeoutMs);
    if (fd < 0)
        return false;
    char answer = 0;
    bool ok = WriteAll(fd, EncodeInstanceMessage(verb, args), timeoutMs) && WaitFor(fd, POLLIN, timeoutMs);
    if (ok) {
        ssize_t n;
        do
            n = ::recv(fd, &answer, 1, 0);
        while (n < 0 && errno == EINTR);
        ok = n == 1;
    }
    ::close(fd);
    return ok && answer == '1';
}
