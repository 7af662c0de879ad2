#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts the standalone sonar (tools/sonar-sim, at program) serving on 127.0.0.1, with a command
// port the system picks, no discovery and the further arguments, and waits until it serves.
// Its command port then, or 0 when it did not come up: standard error then says why. A port
// picked beforehand and handed to it could be taken meanwhile by any test running beside.
quint16 serveOnLoopback(QProcess &tool, const QString &program, const QStringList &arguments = {});
