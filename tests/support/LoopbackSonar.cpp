#include "LoopbackSonar.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

quint16 serveOnLoopback(QProcess &tool, const QString &program, const QStringList &arguments)
{
    tool.start(program,
               QStringList{"--serve", "127.0.0.1", "--command-port", "0", "--discovery-port", "0"}
                   + arguments);
    // Its first line says where it serves; generous, a busy machine may be slow to start it.
    QDeadlineTimer deadline(60000);
    while (!tool.canReadLine() && tool.state() != QProcess::NotRunning && !deadline.hasExpired())
        tool.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    if (!tool.canReadLine())
        return 0;
    const QRegularExpressionMatch serving =
        QRegularExpression(QStringLiteral("^serving at 127\\.0\\.0\\.1: commands on (\\d+),"))
            .match(QString::fromUtf8(tool.readLine()));
    return serving.hasMatch() ? quint16(serving.captured(1).toUInt()) : 0;
}
