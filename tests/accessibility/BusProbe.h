#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

// What the probe read of one node over the accessibility bus.
struct BusReading {
    QString name;
    QString role;
    QStringList interfaces;
    QStringList states;
    QStringList actions;
    std::optional<QString> text;
    QStringList entries;
    // The entries marked selected or checked, by name.
    QStringList marked;
};

// The node a probe works on: the first one named `name` (of `role` when given), or a pop-up
// of this program, which only events lead a screen reader to.
struct BusNode {
    QString name;
    QString role;
    QWidget *popup = nullptr;
};

// Runs tindle_atspi_probe against this very program, for `node`, with `commands` (see the
// probe's usage). This program's event loop runs meanwhile, so its accessibility bridge answers
// the probe. Fails the test and returns nothing when the probe fails or outlives a generous
// deadline.
inline std::optional<QStringList> runProbe(const BusNode &node, const QStringList &commands)
{
    QProcess probe;
    probe.setProgram(QStringLiteral(TINDLE_ATSPI_PROBE));
    QStringList arguments{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid())};
    if (node.popup) {
        // The bridge's path of an object is its accessibility id.
        const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(node.popup));
        arguments << QStringLiteral("--path") << QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(id);
    } else {
        arguments << QStringLiteral("--name") << node.name;
    }
    if (!node.role.isEmpty())
        arguments << QStringLiteral("--role") << node.role;
    probe.setArguments(arguments + commands);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&probe, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&probe, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(180000);
    probe.start();
    if (probe.state() != QProcess::NotRunning)
        loop.exec();
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished();
        ADD_FAILURE() << "the probe did not finish before the deadline";
        return std::nullopt;
    }
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        ADD_FAILURE() << "the probe failed (" << probe.errorString().toStdString() << "): " << errors.toStdString();
        return std::nullopt;
    }
    QCoreApplication::processEvents();
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline std::optional<BusReading> readOnBus(const BusNode &node)
{
    const std::optional<QStringList> lines = runProbe(node, {QStringLiteral("read")});
    if (!lines)
        return std::nullopt;
    BusReading reading;
    for (const QString &line : *lines) {
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        const QString key = line.left(colon);
        const QString value = colon < 0 ? QString() : line.mid(colon + 2);
        const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (key == QLatin1String("name"))
            reading.name = value;
        else if (key == QLatin1String("role"))
            reading.role = value;
        else if (key == QLatin1String("interfaces"))
            reading.interfaces = words;
        else if (key == QLatin1String("states"))
            reading.states = words;
        else if (key == QLatin1String("actions"))
            reading.actions = words;
        else if (key == QLatin1String("text"))
            reading.text = value;
        else if (key == QLatin1String("entry")) {
            const qsizetype marks = value.lastIndexOf(QLatin1String(" ["));
            const QString entry = value.endsWith(QLatin1Char(']')) && marks >= 0 ? value.left(marks) : value;
            reading.entries.append(entry);
            if (entry != value)
                reading.marked.append(entry);
        }
    }
    return reading;
}

// Prints a reading in a failure message.
inline void PrintTo(const BusReading &reading, std::ostream *out)
{
    *out << reading.role.toStdString() << " \"" << reading.name.toStdString() << "\" text \""
         << reading.text.value_or(QStringLiteral("(none)")).toStdString() << "\" interfaces "
         << reading.interfaces.join(QLatin1Char(' ')).toStdString() << " states "
         << reading.states.join(QLatin1Char(' ')).toStdString() << " actions "
         << reading.actions.join(QLatin1Char(' ')).toStdString() << " entries "
         << reading.entries.join(QLatin1Char('|')).toStdString() << " marked "
         << reading.marked.join(QLatin1Char('|')).toStdString();
}
