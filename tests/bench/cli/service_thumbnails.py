#!/usr/bin/python3
# Times the desktops' thumbnail services making 256 px thumbnails of the files given, as their
# file managers ask for them, and prints the median seconds per file on one line.
#   service_thumbnails.py gnome FILE...  GNOME's thumbnail factory (the thumbnailer it picks for
#                                        each file's type, in its sandbox), file by file
#   service_thumbnails.py xfce FILE...   Xfce's tumbler on the session bus: one Queue call per
#                                        file, timed from the call to its Ready signal
import statistics
import sys
import time

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GLib, GnomeDesktop  # noqa: E402

BUS_NAME = "org.freedesktop.thumbnails.Thumbnailer1"
PATH = "/org/freedesktop/thumbnails/Thumbnailer1"


def content_type(gfile):
    return gfile.query_info("standard::content-type", 0, None).get_content_type()


def gnome(paths):
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.LARGE)
    times = []
    for path in paths:
        gfile = Gio.File.new_for_path(path)
        mime = content_type(gfile)
        start = time.perf_counter()
        picture = factory.generate_thumbnail(gfile.get_uri(), mime, None)
        times.append(time.perf_counter() - start)
        if picture is None or picture.get_width() == 0:
            raise RuntimeError("no thumbnail for " + path)
    return times


def xfce(paths):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    ready = []

    def on_signal(_conn, _sender, _path, _iface, signal, params, _data):
        if signal == "Ready":
            ready.append(time.perf_counter())
        elif signal == "Error":
            print("error:", params.unpack(), file=sys.stderr, flush=True)
        if signal in ("Finished",):
            loop.quit()

    bus.signal_subscribe(None, BUS_NAME, None, PATH, None, Gio.DBusSignalFlags.NONE, on_signal, None)
    times = []
    for path in paths:
        gfile = Gio.File.new_for_path(path)
        request = GLib.Variant("(asasssu)", ([gfile.get_uri()], [content_type(gfile)], "large",
                                             "default", 0))
        ready.clear()
        start = time.perf_counter()
        bus.call_sync(BUS_NAME, PATH, BUS_NAME, "Queue", request, None, Gio.DBusCallFlags.NONE,
                      60000, None)
        timeout = GLib.timeout_add_seconds(60, loop.quit)
        loop.run()
        GLib.source_remove(timeout)
        if not ready:
            raise RuntimeError("no thumbnail for " + path)
        times.append(ready[0] - start)
    return times


def main(service, paths):
    times = gnome(paths) if service == "gnome" else xfce(paths)
    # The first file warms the service (loaders, plugins, the sandbox's files) and is left out.
    print("%.6f" % statistics.median(times[1:] if len(times) > 1 else times))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
