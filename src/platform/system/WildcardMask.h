#pragma once
// A file mask: ";"-separated patterns with Windows wildcards ("*" any run of characters, "?" one
// character), matched against a name's text without regard to case. "*.*" matches every name,
// with or without a dot. Patterns are taken as written (no blanks trimmed); empty ones are
// skipped, and a mask with no pattern at all matches every name.

#include <QString>
#include <vector>

namespace glyph {

class WildcardMask {
public:
    explicit WildcardMask(const QString& mask);

    bool matches(const QString& name) const;

private:
    bool matchAll_ = false;
    std::vector<std::u32string> patterns_; // case-folded code points
    mutable std::u32string name_;          // reused buffer for the folded name
};

} // namespace glyph
