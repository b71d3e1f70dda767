// Reads and works a running program's accessibility tree over the desktop accessibility bus,
// the way a screen reader or a voice-control tool does: nothing in-process, only what the
// toolkit's bridge answers on the bus.
//
//   tindle_atspi_probe --pid PID (--name NAME [--role ROLE] | --path PATH) COMMAND...
//
// NAME (and ROLE, an AT-SPI role name such as "combo box") picks the first such node of the
// program with process id PID, looked up afresh for each command from the program's root. A
// pop-up (a menu, a list) is no child of the root: a screen reader meets it through the events
// that open it, and the probe by its object PATH, which the program tells it. Commands, run in
// order:
//   read                      print the node: name, role, interfaces, states, actions, text,
//                             value, and the entries (list or menu items) below it
//   action ACTION             do the node's action named ACTION
//   read-entry ENTRY          print the entry named ENTRY below the node as `read` does
//   entry-action ENTRY ACTION do ACTION of the entry named ENTRY below the node
//   wait-state STATE          wait until the node has STATE ("expanded")
// Every wait ends at a deadline; a missing node, action or answer is an error: the probe prints
// it on stderr and exits with 1.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// A busy machine answers slowly; the probe waits long, but never forever.
constexpr int callTimeoutMs = 30000;
constexpr int waitTimeoutMs = 60000;
// Nodes read while looking for one: far more than any sheet holds, fewer than a runaway tree.
constexpr int searchLimit = 20000;

// AT-SPI's state numbers, of the states a check may ask about.
const QList<std::pair<int, QString>> stateNames{
    {1, QStringLiteral("active")},     {4, QStringLiteral("checked")},     {5, QStringLiteral("collapsed")},
    {7, QStringLiteral("editable")},   {8, QStringLiteral("enabled")},     {9, QStringLiteral("expandable")},
    {10, QStringLiteral("expanded")},  {11, QStringLiteral("focusable")},  {12, QStringLiteral("focused")},
    {20, QStringLiteral("pressed")},   {22, QStringLiteral("selectable")}, {23, QStringLiteral("selected")},
    {24, QStringLiteral("sensitive")}, {25, QStringLiteral("showing")},    {30, QStringLiteral("visible")},
    {41, QStringLiteral("checkable")}, {42, QStringLiteral("has-popup")},  {43, QStringLiteral("read-only")},
};

// The roles of the entries of a list or menu.
const QStringList entryRoles{QStringLiteral("list item"), QStringLiteral("menu item"),
                             QStringLiteral("check menu item"), QStringLiteral("radio menu item")};

struct Failure : std::runtime_error {
    explicit Failure(const QString &what) : std::runtime_error(what.toStdString()) {}
};

struct Node {
    QString service;
    QString path;
};

class Bus {
public:
    explicit Bus(QDBusConnection connection) : m_connection(std::move(connection)) {}

    QDBusConnection &connection() { return m_connection; }

