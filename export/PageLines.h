// The lines of the page being built, in order. Clearing keeps the lines' storage, so that
// building thousands of pages does not allocate every line anew. A long page can hand its
// lines on in pieces while it grows, so that it is never held whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class PageLines {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    PageLines() = default;
    PageLines(std::initializer_list<std::string> lines) : lines_(lines), size_(lines.size()) {}

    // May change the lines it is handed before it takes them.
    using Receiver = std::function<void(PageLines&)>;

    // While it lives, the lines gathered so far go to the receiver and are cleared whenever
    // there are as many as asked for and another line is added: a line is handed on only once
    // the next one begins, when nothing more is appended to it.
    class HandOver {
    public:
        HandOver(PageLines& lines, std::size_t every, Receiver receiver) : lines_(lines) {
            lines_.handOverAt_ = every;
            lines_.receiver_ = std::move(receiver);
        }
        ~HandOver() {
            lines_.handOverAt_ = noHandOver;
            lines_.receiver_ = nullptr;
        }
        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;

    private:
        PageLines& lines_;
    };

    // A new line at the end, beginning with the text; append the rest to it.
    std::string& add(std::string_view text = {}) {
        if (size_ == handOverAt_) {
            receiver_(*this);
            size_ = 0;
        }
        if (size_ == lines_.size())
            lines_.emplace_back();
        std::string& line = lines_[size_++];
        line.assign(text);
        return line;
    }

    void clear() noexcept { size_ = 0; }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const std::string& operator[](std::size_t index) const { return lines_[index]; }
    std::string& operator[](std::size_t index) { return lines_[index]; }
    const_iterator begin() const noexcept { return lines_.begin(); }
    const_iterator end() const noexcept {
        return lines_.begin() + static_cast<std::ptrdiff_t>(size_);
    }

    friend bool operator==(const PageLines& a, const PageLines& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const PageLines& a, const std::vector<std::string>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::size_t noHandOver = static_cast<std::size_t>(-1);

    std::vector<std::string> lines_;
    std::size_t size_ = 0;
    std::size_t handOverAt_ = noHandOver;
    Receiver receiver_;
};

} // namespace palvo
