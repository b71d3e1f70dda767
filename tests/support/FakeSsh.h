#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

// A stand-in for the ssh executable that replays a scripted conversation (see fake_ssh.py):
// writes the scenario and a small launcher into `folder` and returns the launcher's path, to
// be set as RemoteSQLiteSession::LaunchOverrides::sshExecutable.
namespace FakeSsh {

inline QJsonArray step(const QString &kind, const QJsonValue &value = {})
{
    QJsonArray array{kind};
    if (!value.isUndefined())
        array.append(value);
    return array;
}

inline QJsonArray readyLine(const QString &version = QStringLiteral("fake"))
{
    return step(QStringLiteral("out"),
                QStringLiteral("{\"id\":\"ready\",\"ok\":true,\"sqliteVersion\":\"%1\"}\n").arg(version));
}

inline QString write(const QString &folder, const QList<QJsonArray> &steps, const QString &name = QStringLiteral("fake-ssh"))
{
    const QString scenarioPath = QDir(folder).filePath(name + QStringLiteral(".json"));
    QFile scenario(scenarioPath);
    if (!scenario.open(QIODevice::WriteOnly))
        return {};
    QJsonArray list;
    for (const QJsonArray &step : steps)
        list.append(step);
    scenario.write(QJsonDocument(list).toJson());
    scenario.close();

    const QString launcherPath = QDir(folder).filePath(name);
    QFile launcher(launcherPath);
    if (!launcher.open(QIODevice::WriteOnly))
        return {};
    // exec keeps the pid, so killing the "ssh" child kills the script itself.
    launcher.write(QStringLiteral("#!/bin/sh\nexec /usr/bin/python3 '%1' '%2' \"$@\"\n")
                       .arg(QStringLiteral(TINDLE_SOURCE_DIR "/tests/support/fake_ssh.py"), scenarioPath)
                       .toUtf8());
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return launcherPath;
}

} // namespace FakeSsh
