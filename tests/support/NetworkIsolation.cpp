/*
 * Tells whether the process is isolated from the host's network and runs helper programs such as
 * ip. Isolation needs both checks: the "net:[inode]" link under /proc must be readable for this
 * process and its parent and must differ between them. Every interface must also be "lo" or a "kv"
 * link; any other interface makes the answer false.
 */
#include "NetworkIsolation.h"

#include <QByteArray>
#include <QNetworkInterface>
#include <QProcess>

#include <unistd.h>

namespace {

// "net:[inode]" of the process, empty when it cannot be read.
QByteArray networkNamespaceOf(const QByteArray &process)
{
    char target[128] = {};
    const QByteArray link = "/proc/" + process + "/ns/net";
    // The link text carries no terminating null, so one byte is kept free and the length read sets
    // the array's size.
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target) - 1);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

} // namespace

bool inOwnNetworkNamespace()
{
    const QByteArray own = networkNamespaceOf("self");
    const QByteArray parent = networkNamespaceOf(QByteArray::number(getppid()));
    if (own.isEmpty() || parent.isEmpty() || own == parent)
        return false;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (i.name() != QLatin1String("lo") && !i.name().startsWith(QLatin1String("kv")))
            return false;
    }
    return true;
}

bool runCommand(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return false;
    p.write(input);
    p.closeWriteChannel();
    // A process that starts but outlives the 10 s wait, crashes or exits non-zero all count as
    // failure.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ipCommand(const QStringList &arguments)
{
    return runCommand(QStringLiteral("ip"), arguments);
}
