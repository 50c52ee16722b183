/*
 * Puts listings written by several threads into file order. One mutex guards the head, the held
 * text and the finished flags; write() holds or passes on text, and finish() moves the head.
 */
#include "tools/extract/OrderedListing.h"

namespace glyph {

OrderedListing::OrderedListing(StandardOutput& out, size_t files)
    : out_(out), held_(files), finished_(files, false)
{
}

bool OrderedListing::write(size_t index, std::string_view bytes)
{
    std::unique_lock lock(mutex_);
    if (index != head_) {
        std::string& held = held_[index];
        if (held.size() + bytes.size() <= kHeld) {
            held.append(bytes);
            return !out_.failed();
        }
        // Too much to keep: wait for this file's turn (advance() then writes what it holds).
        turn_.wait(lock, [&] { return head_ == index || out_.failed(); });
    }
    return out_.write(bytes);
}

void OrderedListing::finish(size_t index)
{
    {
        std::lock_guard lock(mutex_);
        finished_[index] = true;
        // A later file only leaves its flag, which advance() meets when the head gets there.
        if (index != head_)
            return;
        advance();
    }
    turn_.notify_all();
}

void OrderedListing::advance()
{
    while (head_ < finished_.size() && finished_[head_]) {
        ++head_;
        // Written even if the new head is unfinished, since its next write goes straight out.
        if (head_ < held_.size()) {
            out_.write(held_[head_]);
            std::string().swap(held_[head_]);
        }
    }
}

bool OrderedListing::failed()
{
    std::lock_guard lock(mutex_);
    return out_.failed();
}

} // namespace glyph
