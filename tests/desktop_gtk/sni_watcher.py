"""A stand-in org.kde.StatusNotifierWatcher on the session bus, for the desktop tests.

Owns the watcher's name, accepts RegisterStatusNotifierItem (a bus name, or an object path of
the sender), answers RegisteredStatusNotifierItems and IsStatusNotifierHostRegistered (true), and
prints "ready" once the name is owned and "registered <service>" for each registration, one line
each, flushed. Runs until killed. Needs Debian's python3-gi.

With "--hold" the item is listed at once but the answer to its RegisterStatusNotifierItem call
is held back until a line arrives on standard input (each line answers every held call): the
item's registration stays pending for as long as the test wants.
"""

import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []
held = []
hold = "--hold" in sys.argv[1:]


def answer_held(channel, condition):
    line = channel.readline()
    while held:
        held.pop(0).return_value(None)
    return bool(line)


def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        if service.startswith("/"):
            service = sender + service
        else:
            service = service + "/StatusNotifierItem"
        if service not in items:
            items.append(service)
        connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (service,)))
        print("registered " + service, flush=True)
        if hold:
            held.append(invocation)
            return
    invocation.return_value(None)


def on_get(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)


def main():
    Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher",
                     Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda connection, name: print("ready", flush=True),
                     lambda connection, name: sys.exit("watcher name lost"))
    if hold:
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.IN | GLib.IOCondition.HUP, answer_held)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
