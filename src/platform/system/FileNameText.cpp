#include "platform/system/FileNameText.h"

#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace glyph {

namespace {

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// Code page 932 through Qt's ICU codecs (plain Shift_JIS where that name is missing).
const char* shiftJisName()
{
    static const char* const name =
        QStringDecoder("windows-31j").isValid() ? "windows-31j" : "Shift_JIS";
    return name;
}

} // namespace

QString fileNameText(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;

    // A fresh decoder each time, built in place: an ICU decoder's error flag survives
    // resetState(), and a moved one no longer reports errors.
    QStringDecoder sjis(shiftJisName(), QStringDecoder::Flag::Stateless);
    if (sjis.isValid()) {
        QString shiftJis = sjis(bytes);
        if (!sjis.hasError())
            return shiftJis;
    }
    return text; // UTF-8 with replacement characters
}

void sortByText(std::vector<FileNameEntry>& entries)
{
    // Fold each text once, not once per comparison.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(entries[i].text.toCaseFolded(), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (const int c = QString::compare(a.first, b.first, Qt::CaseSensitive); c != 0)
            return c < 0;
        return entries[a.second].name < entries[b.second].name;
    });
    std::vector<FileNameEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
}

} // namespace glyph
