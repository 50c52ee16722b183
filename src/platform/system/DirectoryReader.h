#pragma once
// Reads the names in one directory as the file system's bytes, with what each entry is (links
// followed).

#include <QByteArray>
#include <dirent.h>
#include <memory>

namespace glyph {

class DirectoryReader {
public:
    enum class Kind { File, Directory, Other };

    // Opens the directory; raises EInOutError, naming it, when it cannot be listed.
    explicit DirectoryReader(const QByteArray& path);

    // The next entry other than "." and "..", or false at the end; raises EInOutError, naming the
    // directory, when it cannot be read further.
    bool next();
    QByteArray name() const { return QByteArray(entry_->d_name); }
    bool isHidden() const { return entry_->d_name[0] == '.'; }
    // Regular file, directory or anything else, following a symbolic link to its target (a
    // dangling link is Other).
    Kind kind() const;

private:
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    QByteArray path_;
    std::unique_ptr<DIR, Closer> dir_;
    const dirent* entry_ = nullptr;
};

} // namespace glyph
