// One designer per user: the first start listens on a local socket in the
// user's runtime folder (user-only access); a later start hands its shell
// command (open, print, print to, activate) to it and ends.
//
// A message is a 4-byte big-endian length, then the verb and its arguments
// separated by NUL bytes; the answer is one byte, "1" (taken) or "0". The
// socket is a plain Unix stream socket (no Qt network module: its libraries
// were a part of every start). The receiver accepts only known verbs with their
// argument count, bounded lengths and no control characters.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;

constexpr int kMaxInstanceMessage = 16 * 1024;
constexpr int kMaxInstanceArgument = 4096;

// The socket path of the user: in XDG_RUNTIME_DIR, else in a user-only folder
// of the temporary folder; empty when no safe place exists.
QString InstanceSocketName();

QByteArray EncodeInstanceMessage(const QString& verb, const QStringList& args);
// The verb and its arguments; false for anything not accepted.
bool DecodeInstanceMessage(const QByteArray& payload, QString* verb, QStringList* args);

class CInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit CInstanceServer(QObject* parent = nullptr);
    ~CInstanceServer() override;
    // Starts listening; false when another instance already listens (or the
    // socket cannot be made).
    bool Listen(const QString& name = InstanceSocketName());
    void Close();

    // Called for every accepted command.
    std::function<void(const QString& verb, const QStringList& args)> onCommand;

private:
    void OnConnection();
    int m_fd = -1;  // the listening socket
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};

// Sends a command to the running instance; false when none answers.
bool SendToRunningInstance(const QString& verb, const QStringList& args, const QString& name = InstanceSocketName(),
                           int timeoutMs = 2000);