    QDBusMessage call(const Node &node, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(args);
        const QDBusMessage reply = m_connection.call(message, QDBus::Block, callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw Failure(interface + QLatin1Char('.') + method + QStringLiteral(" on ") + node.path
                          + QStringLiteral(": ") + reply.errorName() + QLatin1Char(' ') + reply.errorMessage());
        return reply;
    }

    QVariant first(const QDBusMessage &reply)
    {
        if (reply.arguments().isEmpty())
            throw Failure(QStringLiteral("an empty answer to ") + reply.member());
        return reply.arguments().constFirst();
    }

    QVariant property(const Node &node, const QString &interface, const QString &name)
    {
        const QVariant answer = first(
            call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name}));
        return answer.value<QDBusVariant>().variant();
    }

    QString name(const Node &node) { return property(node, accessibleInterface, QStringLiteral("Name")).toString(); }

    QString roleName(const Node &node)
    {
        return first(call(node, accessibleInterface, QStringLiteral("GetRoleName"))).toString();
    }

    QList<Node> children(const Node &node)
    {
        const auto argument =
            first(call(node, accessibleInterface, QStringLiteral("GetChildren"))).value<QDBusArgument>();
        QList<Node> nodes;
        argument.beginArray();
        while (!argument.atEnd()) {
            Node child;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> child.service >> path;
            argument.endStructure();
            child.path = path.path();
            nodes.append(child);
        }
        argument.endArray();
        return nodes;
    }

    QStringList interfaces(const Node &node)
    {
        return first(call(node, accessibleInterface, QStringLiteral("GetInterfaces"))).toStringList();
    }

    QStringList states(const Node &node)
    {
        const auto argument = first(call(node, accessibleInterface, QStringLiteral("GetState"))).value<QDBusArgument>();
        QList<uint> words;
        argument >> words;
        QStringList names;
        for (const auto &[number, stateName] : stateNames) {
            const int word = number / 32;
            if (word < words.size() && (words.at(word) & (1u << (number % 32))))
                names.append(stateName);
        }
        return names;
    }

    QStringList actions(const Node &node)
    {
        const int count = property(node, actionInterface, QStringLiteral("NActions")).toInt();
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(first(call(node, actionInterface, QStringLiteral("GetName"), {i})).toString());
        return names;
    }

    QString text(const Node &node)
    {
        const int count = property(node, textInterface, QStringLiteral("CharacterCount")).toInt();
        return first(call(node, textInterface, QStringLiteral("GetText"), {0, count})).toString();
    }

    void doAction(const Node &node, const QString &action)
    {
        const int index = actions(node).indexOf(action);
        if (index < 0)
            throw Failure(QStringLiteral("no action ") + action + QStringLiteral(" on ") + name(node));
        if (!first(call(node, actionInterface, QStringLiteral("DoAction"), {index})).toBool())
            throw Failure(QStringLiteral("action ") + action + QStringLiteral(" refused on ") + name(node));
    }

private:
    QDBusConnection m_connection;
};

QDBusConnection accessibilityBus()
{
    QDBusMessage question =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(question, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw Failure(QStringLiteral("no accessibility bus on the session bus: ") + reply.errorMessage());
    QDBusConnection bus =
        QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), QStringLiteral("a11y"));
    if (!bus.isConnected())
        throw Failure(QStringLiteral("cannot join the accessibility bus: ") + bus.lastError().message());
    return bus;
}

// The program's root, once its bridge has joined the bus.
Node application(Bus &bus, uint pid)
{
    const QDeadlineTimer deadline(waitTimeoutMs);
    while (true) {
        const QStringList names = bus.connection().interface()->registeredServiceNames().value();
        for (const QString &service : names) {
            if (service.startsWith(QLatin1Char(':'))
                && bus.connection().interface()->servicePid(service).value() == pid)
                return Node{service, rootPath};
        }
        if (deadline.hasExpired())
            throw Failure(QStringLiteral("the program never joined the accessibility bus"));
        QThread::msleep(50);
    }
}

std::optional<Node> search(Bus &bus, const Node &root, const QString &name, const QString &role)
{
    QList<Node> queue{root};
    for (int seen = 0; !queue.isEmpty() && seen < searchLimit; ++seen) {
        const Node node = queue.takeFirst();
        if (bus.name(node) == name && (role.isEmpty() || bus.roleName(node) == role))
            return node;
        queue.append(bus.children(node));
    }
    return std::nullopt;
}

// The node may show only once the program has drawn it: looked for until the deadline.
Node find(Bus &bus, const Node &root, const QString &name, const QString &role)
{
    if (name.isEmpty())
        return root;
    const QDeadlineTimer deadline(waitTimeoutMs);
    while (true) {
        if (const std::optional<Node> node = search(bus, root, name, role))
            return *node;
        if (deadline.hasExpired())
            throw Failure(QStringLiteral("no node named ") + name
                          + (role.isEmpty() ? QString() : QStringLiteral(" of role ") + role));
        QThread::msleep(50);
    }
}

// The list or menu items below a node, a few levels down at most (the list of a combo box is
// its child, the items that list's children).
QList<Node> entries(Bus &bus, const Node &node, int depth = 3)
{
    QList<Node> found;
    if (depth == 0)
        return found;
    for (const Node &child : bus.children(node)) {
        if (entryRoles.contains(bus.roleName(child)))
            found.append(child);
        else
            found.append(entries(bus, child, depth - 1));
    }
    return found;
}

void print(const QString &key, const QString &value)
{
    std::printf("%s: %s\n", qPrintable(key), value.toUtf8().constData());
}

