#!/usr/bin/python3
# Makes the normal-size thumbnails of the files given with GNOME's thumbnail factory, as Nautilus
# does: each file's content type as GIO detects it, generate, then save into the thumbnail cache
# (or record the failure). Prints one line per file.
import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GLib, GnomeDesktop  # noqa: E402


def main(paths):
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
    for path in paths:
        gfile = Gio.File.new_for_path(path)
        uri = gfile.get_uri()
        mime = gfile.query_info("standard::content-type", 0, None).get_content_type()
        mtime = int(os.stat(path).st_mtime)
        if not factory.can_thumbnail(uri, mime, mtime):
            print(path, mime, "no thumbnailer", flush=True)
            continue
        try:
            picture = factory.generate_thumbnail(uri, mime, None)
            factory.save_thumbnail(picture, uri, mtime, None)
            print(path, mime, "saved", picture.get_width(), picture.get_height(), flush=True)
        except GLib.Error as error:
            factory.create_failed_thumbnail(uri, mtime, None)
            print(path, mime, "failed:", error.message, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
