#!/usr/bin/python3
# Asks Xfce's thumbnail service (tumbler, on the session bus) for the normal-size thumbnails of
# the files given, as Thunar does: each file's content type as GIO detects it, one Queue call,
# then the Ready and Error signals until Finished. Prints one line per signal; exits 0 once
# Finished arrives, 1 when it does not within a minute.
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.thumbnails.Thumbnailer1"
PATH = "/org/freedesktop/thumbnails/Thumbnailer1"


def main(paths):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    files = [Gio.File.new_for_path(p) for p in paths]
    types = [f.query_info("standard::content-type", 0, None).get_content_type() for f in files]
    loop = GLib.MainLoop()
    finished = []

    def on_signal(_conn, _sender, _path, _iface, signal, params, _data):
        print(signal, params.unpack(), flush=True)
        if signal == "Finished":
            finished.append(True)
            loop.quit()

    bus.signal_subscribe(None, BUS_NAME, None, PATH, None, Gio.DBusSignalFlags.NONE, on_signal, None)
    request = GLib.Variant("(asasssu)", ([f.get_uri() for f in files], types, "normal", "default", 0))
    bus.call_sync(BUS_NAME, PATH, BUS_NAME, "Queue", request, None, Gio.DBusCallFlags.NONE, 60000, None)
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    return 0 if finished else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