void read(Bus &bus, const Node &node)
{
    const QStringList interfaces = bus.interfaces(node);
    print(QStringLiteral("name"), bus.name(node));
    print(QStringLiteral("role"), bus.roleName(node));
    print(QStringLiteral("interfaces"), interfaces.join(QLatin1Char(' ')));
    print(QStringLiteral("states"), bus.states(node).join(QLatin1Char(' ')));
    if (interfaces.contains(actionInterface))
        print(QStringLiteral("actions"), bus.actions(node).join(QLatin1Char(' ')));
    if (interfaces.contains(textInterface))
        print(QStringLiteral("text"), bus.text(node));
    if (interfaces.contains(valueInterface))
        print(QStringLiteral("value"),
              QString::number(bus.property(node, valueInterface, QStringLiteral("CurrentValue")).toDouble()));
    for (const Node &entry : entries(bus, node)) {
        QStringList marks;
        for (const QString &state : bus.states(entry)) {
            if (state == QLatin1String("selected") || state == QLatin1String("checked"))
                marks.append(state);
        }
        print(QStringLiteral("entry"),
              bus.name(entry)
                  + (marks.isEmpty() ? QString()
                                     : QStringLiteral(" [") + marks.join(QLatin1Char(' ')) + QLatin1Char(']')));
    }
}

Node entry(Bus &bus, const Node &node, const QString &name)
{
    for (const Node &candidate : entries(bus, node)) {
        if (bus.name(candidate) == name)
            return candidate;
    }
    throw Failure(QStringLiteral("no entry ") + name + QStringLiteral(" below ") + bus.name(node));
}

void waitForState(Bus &bus, const Node &root, const QString &name, const QString &role, const QString &state)
{
    const QDeadlineTimer deadline(waitTimeoutMs);
    while (!bus.states(find(bus, root, name, role)).contains(state)) {
        if (deadline.hasExpired())
            throw Failure(name + QStringLiteral(" never became ") + state);
        QThread::msleep(50);
    }
}

int run(const QStringList &arguments)
{
    uint pid = 0;
    QString name;
    QString role;
    QString path;
    qsizetype at = 1;
    for (; at + 1 < arguments.size() && arguments.at(at).startsWith(QLatin1String("--")); at += 2) {
        const QString &option = arguments.at(at);
        if (option == QLatin1String("--pid"))
            pid = arguments.at(at + 1).toUInt();
        else if (option == QLatin1String("--name"))
            name = arguments.at(at + 1);
        else if (option == QLatin1String("--role"))
            role = arguments.at(at + 1);
        else if (option == QLatin1String("--path"))
            path = arguments.at(at + 1);
        else
            throw Failure(QStringLiteral("unknown option ") + option);
    }
    if (pid == 0 || name.isEmpty() == path.isEmpty())
        throw Failure(QStringLiteral("usage: --pid PID (--name NAME [--role ROLE] | --path PATH) COMMAND..."));

    Bus bus(accessibilityBus());
    Node root = application(bus, pid);
    // Commands then work on the node itself.
    if (!path.isEmpty())
        root.path = path;
    const auto argument = [&](qsizetype index) {
        if (index >= arguments.size())
            throw Failure(arguments.at(at) + QStringLiteral(" needs more arguments"));
        return arguments.at(index);
    };
    while (at < arguments.size()) {
        const QString command = arguments.at(at);
        if (command == QLatin1String("read")) {
            read(bus, find(bus, root, name, role));
            at += 1;
        } else if (command == QLatin1String("action")) {
            bus.doAction(find(bus, root, name, role), argument(at + 1));
            at += 2;
        } else if (command == QLatin1String("read-entry")) {
            read(bus, entry(bus, find(bus, root, name, role), argument(at + 1)));
            at += 2;
        } else if (command == QLatin1String("entry-action")) {
            bus.doAction(entry(bus, find(bus, root, name, role), argument(at + 1)), argument(at + 2));
            at += 3;
        } else if (command == QLatin1String("wait-state")) {
            waitForState(bus, root, name, role, argument(at + 1));
            at += 2;
        } else {
            throw Failure(QStringLiteral("unknown command ") + command);
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "atspi probe: %s\n", error.what());
        return 1;
    }
}
