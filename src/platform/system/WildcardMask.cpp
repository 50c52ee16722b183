/*
 * Splits a mask into case-folded patterns once, then tests each name, folded the same way, against
 * them until one fits. Both sides go through foldInto, so the matcher itself can compare code
 * points exactly. A catch-all pattern ends the parsing and spares every later name the matching.
 */
#include "platform/system/WildcardMask.h"

#include <QChar>
#include <QStringList>

namespace glyph {

namespace {

void foldInto(const QString& text, std::u32string& out)
{
    out.clear();
    // Works on code points, not UTF-16 units, so that "?" takes a whole character even where
    // QString stores it as a surrogate pair.
    for (const char32_t c : text.toUcs4())
        out.push_back(QChar::toCaseFolded(c));
}

// Classic wildcard match with one backtracking point: on a mismatch the last "*" takes one more
// character.
bool wildcardMatch(const std::u32string& pattern, const std::u32string& name)
{
    size_t p = 0, n = 0;
    size_t starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u32string::npos) {
            // For "*ab" against "aab", the "b" fails at the second "a"; starN goes from 0 to 1 and
            // "ab" is tried again from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

WildcardMask::WildcardMask(const QString& mask)
{
    for (const QString& pattern : mask.split(u';', Qt::SkipEmptyParts)) {
        if (pattern == u"*.*" || pattern == u"*") {
            matchAll_ = true;
            return;
        }
        std::u32string folded;
        foldInto(pattern, folded);
        patterns_.push_back(std::move(folded));
    }
    matchAll_ = patterns_.empty();
}

bool WildcardMask::matches(const QString& name) const
{
    if (matchAll_)
        return true;
    foldInto(name, name_);
    for (const std::u32string& pattern : patterns_) {
        if (wildcardMatch(pattern, name_))
            return true;
    }
    return false;
}

} // namespace glyph
